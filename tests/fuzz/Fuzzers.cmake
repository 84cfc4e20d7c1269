# Coverage-guided fuzzing of the state reader and the preset file reader: the separate clang
# configuration with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer is built once
# (scripts/fuzz.sh, into a folder of its own), then each target runs from its seed corpus in
# fuzz/corpus and fails on any crash, hang, leak, sanitizer report or broken property.
option(VORN_FUZZ_TESTS "Build the fuzz configuration and run the fuzzers in the test suite" ON)
set(VORN_FUZZ_SECONDS 60 CACHE STRING "Seconds of fuzzing per target in the test suite")

if(VORN_FUZZ_TESTS)
    set(fuzz_dir ${CMAKE_BINARY_DIR}/fuzz)

    add_test(NAME fuzz.Build COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh build ${fuzz_dir})
    set_tests_properties(fuzz.Build PROPERTIES FIXTURES_SETUP vorn_fuzz_build TIMEOUT 2400)

    foreach(target state preset names)
        add_test(NAME fuzz.${target}
            COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz.sh run ${fuzz_dir} ${target} ${VORN_FUZZ_SECONDS})
        set_tests_properties(fuzz.${target} PROPERTIES
            FIXTURES_REQUIRED vorn_fuzz_build
            TIMEOUT 900)
    endforeach()
endif()
