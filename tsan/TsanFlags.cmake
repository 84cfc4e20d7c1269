# Compiler settings of the ThreadSanitizer configuration (scripts/tsan.sh), applied to
# everything it compiles: the JUCE modules too, so that a race between the plug-in's code and
# JUCE's is seen from both sides, and JUCE's LV2 manifest helper, which loads the instrumented
# plug-in.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VORN_TSAN is set up for clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=thread)

# The two formats that hosts load; no Standalone, so no audio devices.
set(VORN_FORMATS VST3 LV2)
set(VORN_JUCE_MODULES juce::juce_audio_processors juce::juce_dsp)
# The tools folder asks gcc for a warning clang does not know.
add_compile_options(-Wno-unknown-warning-option)
