# Nothing outside platform/sim/ includes the simulated platform's own files:
# the tests, the simulator and the benchmarks reach it through the seam's
# headers and platform/sim/control/ alone, so the model behind them can be
# rearranged without touching its users.
#   cmake -DROOT=SOURCE_TREE -P private_includes.cmake
# Lists every include of another file of platform/sim/ as FILE:LINE: LINE and
# fails when there is one. The build folders and platform/sim/ itself are not
# looked at.
if(NOT IS_DIRECTORY "${ROOT}")
    message(FATAL_ERROR "private_includes.cmake: ROOT is not a folder: '${ROOT}'")
endif()
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.c" "${ROOT}/*.cc" "${ROOT}/*.cpp" "${ROOT}/*.m" "${ROOT}/*.mm"
     "${ROOT}/*.in")
set(include_line "^[ \t]*#[ \t]*(include|import)[ \t]*[<\"][^\">]*platform/sim/")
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
    file(READ "${source}" content)
    foreach(line IN LISTS lines)
        if(line MATCHES "platform/sim/control/[^/]*[\">]")
            continue()
        endif()
        # The line's number: the line breaks before its first occurrence.
        string(FIND "${content}" "${line}" at)
        string(SUBSTRING "${content}" 0 ${at} before)
        string(REGEX MATCHALL "\n" breaks "${before}")
        list(LENGTH breaks number)
        math(EXPR number "${number} + 1")
        string(APPEND found "  ${relative}:${number}: ${line}\n")
    endforeach()
endforeach()
if(looked EQUAL 0)
    message(FATAL_ERROR "private_includes.cmake: no sources under ${ROOT}")
endif()
if(found)
    message(FATAL_ERROR "These files include the simulated platform's own files; include the seam's "
                        "headers or platform/sim/control/ instead:\n${found}")
endif()
message(STATUS "private_includes: ${looked} files outside platform/sim/ include nothing of it but control/")
