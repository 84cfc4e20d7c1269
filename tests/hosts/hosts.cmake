# Real hosts: the offline host (tools/render) on the built VST3 and LV2 binaries, compared with
# the in-process render (tests/hosts/OfflineHostTest.cpp), and jalv, a third-party LV2 host
# from Debian, running the installed LV2 plug-in under a dummy JACK server.

if(VORN_BUILD_TOOLS)
    set(vorn_vst3_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    set(vorn_lv2_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")

    target_compile_definitions(vorn_test_render_tool PRIVATE
        VORN_RENDER_TOOL="$<TARGET_FILE:vorn_render>"
        VORN_VST3_BUNDLE="${vorn_vst3_bundle}"
        VORN_LV2_BUNDLE="${vorn_lv2_bundle}")

    # The tests run the binaries, so building the tests builds them too.
    add_dependencies(vorn_hosts_tests vorn_render Vorn_VST3 Vorn_LV2)
    add_dependencies(vorn_editor_tests vorn_render Vorn_VST3 Vorn_LV2)
endif()

add_test(NAME Hosts.JalvRunsTheInstalledLv2
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/jalv_runs_installed_lv2.sh
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set_tests_properties(Hosts.JalvRunsTheInstalledLv2 PROPERTIES TIMEOUT 300)
