# ThreadSanitizer over what runs on more than one thread: the thread tests (tests/ThreadTests.cmake)
# and the real VST3 and LV2 binaries driven by the offline host in a render and a state round
# trip. The separate clang configuration is built once (scripts/tsan.sh, into build/tsan); each
# run fails on any report that tsan/suppressions.txt does not name.
option(VORN_TSAN_TESTS "Build the ThreadSanitizer configuration and run the thread tests and the binaries under it" ON)

if(VORN_TSAN_TESTS)
    set(tsan_dir ${CMAKE_BINARY_DIR}/tsan)

    add_test(NAME tsan.Build COMMAND ${CMAKE_SOURCE_DIR}/scripts/tsan.sh build ${tsan_dir})
    set_tests_properties(tsan.Build PROPERTIES FIXTURES_SETUP vorn_tsan_build TIMEOUT 3000)

    add_test(NAME tsan.ThreadTests COMMAND ${CMAKE_SOURCE_DIR}/scripts/tsan.sh tests ${tsan_dir})
    set_tests_properties(tsan.ThreadTests PROPERTIES FIXTURES_REQUIRED vorn_tsan_build TIMEOUT 900)

    foreach(format vst3 lv2)
        add_test(NAME tsan.HostRenderAndStateRoundTrip.${format}
            COMMAND ${CMAKE_SOURCE_DIR}/scripts/tsan.sh host ${tsan_dir} ${format})
        set_tests_properties(tsan.HostRenderAndStateRoundTrip.${format} PROPERTIES
            FIXTURES_REQUIRED vorn_tsan_build TIMEOUT 600)
    endforeach()
endif()
