# The patched JUCE copy (cmake/JucePatches.cmake) never goes stale or wrong without a word: each
# case configures a tiny project over a fake JUCE tree of one module with patches of its own, in
# a folder of its own under the build tree.
foreach(case IN ITEMS ExactPatchIsApplied AnotherJuceIsRefused PatchNeedingFuzzIsRefused
                      PatchAtAnOffsetIsRefused ChangedOriginalIsPatchedAgainOrRefused)
    add_test(NAME JucePatches.${case}
        COMMAND ${CMAKE_COMMAND}
            -DCASE=${case}
            -DPROJECT=${CMAKE_CURRENT_LIST_DIR}/project
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/jucepatches/${case}
            -DPATCHES_CMAKE=${CMAKE_SOURCE_DIR}/cmake/JucePatches.cmake
            -DGENERATOR=${CMAKE_GENERATOR}
            -DJUCE_VERSION=${JUCE_VERSION}
            -P ${CMAKE_CURRENT_LIST_DIR}/driver/patched_copy.cmake)
    set_tests_properties(JucePatches.${case} PROPERTIES TIMEOUT 120)
endforeach()
