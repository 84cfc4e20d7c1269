# Compiler settings of the fuzz configuration, applied to everything it compiles (the JUCE
# modules included, so that the XML parser and the value tree are instrumented too).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VORN_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

add_compile_options(
    -fsanitize=address,undefined
    -fno-sanitize-recover=all
    -fsanitize=fuzzer-no-link
    -fno-omit-frame-pointer
    -g)
add_link_options(-fsanitize=address,undefined)

# Only what the processor needs: no audio devices or file formats. JUCE insists on one plug-in
# format; its wrapper is left out of the build (fuzz/CMakeLists.txt).
set(VORN_FORMATS LV2)
set(VORN_JUCE_MODULES juce::juce_audio_processors juce::juce_dsp)
