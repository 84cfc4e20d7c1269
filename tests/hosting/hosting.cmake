# Programs that load the built VST3 and LV2 binaries through JUCE's own hosting, in one
# process, as a DAW does: what happens when instances are created and freed, both formats side
# by side, and the state round trip of the VST3 wrapper.
include(${CMAKE_SOURCE_DIR}/cmake/VornPluginHost.cmake)

file(GLOB vorn_hosting_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(vorn_hosting_tests ${vorn_hosting_sources})
target_include_directories(vorn_hosting_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(vorn_hosting_tests PRIVATE GTest::gtest)
vorn_hosts_the_plugin(vorn_hosting_tests)
gtest_discover_tests(vorn_hosting_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
