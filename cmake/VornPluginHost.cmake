# JUCE with VST3 and LV2 hosting, compiled once, for the test and benchmark programs that load
# the built plug-in binaries as a DAW does, plus the offline host's loader (tools/render), which
# finds and instantiates them. Such a program links neither the plug-in's code nor its JUCE
# libraries: the plug-in reaches it only through the binaries' entry points.
include_guard(GLOBAL)

add_library(vorn_hosting_juce STATIC
    ${CMAKE_SOURCE_DIR}/tools/render/PluginLoader.cpp
    ${CMAKE_SOURCE_DIR}/tools/render/Lv2Bundle.cpp)
set_target_properties(vorn_hosting_juce PROPERTIES VORN_COMPILES_JUCE "vorn_juce_audio;vorn_juce_gui")
target_include_directories(vorn_hosting_juce PUBLIC ${CMAKE_SOURCE_DIR}/tools/render)
target_compile_definitions(vorn_hosting_juce PUBLIC
    JUCE_STANDALONE_APPLICATION=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_AU=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_MODAL_LOOPS_PERMITTED=1)
target_link_libraries(vorn_hosting_juce PUBLIC
    juce::juce_audio_processors
    juce::juce_audio_formats
    # Debian's juce_graphics decodes images with the system's libpng and libjpeg.
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
target_compile_options(vorn_hosting_juce PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp"
    TARGET_DIRECTORY vorn_hosting_juce PROPERTIES COMPILE_OPTIONS -Wno-format-overflow)

# Where the built binaries are, for the programs that load them; building such a program builds
# them too.
function(vorn_hosts_the_plugin target)
    target_link_libraries(${target} PRIVATE vorn_hosting_juce)
    target_compile_definitions(${target} PRIVATE
        VORN_VST3_BUNDLE="$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        VORN_LV2_BUNDLE="$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
    add_dependencies(${target} Vorn_VST3 Vorn_LV2)
endfunction()
