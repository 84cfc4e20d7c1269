# Everything the configure steps found on this machine (include directories, libraries, CMake
# package configurations, programs, pkg-config modules) must come from scripts/packages.txt or
# from what those packages depend on: a fresh machine that installs only the list can build.
# The separate configurations (fuzz, ThreadSanitizer) are checked once they are configured.
# Deferred to the end of the folder: the other configurations' options are set by files that
# come later in the glob.
set(vorn_packages_check ${CMAKE_CURRENT_LIST_DIR}/check_packages.py)
function(vorn_add_packages_check)
    set(packages_caches ${CMAKE_BINARY_DIR}/CMakeCache.txt)
    set(packages_fixtures "")
    if(VORN_FUZZ_TESTS)
        list(APPEND packages_caches ${CMAKE_BINARY_DIR}/fuzz/CMakeCache.txt)
        list(APPEND packages_fixtures vorn_fuzz_build)
    endif()
    if(VORN_TSAN_TESTS)
        list(APPEND packages_caches ${CMAKE_BINARY_DIR}/tsan/CMakeCache.txt)
        list(APPEND packages_fixtures vorn_tsan_build)
    endif()

    add_test(NAME Packages.EveryBuildDependencyIsListed
        COMMAND Python3::Interpreter ${vorn_packages_check}
                ${CMAKE_SOURCE_DIR}/scripts/packages.txt ${CMAKE_SOURCE_DIR} ${packages_caches})
    set_tests_properties(Packages.EveryBuildDependencyIsListed PROPERTIES
        TIMEOUT 120
        FIXTURES_REQUIRED "${packages_fixtures}")
endfunction()
cmake_language(DEFER CALL vorn_add_packages_check)
