# Two rules of the include graph, held by one walk over the tree:
# - the core and the programs built on it (engine/, device/, agent/,
#   report/, appicon/) include nothing of either platform layer,
#   platform/sim/ or platform/macos/, not even platform/sim/control/: they
#   reach the platform only through the seam's headers, so the build can
#   link them against either layer;
# - nothing else outside platform/sim/ includes the simulated platform's own
#   files: the tests, the simulator and the benchmarks reach it through the
#   seam's headers and platform/sim/control/ alone, so the model behind them
#   can be rearranged without touching its users.
#   cmake -DROOT=SOURCE_TREE -P private_includes.cmake
# Lists every include that breaks one of them as FILE:LINE: LINE and fails
# when there is one. The build folders and platform/sim/ itself are not
# looked at.
if(NOT IS_DIRECTORY "${ROOT}")
    message(FATAL_ERROR "private_includes.cmake: ROOT is not a folder: '${ROOT}'")
endif()
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.c" "${ROOT}/*.cc" "${ROOT}/*.cpp" "${ROOT}/*.m" "${ROOT}/*.mm"
     "${ROOT}/*.in")
set(include_line "^[ \t]*#[ \t]*(include|import)[ \t]*[<\"][^\">]*platform/(sim|macos)/")
set(core_folders "^(engine|device|agent|report|appicon)/")
set(found_in_core "")
set(found "")
set(looked 0)
foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative "${ROOT}" "${source}")
    if(relative MATCHES "^(build/|\\.git/|platform/sim/)")
        continue()
    endif()
    math(EXPR looked "${looked} + 1")
    file(STRINGS "${source}" lines REGEX "${include_line}")
    if(NOT lines)
        continue()
    endif()
    set(in_core FALSE)
    if(relative MATCHES "${core_folders}")
        set(in_core TRUE)
    endif()
    file(READ "${source}" content)
    foreach(line IN LISTS lines)
        if(NOT in_core)
            if(NOT line MATCHES "platform/sim/" OR line MATCHES "platform/sim/control/[^/]*[\">]")
                continue()
            endif()
        endif()
        # The line's number: the line breaks before its first occurrence.
        string(FIND "${content}" "${line}" at)
        string(SUBSTRING "${content}" 0 ${at} before)
        string(REGEX MATCHALL "\n" breaks "${before}")
        list(LENGTH breaks number)
        math(EXPR number "${number} + 1")
        if(in_core)
            string(APPEND found_in_core "  ${relative}:${number}: ${line}\n")
        else()
            string(APPEND found "  ${relative}:${number}: ${line}\n")
        endif()
    endforeach()
endforeach()
if(looked EQUAL 0)
    message(FATAL_ERROR "private_includes.cmake: no sources under ${ROOT}")
endif()
set(complaint "")
if(found_in_core)
    string(APPEND complaint "These files of the core or its programs include a platform layer; include the seam's "
                            "headers instead:\n${found_in_core}")
endif()
if(found)
    string(APPEND complaint "These files include the simulated platform's own files; include the seam's "
                            "headers or platform/sim/control/ instead:\n${found}")
endif()
if(complaint)
    message(FATAL_ERROR "${complaint}")
endif()
message(STATUS "private_includes: ${looked} files outside platform/sim/ checked: the core and its "
               "programs include no platform layer, the rest nothing of platform/sim/ but control/")
