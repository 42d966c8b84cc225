# Reruns tools/gen_tables.py into a scratch folder and fails on any byte of
# difference from the committed generated tables.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND /usr/bin/python3 ${SRC}/tools/gen_tables.py ${OUT}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_tables.py failed (${rc})")
endif()
# Every file the generator writes is compared, so a new table is checked as
# soon as the generator makes it.
file(GLOB generated RELATIVE ${OUT} ${OUT}/*)
list(LENGTH generated n)
if(n EQUAL 0)
  message(FATAL_ERROR "gen_tables.py wrote nothing")
endif()
foreach(f ${generated})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          ${OUT}/${f} ${SRC}/src/tables/${f}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "src/tables/${f} differs from the generator's output; "
                        "regenerate with: /usr/bin/python3 tools/gen_tables.py src/tables")
  endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
