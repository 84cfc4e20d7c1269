# The whole plug-in through the offline renderer (tools/render) and Debian's sox: SP-1200 at an
# 8 kHz host rate reduces a ramp to 12 bits.
if(VORN_BUILD_TOOLS)
    add_dependencies(vorn_hosts_tests vorn_render Vorn_VST3)

    add_test(NAME ModelEngine.Sp1200ThroughTheOfflineRendererIs12Bit
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/sp1200_offline_render.sh
                     $<TARGET_FILE:vorn_render>
                     "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
    set_tests_properties(ModelEngine.Sp1200ThroughTheOfflineRendererIs12Bit PROPERTIES TIMEOUT 60)
endif()
