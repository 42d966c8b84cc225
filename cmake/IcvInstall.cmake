# Install parts that are not one target's: the pkg-config file and CMake
# package of libicvhost, the man page, the optional registration of the
# glibc bridge with the system, and the uninstall target. Everything that
# names a folder does so relative to itself, so an installed tree works
# under any --prefix and DESTDIR and can be moved as a whole.
include(CMakePackageConfigHelpers)

set(ICV_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/icvhost"
    CACHE STRING "Install folder of the icvhost CMake package")
set(ICV_PKGCONFIG_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
    CACHE STRING "Install folder of icvhost.pc")

# --- pkg-config: every folder relative to the .pc file's own ---------------
function(icv_pc_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${ICV_PKGCONFIG_INSTALL_DIR}")
  set(ICV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _icv_up "/${ICV_PKGCONFIG_INSTALL_DIR}" "/")
  string(REGEX REPLACE "/$" "" _icv_up "${_icv_up}")
  set(ICV_PC_PREFIX "\${pcfiledir}/${_icv_up}")
endif()
icv_pc_path(ICV_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
icv_pc_path(ICV_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
icv_pc_path(ICV_PC_MODULEDIR "${ICV_MODULE_INSTALL_DIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/icvhost.pc.in
               ${CMAKE_BINARY_DIR}/icvhost.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/icvhost.pc
        DESTINATION ${ICV_PKGCONFIG_INSTALL_DIR})

# --- CMake package: find_package(icvhost CONFIG), target icvhost::icvhost --
install(EXPORT icvhostTargets NAMESPACE icvhost::
        DESTINATION ${ICV_CMAKE_INSTALL_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/icvhostConfig.cmake.in
  ${CMAKE_BINARY_DIR}/icvhostConfig.cmake
  INSTALL_DESTINATION ${ICV_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/icvhostConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/icvhostConfig.cmake
              ${CMAKE_BINARY_DIR}/icvhostConfigVersion.cmake
        DESTINATION ${ICV_CMAKE_INSTALL_DIR})

# --- Man page ---------------------------------------------------------------
add_subdirectory(${PROJECT_SOURCE_DIR}/doc ${CMAKE_BINARY_DIR}/doc)

# --- System-wide registration of the glibc bridge --------------------------
# Off by default: an install stays inside its prefix. On, it adds a drop-in
# to the system's gconv-modules.d that names the installed bridge by its
# absolute path, so every program's iconv_open knows its encodings without
# GCONV_PATH. glibc reads the drop-in only after iconvconfig has rebuilt its
# cache; the install runs it when it writes to the live system (no DESTDIR).
option(ICV_GCONV_SYSTEM
       "Register the glibc bridge in the system's gconv-modules.d" OFF)
if(TARGET vok_gconv_bridge)
  set(_icv_gconv_guess /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/gconv)
  if(NOT CMAKE_LIBRARY_ARCHITECTURE OR NOT EXISTS ${_icv_gconv_guess})
    set(_icv_gconv_guess /usr/lib/gconv)
  endif()
  set(ICV_GCONV_SYSTEM_DIR "${_icv_gconv_guess}/gconv-modules.d"
      CACHE PATH "The system's gconv-modules.d (absolute)")
endif()
if(ICV_GCONV_SYSTEM AND TARGET vok_gconv_bridge)
  if(NOT IS_ABSOLUTE "${ICV_GCONV_SYSTEM_DIR}")
    message(FATAL_ERROR "ICV_GCONV_SYSTEM_DIR must be an absolute path")
  endif()
  # The drop-in names the bridge folder in a format that splits at white
  # space and has no quoting (checked again at install, for --prefix).
  set(_icv_gconv_dir "${CMAKE_INSTALL_PREFIX}/${VOK_GCONV_INSTALL_DIR}")
  if(IS_ABSOLUTE "${VOK_GCONV_INSTALL_DIR}")
    set(_icv_gconv_dir "${VOK_GCONV_INSTALL_DIR}")
  endif()
  if(_icv_gconv_dir MATCHES "[ \t\r\n]")
    message(FATAL_ERROR "ICV_GCONV_SYSTEM: the bridge folder "
      "\"${_icv_gconv_dir}\" contains white space, which glibc's "
      "gconv-modules format cannot hold; choose a prefix without white "
      "space or turn ICV_GCONV_SYSTEM off")
  endif()
  find_program(ICV_ICONVCONFIG iconvconfig PATHS /usr/sbin /sbin)
  install(CODE "
    set(_icv_gconv \"\${CMAKE_INSTALL_PREFIX}/${VOK_GCONV_INSTALL_DIR}\")
    if(IS_ABSOLUTE \"${VOK_GCONV_INSTALL_DIR}\")
      set(_icv_gconv \"${VOK_GCONV_INSTALL_DIR}\")
    endif()
    set(ICV_GCONV_SYSTEM_DIR \"${ICV_GCONV_SYSTEM_DIR}\")
    set(ICV_ICONVCONFIG \"${ICV_ICONVCONFIG}\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/IcvGconvDropIn.cmake\")")
endif()

# --- No binary of the build tree has an empty run path entry --------------
# Every executable and shared object that the project defines, wherever it
# is (files left in the build folder by an older layout are not looked at).
function(icv_binaries out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(files "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      list(APPEND files "$<TARGET_FILE:${t}>")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    icv_binaries(more ${sub})
    list(APPEND files ${more})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
if(ICV_BUILD_TESTS)
  icv_binaries(_icv_binaries ${PROJECT_SOURCE_DIR})
  add_test(NAME build.runpaths
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check_runpath.sh
            ${_icv_binaries})
endif()

# --- Uninstall: removes what the last install wrote --------------------------
configure_file(${CMAKE_CURRENT_LIST_DIR}/IcvUninstall.cmake.in
               ${CMAKE_BINARY_DIR}/icv_uninstall.cmake @ONLY)
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${CMAKE_BINARY_DIR}/icv_uninstall.cmake
  COMMENT "Removing the files listed in install_manifest.txt")
