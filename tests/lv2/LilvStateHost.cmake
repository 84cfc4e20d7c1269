# Real LV2 hosts outside JUCE (lilv): one saves the built plug-in's state, restores it into a
# fresh instance and compares settings and audio; the other checks the wrapper's description and
# behaviour under a host, one check to a test.
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)

add_library(vorn_lilv_host STATIC
    ${CMAKE_CURRENT_LIST_DIR}/LilvHost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LilvPluginInstance.cpp)
target_link_libraries(vorn_lilv_host PUBLIC PkgConfig::LILV m)
target_compile_options(vorn_lilv_host PRIVATE -Wall -Wextra)

add_executable(vorn_lilv_state_host ${CMAKE_CURRENT_LIST_DIR}/LilvStateHost.cpp)
target_link_libraries(vorn_lilv_state_host PRIVATE vorn_lilv_host)
target_compile_options(vorn_lilv_state_host PRIVATE -Wall -Wextra)
add_dependencies(vorn_lilv_state_host Vorn_LV2)

# It counts the audio thread's locks with a pthread_mutex_lock of its own, which the plug-in's
# calls reach only when the program exports it.
add_executable(vorn_lilv_wrapper_checks ${CMAKE_CURRENT_LIST_DIR}/LilvWrapperChecks.cpp)
target_link_libraries(vorn_lilv_wrapper_checks PRIVATE vorn_lilv_host ${CMAKE_DL_LIBS})
target_link_options(vorn_lilv_wrapper_checks PRIVATE -Wl,--export-dynamic-symbol=pthread_mutex_lock)
target_compile_options(vorn_lilv_wrapper_checks PRIVATE -Wall -Wextra)
add_dependencies(vorn_lilv_wrapper_checks Vorn_LV2)

add_test(NAME lv2.LilvStateRoundTrip
    COMMAND vorn_lilv_state_host $<TARGET_FILE_DIR:Vorn_LV2> urn:orvane:vorn)
set(lilv_tests lv2.LilvStateRoundTrip)

foreach(check IN ITEMS metadata values bypass hostile-state audio-locks)
    add_test(NAME lv2.Wrapper.${check}
        COMMAND vorn_lilv_wrapper_checks $<TARGET_FILE_DIR:Vorn_LV2> urn:orvane:vorn ${check})
    list(APPEND lilv_tests lv2.Wrapper.${check})
endforeach()

# The plug-in keeps its preset bank and settings under the home folder: a scratch one here.
set(lilv_home ${CMAKE_CURRENT_BINARY_DIR}/lilv-home)
file(MAKE_DIRECTORY ${lilv_home})
set_tests_properties(${lilv_tests} PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "HOME=${lilv_home};XDG_CONFIG_HOME=${lilv_home}/.config;XDG_DATA_HOME=${lilv_home}/.local/share")
