# One test per report of the corpus: field.STEM runs the checker on
# CORPUS/STEM.scn. The folder is read when the build is configured (and
# again at a build when a report has come or gone), so a report added with
# scripts/add-field-report is a test at the next build.
#
#   halvorin_add_field_tests(CORPUS_DIR CHECKER)
include(${CMAKE_CURRENT_LIST_DIR}/../support/hang_guard.cmake)

function(halvorin_add_field_tests corpus checker)
    file(GLOB reports CONFIGURE_DEPENDS ${corpus}/*.scn)
    foreach(report IN LISTS reports)
        get_filename_component(stem ${report} NAME_WLE)
        add_test(NAME field.${stem} COMMAND ${checker} ${report})
        # A generous hang guard: a report of many devices under ASan on a
        # loaded machine.
        halvorin_time_limit(field.${stem} 300)
    endforeach()
endfunction()
