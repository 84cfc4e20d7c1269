# Programs that load the built VST3 and LV2 binaries through JUCE's own hosting, in one
# process, as a DAW does: what happens when instances are created and freed, both formats side
# by side, and the state round trip of the VST3 wrapper.
include(${CMAKE_SOURCE_DIR}/cmake/VornPluginHost.cmake)

# A host of its own that opens a binary, builds one instance, frees it and closes the module
# (dlclose), as a scanning DAW does; the ModuleUnload tests run it. It exports its open/openat,
# which the module's calls bind to, so that it can make one folder hang.
add_executable(vorn_unload_probe ${CMAKE_CURRENT_LIST_DIR}/unload/ModuleUnloadProbe.cpp)
target_include_directories(vorn_unload_probe PRIVATE
    ${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK)
target_compile_options(vorn_unload_probe PRIVATE -Wall -Wextra)
set_target_properties(vorn_unload_probe PROPERTIES ENABLE_EXPORTS ON)
target_link_libraries(vorn_unload_probe PRIVATE ${CMAKE_DL_LIBS})

file(GLOB vorn_hosting_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(vorn_hosting_tests ${vorn_hosting_sources})
target_include_directories(vorn_hosting_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(vorn_hosting_tests PRIVATE GTest::gtest)
target_compile_definitions(vorn_hosting_tests PRIVATE VORN_UNLOAD_PROBE="$<TARGET_FILE:vorn_unload_probe>")
add_dependencies(vorn_hosting_tests vorn_unload_probe)
vorn_hosts_the_plugin(vorn_hosting_tests)
gtest_discover_tests(vorn_hosting_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

# The LV2 binary under lilv, a host without threads of its own (JUCE's LV2 host polls a worker
# thread every millisecond): its wake-ups with no UI and no audio.
add_executable(vorn_lilv_idle_wakeups ${CMAKE_CURRENT_LIST_DIR}/lilv/LilvIdleWakeups.cpp)
target_include_directories(vorn_lilv_idle_wakeups PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/lv2)
target_link_libraries(vorn_lilv_idle_wakeups PRIVATE vorn_lilv_host)
target_compile_options(vorn_lilv_idle_wakeups PRIVATE -Wall -Wextra)
add_dependencies(vorn_lilv_idle_wakeups Vorn_LV2)
set(lilv_idle_home ${CMAKE_CURRENT_BINARY_DIR}/lilv-idle-home)
file(MAKE_DIRECTORY ${lilv_idle_home})
add_test(NAME hosting.Lv2IdleWakeups
    COMMAND vorn_lilv_idle_wakeups $<TARGET_FILE_DIR:Vorn_LV2> urn:orvane:vorn)
set_tests_properties(hosting.Lv2IdleWakeups PROPERTIES
    TIMEOUT 60
    ENVIRONMENT "HOME=${lilv_idle_home};XDG_CONFIG_HOME=${lilv_idle_home}/.config;XDG_DATA_HOME=${lilv_idle_home}/.local/share")
