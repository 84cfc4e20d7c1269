# The build refuses a wrong-way include: a small house built with the project's own layer rules
# (cmake/VornLayers.cmake), with an include planted in a copy of it. Each case configures and
# builds in a folder of its own under the build tree.
set(vorn_layer_cases
    "DownwardIncludesBuild||pass|"
    "UpwardIncludeFailsTheBuild|core/Words.cpp|#include \"plugin/Processor.h\"|plugin/ is not below core/"
    "SiblingIncludeInAHeaderFailsTheBuild|engine/Stage.h|#include \"presets/Store.h\"|presets/ is not below engine/"
    "OtherSiblingIncludeFailsTheBuild|presets/Store.cpp|#include \"engine/Stage.h\"|engine/ is not below presets/"
    "GuiModuleInTheEngineFailsTheBuild|engine/Stage.cpp|#include <juce_gui_basics/juce_gui_basics.h>|may use only the JUCE modules"
    "ClimbingIncludeFailsTheBuild|plugin/Processor.cpp|#include \"../engine/Stage.h\"|outside its own folder"
    "DotSlashUpwardIncludeFailsTheBuild|core/Words.cpp|#include \"./plugin/Processor.h\"|plugin/ is not below core/"
    "RoundaboutUpwardIncludeFailsTheBuild|core/Words.h|#include \"core/../plugin/Processor.h\"|plugin/ is not below core/"
    "DotSlashGuiModuleInTheEngineFailsTheBuild|engine/Stage.cpp|#include <./juce_gui_basics/juce_gui_basics.h>|may use only the JUCE modules"
    "RoundaboutClimbingIncludeFailsTheBuild|plugin/Processor.cpp|#include \"plugin/../../engine/Stage.h\"|outside its own folder"
    "FolderReadOutsideTheReaderFailsTheBuild|presets/Store.cpp|#define READ_NEXT ::readdir|reads a folder's entries (readdir)"
    "UncheckedEntryNameFailsTheBuild|presets/Store.cpp|#define NAME_OF(e) juce::String (e->d_name)|reads a folder's entries (d_name)")

foreach(case IN LISTS vorn_layer_cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 line)
    list(GET fields 3 text)
    set(expect fail)
    if(line STREQUAL "pass")
        set(expect pass)
        set(line "")
    endif()
    add_test(NAME Layers.${name}
        COMMAND ${CMAKE_COMMAND}
            -DPROJECT=${CMAKE_CURRENT_LIST_DIR}/project
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layers/${name}
            -DLAYERS_CMAKE=${CMAKE_SOURCE_DIR}/cmake/VornLayers.cmake
            -DGENERATOR=${CMAKE_GENERATOR}
            -DPLANT_FILE=${file}
            "-DPLANT_LINE=${line}"
            -DEXPECT=${expect}
            "-DEXPECT_TEXT=${text}"
            -DREVERT=ON
            -P ${CMAKE_CURRENT_LIST_DIR}/driver/planted_include.cmake)
    # Each case configures and builds a small project: on a busy two-core machine that takes
    # minutes, not the seconds it takes alone.
    set_tests_properties(Layers.${name} PROPERTIES TIMEOUT 600)
endforeach()
