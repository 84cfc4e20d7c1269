# Vorn's folders are layers. Each is a static library that links only the layers below it, and
# its build refuses a source that includes a layer it may not see: one above it, a sibling that
# is not below it, or a JUCE module outside the ones it is allowed. The refusal is an ordinary
# build step that every compile of the layer waits for, so a wrong-way include fails the build
# wherever it is built (tests/layers shows it).
#
#   vorn_add_layer(<folder>
#       [BELOW <folder>...]          layers it may include and links (transitively is fine)
#       [JUCE_MODULES <module>...]   when given, the only JUCE modules it may include
#       [LINKS <target>...]          other libraries it links publicly (JUCE, resources)
#       [PRIVATE_LINKS <target>...]
#       [OBJECTS <file.cpp>...])        units every program links whole (vorn_<folder>_objects)
#
# Creates the library vorn_<folder> from every other .cpp in the folder, and
# vorn_<folder>_layer_check.

set(VORN_LAYER_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.py)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# VORN_LAYER_FOLDERS names every layer folder of the project: an include naming one of them
# that a layer does not have below it is refused.
if(NOT VORN_LAYER_FOLDERS)
    message(FATAL_ERROR "Set VORN_LAYER_FOLDERS to the layer folders before including VornLayers.cmake")
endif()

function(vorn_add_layer_check name folder)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "BELOW;JUCE_MODULES;LAYERS")
    if(NOT arg_LAYERS)
        set(arg_LAYERS ${VORN_LAYER_FOLDERS})
    endif()

    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${folder}/*.h ${folder}/*.hpp ${folder}/*.cpp ${folder}/*.c)

    get_filename_component(layer ${folder} NAME)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.stamp)
    set(command ${Python3_EXECUTABLE} ${VORN_LAYER_CHECK_SCRIPT}
        --layer ${layer} --folder ${folder} --stamp ${stamp}
        --layers ${arg_LAYERS} --below ${arg_BELOW})
    if(arg_JUCE_MODULES)
        list(APPEND command --juce-modules ${arg_JUCE_MODULES})
    endif()

    add_custom_command(OUTPUT ${stamp}
        COMMAND ${command}
        DEPENDS ${sources} ${VORN_LAYER_CHECK_SCRIPT}
        COMMENT "Checking the includes of ${layer}/"
        VERBATIM)
    add_custom_target(${name} DEPENDS ${stamp})
endfunction()

function(vorn_add_layer folder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "BELOW;JUCE_MODULES;LINKS;PRIVATE_LINKS;OBJECTS")

    set(target vorn_${folder})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(TRANSFORM arg_OBJECTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    if(arg_OBJECTS)
        list(REMOVE_ITEM sources ${arg_OBJECTS})
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})

    # What a layer may include: the layers it names and all that those may include.
    set(sees ${arg_BELOW})
    foreach(below IN LISTS arg_BELOW)
        if(NOT TARGET vorn_${below})
            message(FATAL_ERROR "${folder}/ names ${below}/ below it, which is not built yet")
        endif()
        target_link_libraries(${target} PUBLIC vorn_${below})
        get_property(below_sees GLOBAL PROPERTY VORN_LAYER_SEES_${below})
        list(APPEND sees ${below_sees})
    endforeach()
    list(REMOVE_DUPLICATES sees)
    set_property(GLOBAL PROPERTY VORN_LAYER_SEES_${folder} ${sees})
    target_link_libraries(${target} PUBLIC ${arg_LINKS} PRIVATE ${arg_PRIVATE_LINKS})

    vorn_add_layer_check(${target}_layer_check ${CMAKE_CURRENT_SOURCE_DIR}
        BELOW ${sees} JUCE_MODULES ${arg_JUCE_MODULES})
    add_dependencies(${target} ${target}_layer_check)

    if(arg_OBJECTS)
        add_library(${target}_objects OBJECT ${arg_OBJECTS})
        target_link_libraries(${target}_objects PUBLIC ${target})
        add_dependencies(${target}_objects ${target}_layer_check)
    endif()
endfunction()
