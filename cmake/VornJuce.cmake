# JUCE's modules, compiled once, in two static libraries that Vorn's layers link:
#
#   vorn_juce_audio  juce_core, juce_events, juce_data_structures, juce_audio_basics,
#                    juce_audio_formats, juce_dsp: all that the audio engine may use
#   vorn_juce_gui    juce_graphics, juce_gui_basics, juce_gui_extra, juce_audio_processors,
#                    juce_audio_devices, juce_audio_utils (links vorn_juce_audio)
#
# A JUCE module is an INTERFACE library whose sources compile in every target that links it.
# Here each module's sources are kept for the one library that compiles them, so any target may
# link the modules for their headers, definitions and system libraries without compiling them
# again. A program with a JUCE of its own, built with other settings (tools/render, which
# hosts plug-ins), names both libraries in its VORN_COMPILES_JUCE property and compiles every
# module it links itself. The modules compile with the plug-in target's own definitions, as when they were part
# of it. Include after juce_add_plugin (VORN_PLUGIN_TARGET names its target).

set(VORN_JUCE_AUDIO_MODULES juce_core juce_events juce_data_structures juce_audio_basics
    juce_audio_formats juce_dsp)
set(VORN_JUCE_GUI_MODULES juce_graphics juce_gui_basics juce_gui_extra juce_audio_processors
    juce_audio_devices juce_audio_utils)

function(_vorn_juce_sources_only_in module library)
    get_target_property(sources ${module} INTERFACE_SOURCES)
    if(NOT sources)
        return()
    endif()
    list(TRANSFORM sources REPLACE "^(.+)$"
        "$<$<IN_LIST:${library},$<TARGET_PROPERTY:VORN_COMPILES_JUCE>>:\\1>")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

foreach(module IN LISTS VORN_JUCE_AUDIO_MODULES)
    _vorn_juce_sources_only_in(${module} vorn_juce_audio)
endforeach()
foreach(module IN LISTS VORN_JUCE_GUI_MODULES)
    _vorn_juce_sources_only_in(${module} vorn_juce_gui)
endforeach()

# The settings every unit that includes a JUCE header shares with the modules.
add_library(vorn_juce_settings INTERFACE)
target_compile_definitions(vorn_juce_settings INTERFACE
    JucePlugin_LV2URI="urn:orvane:vorn"
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    # The plug-in takes MIDI (and ignores it): without this the VST3 wrapper would show
    # 2,080 "MIDI CC" parameters beside the 16 real ones.
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
target_link_libraries(vorn_juce_settings INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)
# JUCE 7.0.5 headers trip this g++ 12 false positive in every unit.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(vorn_juce_settings INTERFACE -Wno-dangling-pointer)
endif()

# The plug-in's name, version and formats, which a few module sources read (the JACK client
# name, the splash screen of a plug-in window), as the plug-in target defines them.
# Read from the target's own property: a generator expression over its definitions would walk
# its links, which lead back here.
get_target_property(vorn_plugin_definitions ${VORN_PLUGIN_TARGET} COMPILE_DEFINITIONS)
list(FILTER vorn_plugin_definitions INCLUDE REGEX "^(JucePlugin_|JUCE_SHARED_CODE|JUCE_STANDALONE_APPLICATION)")
# The plug-in's identity alone (name, maker, version), for the units that show it.
set(VORN_PLUGIN_IDENTITY ${vorn_plugin_definitions})
list(FILTER VORN_PLUGIN_IDENTITY INCLUDE REGEX "^JucePlugin_(Name|Manufacturer|Version|VersionString|VersionCode)=")

add_library(vorn_juce_audio STATIC)
set_target_properties(vorn_juce_audio PROPERTIES VORN_COMPILES_JUCE vorn_juce_audio)
target_link_libraries(vorn_juce_audio PUBLIC ${VORN_JUCE_AUDIO_MODULES} vorn_juce_settings)
target_compile_definitions(vorn_juce_audio PRIVATE ${vorn_plugin_definitions})

add_library(vorn_juce_gui STATIC)
set_target_properties(vorn_juce_gui PROPERTIES VORN_COMPILES_JUCE vorn_juce_gui)
# Debian's juce_graphics decodes images with the system's libpng and libjpeg.
target_link_libraries(vorn_juce_gui PUBLIC ${VORN_JUCE_MODULES} vorn_juce_audio
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
target_compile_definitions(vorn_juce_gui PRIVATE ${vorn_plugin_definitions})
