# Reads the Debian package's settings as cpack does and compares its version.
include(${CPACK_CONFIG})
if(NOT CPACK_PACKAGE_VERSION STREQUAL VERSION)
  message(FATAL_ERROR "package version ${CPACK_PACKAGE_VERSION}, project version ${VERSION}")
endif()
if(DEFINED CPACK_DEBIAN_PACKAGE_VERSION AND NOT CPACK_DEBIAN_PACKAGE_VERSION STREQUAL VERSION)
  message(FATAL_ERROR "Debian version ${CPACK_DEBIAN_PACKAGE_VERSION}, project ${VERSION}")
endif()
message(STATUS "package version ${CPACK_PACKAGE_VERSION}")
