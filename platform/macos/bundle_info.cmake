# The identity of Halvorin.app, written into its Info.plist. The bundle
# identifier is read from the program itself (it is also the log's
# subsystem), so the two cannot disagree.

set(HALVORIN_EXECUTABLE_NAME Halvorin)
set(HALVORIN_MINIMUM_MACOS_DEFAULT 13.0)

function(halvorin_bundle_identifier out_var)
    set(source ${PROJECT_SOURCE_DIR}/agent/agent_main.h)
    file(STRINGS ${source} lines REGEX "kBundleIdentifier[ \t]*=")
    if(NOT lines MATCHES "kBundleIdentifier[ \t]*=[ \t]*\"([^\"]+)\"")
        message(FATAL_ERROR "${source}: no line 'kBundleIdentifier = \"...\"'; the bundle identifier of Halvorin.app is read from there")
    endif()
    set(${out_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Writes the bundle's Info.plist to `output`.
function(halvorin_configure_info_plist output)
    halvorin_bundle_identifier(HALVORIN_BUNDLE_IDENTIFIER)
    set(HALVORIN_VERSION ${PROJECT_VERSION})
    if(CMAKE_OSX_DEPLOYMENT_TARGET)
        set(HALVORIN_MINIMUM_MACOS ${CMAKE_OSX_DEPLOYMENT_TARGET})
    else()
        set(HALVORIN_MINIMUM_MACOS ${HALVORIN_MINIMUM_MACOS_DEFAULT})
    endif()
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Info.plist.in ${output} @ONLY)
endfunction()
