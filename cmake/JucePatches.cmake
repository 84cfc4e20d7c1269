# Faults that lie in JUCE 7.0.5's own source files, which are compiled into the plug-in, are mended
# by patches carried in cmake/juce-patches/. The installed JUCE is never edited: at configure time
# the module that holds a patched file is copied into the build folder, every patch for it is
# applied to the copy, and the module's sources (and the plug-in wrappers' sources, for
# juce_audio_plugin_client) are pointed at the copy. Headers are still read from the installed
# JUCE, so a patch may change only files that are compiled, not headers other units include.
#
# A patch is a unified diff taken from the module's own folder (`patch -p1` inside it), named
# <module>--<what it mends>.patch; cmake/juce-patches/README.md says why each one exists and which
# test fails without it. A patch that no longer applies stops the configure step.
#
# Include after find_package(JUCE) and before the modules' sources are read (cmake/VornJuce.cmake).
# VORN_JUCE_PATCHES_DIR names another folder of patches (the checks in tests/jucepatches use
# small ones of their own).

find_program(VORN_PATCH_PROGRAM patch REQUIRED)
if(NOT DEFINED VORN_JUCE_PATCHES_DIR)
    set(VORN_JUCE_PATCHES_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")
endif()

function(_vorn_point_sources_at target from to)
    if(NOT TARGET ${target})
        return()
    endif()
    get_target_property(sources ${target} INTERFACE_SOURCES)
    if(sources)
        list(TRANSFORM sources REPLACE "^${from}/" "${to}/")
        set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
    endif()
endfunction()

function(vorn_apply_juce_patches)
    file(GLOB patches "${VORN_JUCE_PATCHES_DIR}/*.patch")
    set(modules "")
    foreach(patch IN LISTS patches)
        get_filename_component(name "${patch}" NAME)
        string(REGEX REPLACE "--.*$" "" module "${name}")
        list(APPEND modules ${module})
        list(APPEND patches_of_${module} "${patch}")
    endforeach()
    list(REMOVE_DUPLICATES modules)

    set(copy_root "${CMAKE_BINARY_DIR}/juce-patched")
    foreach(module IN LISTS modules)
        if(NOT TARGET ${module})
            message(FATAL_ERROR "JUCE patch for unknown module ${module}")
        endif()
        get_target_property(installed_root ${module} INTERFACE_JUCE_MODULE_PATH)

        # Copy and patch again only when a patch changed, so a configure run does not make every
        # unit of the module compile anew.
        set(stamp_text "links to the installed files but the patched ones\n")
        set(patched_files "")
        foreach(patch IN LISTS patches_of_${module})
            file(SHA256 "${patch}" hash)
            string(APPEND stamp_text "${patch} ${hash}\n")
            # The files a patch changes: its "+++ b/<path>" lines, without the first part.
            file(STRINGS "${patch}" targets REGEX "^\\+\\+\\+ ")
            foreach(target IN LISTS targets)
                string(REGEX REPLACE "^\\+\\+\\+ [^/]*/([^\t\r]*).*$" "\\1" target "${target}")
                list(APPEND patched_files "${target}")
            endforeach()
        endforeach()
        set(stamp "${copy_root}/${module}.stamp")
        set(old_stamp "")
        if(EXISTS "${stamp}")
            file(READ "${stamp}" old_stamp)
        endif()
        if(NOT old_stamp STREQUAL stamp_text OR NOT EXISTS "${copy_root}/${module}")
            # Every file of the copy but the patched ones is a symbolic link to the installed
            # file. A header that units reach both through the copy (relative includes) and
            # through the installed module (<module/...> includes) is then one file to the
            # compiler: clang's #pragma once compares files, not contents, and would let a
            # copied header define its contents a second time.
            file(REMOVE_RECURSE "${copy_root}/${module}")
            file(GLOB_RECURSE module_files RELATIVE "${installed_root}/${module}"
                "${installed_root}/${module}/*")
            foreach(relative IN LISTS module_files)
                get_filename_component(folder "${copy_root}/${module}/${relative}" DIRECTORY)
                file(MAKE_DIRECTORY "${folder}")
                if(relative IN_LIST patched_files)
                    file(COPY_FILE "${installed_root}/${module}/${relative}"
                        "${copy_root}/${module}/${relative}")
                else()
                    file(CREATE_LINK "${installed_root}/${module}/${relative}"
                        "${copy_root}/${module}/${relative}" SYMBOLIC)
                endif()
            endforeach()
            foreach(patch IN LISTS patches_of_${module})
                execute_process(
                    COMMAND "${VORN_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch
                            -i "${patch}"
                    WORKING_DIRECTORY "${copy_root}/${module}"
                    RESULT_VARIABLE result
                    OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
                if(NOT result EQUAL 0)
                    file(REMOVE_RECURSE "${copy_root}/${module}")
                    message(FATAL_ERROR "JUCE patch ${patch} does not apply:\n${output}")
                endif()
            endforeach()
            file(WRITE "${stamp}" "${stamp_text}")
        endif()

        set(targets ${module})
        if(module STREQUAL "juce_audio_plugin_client")
            list(APPEND targets juce_audio_plugin_client_utils juce_audio_plugin_client_VST3
                juce_audio_plugin_client_LV2 juce_audio_plugin_client_Standalone
                juce_audio_plugin_client_Unity juce_audio_plugin_client_VST)
        endif()
        foreach(target IN LISTS targets)
            _vorn_point_sources_at(${target} "${installed_root}/${module}"
                "${copy_root}/${module}")
        endforeach()
        message(STATUS "JUCE ${module}: patched copy in ${copy_root}/${module}")
    endforeach()
endfunction()

vorn_apply_juce_patches()
