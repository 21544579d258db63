# The channel and the command functions against the scripted test agent.
# tst_channel waits out one silent agent (about 25 s).
cf_add_test(tst_channel LABELS commands PRIVATE_TMP TIMEOUT 120
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_channel.cpp ${CMAKE_CURRENT_LIST_DIR}/agentcase.h)
cf_add_test(tst_commands LABELS commands PRIVATE_TMP TIMEOUT 120
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_commands.cpp ${CMAKE_CURRENT_LIST_DIR}/agentcase.h)
cf_add_test(tst_reply LABELS commands
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_reply.cpp)
