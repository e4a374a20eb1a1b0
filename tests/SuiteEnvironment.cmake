# Run by CTest right after a test program's cases were discovered: gives each of them the
# environment in TALO_SUITE_ENVIRONMENT. The discovery itself cannot: it splits a property
# value at its ';', so only the first variable would reach the tests.
file(STRINGS "${TALO_SUITE_TESTS_FILE}" talo_added_tests REGEX "^add_test\\(")
foreach(talo_line IN LISTS talo_added_tests)
    if(talo_line MATCHES "^add_test\\(\\[=*\\[([^]]*)\\]=*\\]  ")
        set_tests_properties("${CMAKE_MATCH_1}" PROPERTIES ENVIRONMENT "${TALO_SUITE_ENVIRONMENT}")
    endif()
endforeach()
