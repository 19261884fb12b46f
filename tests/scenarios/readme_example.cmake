# The scenario shown in a page of the documentation (the first fenced block
# after the line SECTION, "## The simulator" unless given, of the file
# README) is a real transcript: it is written to a file and checked with
# SIMULATOR --check.
if(NOT DEFINED SECTION)
    set(SECTION "## The simulator")
endif()
# A hang guard, scaled for the slow builds (tests/CMakeLists.txt).
include(${CMAKE_CURRENT_LIST_DIR}/../support/hang_guard.cmake)
halvorin_hang_guard(limit 60)
file(READ ${README} text)
string(FIND "${text}" "\n${SECTION}\n" section)
if(section LESS 0)
    message(FATAL_ERROR "${README}: no section \"${SECTION}\"")
endif()
math(EXPR after "${section} + 1")
string(SUBSTRING "${text}" ${after} -1 text)
# Up to the next heading (a scenario's comments have one #): the block must
# be the section's own.
string(REGEX MATCH "\n##+ " heading "${text}")
if(heading)
    string(FIND "${text}" "${heading}" next)
    string(SUBSTRING "${text}" 0 ${next} text)
endif()
string(FIND "${text}" "\n```\n" open)
if(open LESS 0)
    message(FATAL_ERROR "${README}: no fenced block in \"${SECTION}\"")
endif()
math(EXPR start "${open} + 5")
string(SUBSTRING "${text}" ${start} -1 text)
string(FIND "${text}" "\n```" close)
if(close LESS 0)
    message(FATAL_ERROR "${README}: the scenario's fenced block does not end")
endif()
math(EXPR length "${close} + 1")
string(SUBSTRING "${text}" 0 ${length} scenario)
string(MAKE_C_IDENTIFIER "${SECTION}" example)
file(WRITE ${WORK}/example${example}.scn "${scenario}")
execute_process(COMMAND ${SIMULATOR} --check ${WORK}/example${example}.scn
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT ${limit})
if(NOT "${status}" STREQUAL "0")
    message(FATAL_ERROR "the scenario of ${README}'s \"${SECTION}\" does not check (${status}):\n${out}${err}")
endif()
