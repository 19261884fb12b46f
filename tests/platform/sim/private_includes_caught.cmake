# private_includes.cmake on a small tree it must refuse: one include of the
# model from a test's source and one, by a relative path, from a header; a
# core file that includes the simulated platform's controls and one that
# includes the real layer; the includes of control/ and of platform/macos/
# from outside the core, and the model's own includes inside platform/sim/,
# are let through.
#   cmake -DCHECK=private_includes.cmake -DWORK=DIR -P private_includes_caught.cmake
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/tests/a_test.cpp"
     "#include \"platform/sim/control/journal.h\"\n#include <vector>\n#include \"platform/sim/machine_state.h\"\n")
file(WRITE "${WORK}/simulator/b.h" "#pragma once\n  #  include \"../platform/sim/event_tap_port.h\"\n")
file(WRITE "${WORK}/bench/c.cpp" "#include \"platform/sim/control/run_loop.h\"\n")
file(WRITE "${WORK}/platform/sim/d.cpp" "#include \"platform/sim/machine_state.h\"\n")
file(WRITE "${WORK}/engine/remap_filter.cpp"
     "#include \"engine/remap_filter.h\"\n\n#include \"platform/sim/control/window_server.h\"\n")
file(WRITE "${WORK}/agent/status_icon.mm" "#import \"platform/macos/object_bridge.h\"\n")
file(WRITE "${WORK}/tests/platform/macos/e.mm" "#import \"platform/macos/object_bridge.h\"\n")

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -P "${CHECK}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(status EQUAL 0)
    message(FATAL_ERROR "the check let through includes of the model:\n${output}${errors}")
endif()
# The listed lines, FILE:LINE: TEXT, out of CMake's indented message: the
# core's first, then the rest's.
string(REGEX MATCHALL "[^ \n]+:[0-9]+: [^\n]*" listed "${errors}")
set(expected "agent/status_icon.mm:1: #import \"platform/macos/object_bridge.h\""
             "engine/remap_filter.cpp:3: #include \"platform/sim/control/window_server.h\""
             "simulator/b.h:2:   #  include \"../platform/sim/event_tap_port.h\""
             "tests/a_test.cpp:3: #include \"platform/sim/machine_state.h\"")
if(NOT listed STREQUAL expected)
    message(FATAL_ERROR "the check listed\n  ${listed}\nexpected\n  ${expected}\n(all it said: ${errors})")
endif()
