# What `cmake --install` puts in place: the three static libraries, every
# public header of engine/, wrapper/ and toolkit/ under include/lumenbench
# at the path it has in the repository, the CMake package files
# (find_package(Lumenbench)) and a pkg-config file for the flat layer.
include(CMakePackageConfigHelpers)

set(LB_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Lumenbench)

install(TARGETS quarvel lbtoolkit lbwrapper EXPORT LumenbenchTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
# By folder, not by list: headers added or moved into sub-folders follow.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/engine ${PROJECT_SOURCE_DIR}/wrapper
                  ${PROJECT_SOURCE_DIR}/toolkit
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${LB_INCLUDE_SUBDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
install(EXPORT LumenbenchTargets NAMESPACE Lumenbench:: DESTINATION ${LB_PACKAGE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/LumenbenchConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/LumenbenchConfig.cmake
                              INSTALL_DESTINATION ${LB_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LumenbenchConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LumenbenchConfig.cmake
              ${PROJECT_BINARY_DIR}/LumenbenchConfigVersion.cmake
        DESTINATION ${LB_PACKAGE_DIR})

# The pkg-config file finds the prefix from its own folder, so the tree
# may be installed anywhere (cmake --install --prefix ...).
set(LB_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH LB_PC_TO_PREFIX /prefix/${LB_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" LB_PC_TO_PREFIX "${LB_PC_TO_PREFIX}")
if(LB_SANITIZE)
  list(JOIN LB_SANITIZE_FLAGS " " LB_PC_LINK_OPTIONS)
  string(APPEND LB_PC_LINK_OPTIONS " -Wl,--undefined=${LB_SANITIZER_DEFAULTS_ANCHOR}")
else()
  set(LB_PC_LINK_OPTIONS "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/lumenbench-quarvel.pc.in
               ${PROJECT_BINARY_DIR}/lumenbench-quarvel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lumenbench-quarvel.pc DESTINATION ${LB_PC_DIR})
