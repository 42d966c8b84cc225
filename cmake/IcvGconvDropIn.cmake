# Install step of the system registration (included by cmake_install.cmake):
# writes <gconv-modules.d>/vok_iconv.conf from the installed
# gconv-modules.system (the steps to and from INTERNAL and the direct steps
# between the locales' bytes and their wide forms: what glibc's cache, which
# the system iconv reads, can hold), every module file named by its
# installed path relative to glibc's gconv folder, then rebuilds glibc's
# cache when the live system was written.
#   _icv_gconv            installed bridge folder (without DESTDIR)
#   ICV_GCONV_SYSTEM_DIR  the system's gconv-modules.d
#   ICV_ICONVCONFIG       iconvconfig, or empty
# glibc splits the lines of the file at white space and knows no quoting.
if(_icv_gconv MATCHES "[ \t\r\n]")
  message(FATAL_ERROR "gconv registration: the bridge folder "
    "\"${_icv_gconv}\" contains white space, which glibc's gconv-modules "
    "format cannot hold; install with a prefix without white space or "
    "configure with ICV_GCONV_SYSTEM=OFF")
endif()
set(_icv_src "$ENV{DESTDIR}${_icv_gconv}/gconv-modules.system")
if(NOT EXISTS "${_icv_src}")
  message(FATAL_ERROR "gconv registration: ${_icv_src} was not installed")
endif()
file(STRINGS "${_icv_src}" _icv_lines)
get_filename_component(_icv_sysgconv "${ICV_GCONV_SYSTEM_DIR}" DIRECTORY)
set(_icv_out "# vok_iconv glibc bridge, installed in ${_icv_gconv}.\n")
foreach(_icv_line IN LISTS _icv_lines)
  if(_icv_line MATCHES "^module[ \t]")
    string(REGEX REPLACE "[ \t]+" ";" _icv_f "${_icv_line}")
    list(GET _icv_f 3 _icv_file)
    if(NOT IS_ABSOLUTE "${_icv_file}")
      set(_icv_file "${_icv_gconv}/${_icv_file}")
    endif()
    # Named relative to glibc's gconv folder: iconvconfig keeps each module
    # as that folder and a name to append to it, so the cache does not find
    # a module named by its absolute path.
    file(RELATIVE_PATH _icv_file "${_icv_sysgconv}" "${_icv_file}")
    list(REMOVE_AT _icv_f 3)
    list(INSERT _icv_f 3 "${_icv_file}")
    list(JOIN _icv_f "\t" _icv_line)
    string(APPEND _icv_out "${_icv_line}\n")
  elseif(_icv_line MATCHES "^alias[ \t]")
    string(APPEND _icv_out "${_icv_line}\n")
  endif()
endforeach()
set(_icv_dropin "$ENV{DESTDIR}${ICV_GCONV_SYSTEM_DIR}/vok_iconv.conf")
message(STATUS "Installing: ${_icv_dropin}")
file(WRITE "${_icv_dropin}" "${_icv_out}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES
     "${ICV_GCONV_SYSTEM_DIR}/vok_iconv.conf")
if("$ENV{DESTDIR}" STREQUAL "")
  if(ICV_ICONVCONFIG)
    execute_process(COMMAND "${ICV_ICONVCONFIG}" RESULT_VARIABLE _icv_rc)
    if(NOT _icv_rc EQUAL 0)
      message(WARNING "iconvconfig failed (${_icv_rc}): run it as root")
    endif()
  else()
    message(WARNING "iconvconfig not found: run it to update glibc's cache")
  endif()
else()
  message(STATUS "DESTDIR install: run iconvconfig on the target system")
endif()
