# MATCH against an independent loudness meter: generated pink noise and music through the built
# VST3 in the offline host, measured with libebur128 (tests/engine/match_loudness.py). Debian's
# python3 is named by path: it is the one with numpy and scipy.

if(VORN_BUILD_TOOLS)
    add_test(NAME Match.LoudnessAgainstAnIndependentMeter
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/match_loudness.py
                     $<TARGET_FILE:vorn_render>
                     "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
                     ${CMAKE_CURRENT_BINARY_DIR}/match_loudness)
    set_tests_properties(Match.LoudnessAgainstAnIndependentMeter PROPERTIES TIMEOUT 300)
endif()
