# halvorin-report as a user runs it, on the simulated Mac of its own build:
# its report runs in halvorin-sim as it stands; --help prints the usage; a
# bad argument exits 2 with a message that says what is wrong.
#
#   cmake -DREPORT=PATH -DSIMULATOR=PATH -DWORK=DIR -P run_program.cmake

execute_process(COMMAND ${REPORT} RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
    message(FATAL_ERROR "halvorin-report exited ${status}:\n${errors}")
endif()
if(NOT report MATCHES "\ntrust on\nlaunch\n$")
    message(FATAL_ERROR "the report does not end by launching the agent:\n${report}")
endif()
file(WRITE ${WORK}/halvorin-report.scn "${report}")
execute_process(COMMAND ${SIMULATOR} ${WORK}/halvorin-report.scn RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "halvorin-sim does not run the report (status ${status}):\n${errors}\n${report}")
endif()

execute_process(COMMAND ${REPORT} --help RESULT_VARIABLE status OUTPUT_VARIABLE usage)
if(NOT status EQUAL 0 OR NOT usage MATCHES "^Usage: halvorin-report \\[--listen SECONDS\\]")
    message(FATAL_ERROR "--help exited ${status}:\n${usage}")
endif()

execute_process(COMMAND ${REPORT} --listen soon RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE errors)
set(expected "halvorin-report: --listen takes seconds, more than 0 and at most 600, not 'soon'\nTry 'halvorin-report --help'.\n")
if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT errors STREQUAL expected)
    message(FATAL_ERROR "a bad --listen exited ${status}, printed:\n${out}\nand said:\n${errors}")
endif()

# Listening on the simulated Mac lets its time pass at once; nothing presses.
execute_process(COMMAND ${REPORT} --listen 1 RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT report MATCHES "\n# Listened 1.0 s for right-button presses: none came.\n")
    message(FATAL_ERROR "--listen 1 exited ${status}:\n${errors}\n${report}")
endif()
