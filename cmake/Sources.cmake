# The sources of the core library in three parts, read by the tool's build and
# by the fuzz build, so that the two cannot drift apart. A new source file
# goes into the list of its part. Paths are absolute.
get_filename_component(CF_SRC_DIR ${CMAKE_CURRENT_LIST_DIR}/../src ABSOLUTE)

# The records, values and rendering: nothing here talks to an agent, so every
# fuzz target links these.
set(CF_RECORDS_SOURCES
    ${CF_SRC_DIR}/customfieldsadaptor.h
    ${CF_SRC_DIR}/wholenumber.h
    ${CF_SRC_DIR}/records.cpp
    ${CF_SRC_DIR}/valuerules.h
    ${CF_SRC_DIR}/values.cpp
    ${CF_SRC_DIR}/filters.cpp
    ${CF_SRC_DIR}/display.cpp
    ${CF_SRC_DIR}/rendering.cpp
)

# The command line: the parser, its help text and the reading of standard
# input and writing of standard output. fuzz_parser links these with
# stand-ins for the commands.
set(CF_COMMAND_LINE_SOURCES
    ${CF_SRC_DIR}/parser.cpp
    ${CF_SRC_DIR}/help.cpp
    ${CF_SRC_DIR}/standardinput.cpp
    ${CF_SRC_DIR}/standardoutput.cpp
)

# The channel to the agent and the commands that use it: only the tool and
# its tests link these.
set(CF_AGENT_CLIENT_SOURCES
    ${CF_SRC_DIR}/channel.h
    ${CF_SRC_DIR}/channel.cpp
    ${CF_SRC_DIR}/procedures.h
    ${CF_SRC_DIR}/procedures.cpp
    ${CF_SRC_DIR}/commands.cpp
)
