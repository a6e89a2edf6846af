# install.cmake - what `cmake --install` puts where (GNUInstallDirs): the header, the
# versioned shared library with its SONAME link, the viewer, a pkg-config file and the CMake
# package that gives find_package(KvLib) the target KvLib::kvlib. Both the pkg-config file
# and the CMake package locate the prefix from their own place, so a tree installed with
# `--prefix` elsewhere, or moved, still works.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set_target_properties(kvlib PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})

install(TARGETS kvlib EXPORT KvLibTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/kvlib/kvlib.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kvlib)
if(TARGET kvview)
  # The installed viewer finds the library installed beside it.
  file(RELATIVE_PATH kv_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(kvview PROPERTIES INSTALL_RPATH "$ORIGIN/${kv_bin_to_lib}")
  install(TARGETS kvview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(kv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KvLib)
install(EXPORT KvLibTargets NAMESPACE KvLib:: DESTINATION ${kv_cmake_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/KvLibConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/cmake/KvLibConfig.cmake INSTALL_DESTINATION ${kv_cmake_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/KvLibConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/KvLibConfig.cmake ${CMAKE_BINARY_DIR}/cmake/KvLibConfigVersion.cmake
        DESTINATION ${kv_cmake_dir})

# pkg-config: the prefix is found from the .pc file's own folder.
set(kv_pc_dir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH KV_PC_PREFIX_FROM_PCDIR ${kv_pc_dir} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" KV_PC_PREFIX_FROM_PCDIR "${KV_PC_PREFIX_FROM_PCDIR}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(KV_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(KV_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/kvlib.pc.in ${CMAKE_BINARY_DIR}/cmake/kvlib.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/cmake/kvlib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
