# The build's version strings (namespace Versions) live in a source file of
# their own in the build tree. A target that runs on every build refreshes it;
# the script rewrites the file only when the checked-out commit (or the project
# version) changes, so a no-op build neither recompiles nor relinks.
set(CF_VERSIONS_SOURCE ${CMAKE_BINARY_DIR}/generated/versions.cpp)
set(CF_VERSIONS_ARGS
    -DCF_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DCF_OUTPUT=${CF_VERSIONS_SOURCE}
    -DCF_TEMPLATE=${CMAKE_CURRENT_LIST_DIR}/versions.cpp.in
    -DCF_PROJECT_VERSION=${PROJECT_VERSION})

# Once at configure time, so the file exists before the first build.
execute_process(COMMAND ${CMAKE_COMMAND} ${CF_VERSIONS_ARGS}
                        -P ${CMAKE_CURRENT_LIST_DIR}/GenerateVersions.cmake)

add_custom_target(cf-versions
    COMMAND ${CMAKE_COMMAND} ${CF_VERSIONS_ARGS}
            -P ${CMAKE_CURRENT_LIST_DIR}/GenerateVersions.cmake
    BYPRODUCTS ${CF_VERSIONS_SOURCE}
    COMMENT "Checking the build's version strings"
    VERBATIM)

set(CF_VERSIONS_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/versions.h ${CF_VERSIONS_SOURCE})
