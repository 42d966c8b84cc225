# icv_relative_runpath(<target> <install folder> <install folder of its
#                      libraries> <build folder> <build folder of its libraries>)
#
# Gives a binary a run path relative to itself ($ORIGIN) that leads from
# where it is installed to where its libraries are installed, and links it
# with that same run path in the build tree, whose layout must match (the
# last two arguments). Installing then copies the file as it is: nothing of
# the build tree is in it, and CMake's install-time rewrite, which pads the
# build-tree run path with ':' (an empty entry, which makes the dynamic
# loader search the current folder), is not used.
function(icv_relative_runpath target dest libs build_dir build_libs)
  if(IS_ABSOLUTE "${dest}" OR IS_ABSOLUTE "${libs}")
    # An absolute install folder cannot be moved: name it as it is.
    set(libs_full "${libs}")
    if(NOT IS_ABSOLUTE "${libs_full}")
      set(libs_full "${CMAKE_INSTALL_PREFIX}/${libs_full}")
    endif()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${libs_full}")
    message(WARNING "${target}: absolute install folders, so the build-tree "
                    "run path is rewritten at install time")
    return()
  endif()
  file(RELATIVE_PATH rel "/${dest}" "/${libs}")
  set(runpath "$ORIGIN")
  if(NOT rel STREQUAL "")
    string(APPEND runpath "/${rel}")
  endif()
  cmake_path(ABSOLUTE_PATH rel BASE_DIRECTORY "${build_dir}" NORMALIZE
             OUTPUT_VARIABLE reached)
  cmake_path(NORMAL_PATH build_libs OUTPUT_VARIABLE wanted)
  string(REGEX REPLACE "/$" "" reached "${reached}")
  string(REGEX REPLACE "/$" "" wanted "${wanted}")
  if(reached STREQUAL wanted)
    set_target_properties(${target} PROPERTIES
      INSTALL_RPATH "${runpath}" BUILD_WITH_INSTALL_RPATH ON)
  else()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}")
    message(WARNING "${target}: the run path ${runpath} leads to ${reached} "
                    "in the build tree, not to ${wanted}, so the build-tree "
                    "run path is rewritten at install time")
  endif()
endfunction()
