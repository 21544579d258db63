# Writes the source file of the build's version strings.
# Inputs: CF_SOURCE_DIR, CF_OUTPUT, CF_TEMPLATE, CF_PROJECT_VERSION.
# Outside a git checkout (or without git) the values keep their usual form:
# describe "0.0.0-0-g0000000", hash "0000000", branch "unknown".

function(cf_git out)
    set(${out} "" PARENT_SCOPE)
    if(NOT GIT_EXECUTABLE)
        return()
    endif()
    execute_process(COMMAND ${GIT_EXECUTABLE} ${ARGN}
                    WORKING_DIRECTORY ${CF_SOURCE_DIR}
                    RESULT_VARIABLE result
                    OUTPUT_VARIABLE output
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(result EQUAL 0)
        set(${out} "${output}" PARENT_SCOPE)
    endif()
endfunction()

find_program(GIT_EXECUTABLE git)

cf_git(hash rev-parse --short HEAD)
if(NOT hash MATCHES "^[0-9a-f]+$")
    set(hash "0000000")
endif()

# A detached checkout answers "HEAD", which names no branch.
cf_git(branch rev-parse --abbrev-ref HEAD)
if(branch STREQUAL "" OR branch STREQUAL "HEAD")
    set(branch "unknown")
endif()

# Without a tag, the same shape: a zero version, the commits so far, the hash.
cf_git(describe describe --tags --long)
if(NOT describe MATCHES "-[0-9]+-g[0-9a-f]+$")
    cf_git(count rev-list --count HEAD)
    if(NOT count MATCHES "^[0-9]+$")
        set(count 0)
    endif()
    set(describe "0.0.0-${count}-g${hash}")
endif()

# The timestamp is kept as long as the commit stays the same; it is what would
# otherwise make every build rewrite the file.
file(MD5 ${CF_TEMPLATE} template_hash)
set(key "${CF_PROJECT_VERSION}|${describe}|${hash}|${branch}|${template_hash}")
if(EXISTS ${CF_OUTPUT})
    file(STRINGS ${CF_OUTPUT} first LIMIT_COUNT 1)
    if(first STREQUAL "// ${key}")
        return()
    endif()
endif()

string(TIMESTAMP timestamp "%Y-%m-%dT%H:%M:%SZ" UTC)
set(CF_VERSIONS_KEY "${key}")
set(CF_GIT_DESCRIBE "${describe}")
set(CF_GIT_HASH "${hash}")
set(CF_GIT_BRANCH "${branch}")
set(CF_BUILD_TIMESTAMP "${timestamp}")
configure_file(${CF_TEMPLATE} ${CF_OUTPUT} @ONLY)
