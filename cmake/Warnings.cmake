# The warnings every target of the project is built with; the build stays
# free of them. Read by the tool's build and by the fuzz build.
function(cf_enable_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
