# Faults that lie in JUCE 7.0.5's own source files, which are compiled into the plug-in, are mended
# by patches carried in cmake/juce-patches/. The installed JUCE is never edited: at configure time
# the module that holds a patched file is copied into the build folder, every patch for it is
# applied to the copy, and the module's sources (and the plug-in wrappers' sources, for
# juce_audio_plugin_client) are pointed at the copy. Headers are still read from the installed
# JUCE, so a patch may change only files that are compiled, not headers other units include.
#
# A patch is a unified diff taken from the module's own folder (`patch -p1` inside it), named
# <module>--<what it mends>.patch; cmake/juce-patches/README.md says why each one exists and which
# test fails without it. Patches to one module apply in name order, each made against the files
# as the ones before it leave them.
#
# The copy never goes stale or wrong without a word: another JUCE than the one the patches are
# made for stops the configure step; so does a patch that does not apply exactly, at the very
# lines it was made at (no fuzz, no offset: an offset means the installed file is not the one the
# patch was made for, and a hunk moved to a lookalike place would compile and mend nothing). The
# copy is made again whenever a patch or the installed original of a patched file changes; the
# build itself runs the configure step again when one of them does.
#
# Include after find_package(JUCE) and before the modules' sources are read (cmake/VornJuce.cmake).
# VORN_JUCE_PATCHES_DIR names another folder of patches (the checks in tests/jucepatches use
# small ones of their own).

find_program(VORN_PATCH_PROGRAM patch REQUIRED)
if(NOT DEFINED VORN_JUCE_PATCHES_DIR)
    set(VORN_JUCE_PATCHES_DIR "${CMAKE_CURRENT_LIST_DIR}/juce-patches")
endif()
# The release of JUCE that every patch is made for.
set(VORN_JUCE_PATCHES_MADE_FOR 7.0.5)

# The version a module declares in its header's module declaration ("version: 7.0.5").
function(_vorn_declared_module_version module_folder module result_var)
    set(version "")
    if(EXISTS "${module_folder}/${module}.h")
        file(STRINGS "${module_folder}/${module}.h" lines REGEX "^[ \t]*version:[ \t]*[^ \t]+")
        if(lines)
            list(GET lines 0 line)
            string(REGEX REPLACE "^[ \t]*version:[ \t]*([^ \t]+).*$" "\\1" version "${line}")
        endif()
    endif()
    set(${result_var} "${version}" PARENT_SCOPE)
endfunction()

function(_vorn_refuse_other_juce found)
    message(FATAL_ERROR "The JUCE patches in ${VORN_JUCE_PATCHES_DIR} are made for JUCE "
        "${VORN_JUCE_PATCHES_MADE_FOR}, but ${found}. Build against JUCE "
        "${VORN_JUCE_PATCHES_MADE_FOR} (Debian 12's juce-modules-source), or remake every patch "
        "for the JUCE found and set VORN_JUCE_PATCHES_MADE_FOR in cmake/JucePatches.cmake.")
endfunction()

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
    file(GLOB patches CONFIGURE_DEPENDS "${VORN_JUCE_PATCHES_DIR}/*.patch")
    if(patches AND NOT JUCE_VERSION VERSION_EQUAL VORN_JUCE_PATCHES_MADE_FOR)
        _vorn_refuse_other_juce("the JUCE found is ${JUCE_VERSION} (${JUCE_DIR})")
    endif()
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
        _vorn_declared_module_version("${installed_root}/${module}" ${module} module_version)
        if(NOT module_version VERSION_EQUAL VORN_JUCE_PATCHES_MADE_FOR)
            _vorn_refuse_other_juce("the module ${module} in ${installed_root} is version '${module_version}'")
        endif()

        # Copy and patch again only when a patch or the installed original of a patched file
        # changed, so a configure run does not make every unit of the module compile anew.
        set(stamp_text "links to ${installed_root}/${module}, but the patched files\n")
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
        list(REMOVE_DUPLICATES patched_files)
        foreach(relative IN LISTS patched_files)
            set(original "${installed_root}/${module}/${relative}")
            if(NOT EXISTS "${original}")
                message(FATAL_ERROR "JUCE patches in ${VORN_JUCE_PATCHES_DIR} change ${relative}, "
                    "which the installed ${module} (${installed_root}) does not have.")
            endif()
            file(SHA256 "${original}" hash)
            string(APPEND stamp_text "${original} ${hash}\n")
        endforeach()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches_of_${module}})
        list(TRANSFORM patched_files PREPEND "${installed_root}/${module}/" OUTPUT_VARIABLE originals)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${originals})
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
            file(REMOVE "${stamp}")
            foreach(patch IN LISTS patches_of_${module})
                execute_process(
                    COMMAND "${VORN_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --reject-file=-
                            --no-backup-if-mismatch -i "${patch}"
                    WORKING_DIRECTORY "${copy_root}/${module}"
                    RESULT_VARIABLE result
                    OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
                # What the patch met: the installed module with the patches before it applied.
                set(met "${module} in ${installed_root} with the patches before it in name order")
                set(refusal "")
                if(NOT result EQUAL 0)
                    set(refusal "does not apply exactly to ${met}")
                elseif(output MATCHES "succeeded at [0-9]+ \\(offset -?([0-9]+) line")
                    set(refusal "applies to ${met} only ${CMAKE_MATCH_1} lines from where it was "
                        "made: the file is not the one it was made against")
                elseif(output MATCHES "with fuzz")
                    set(refusal "applies to ${met} only with fuzz")
                endif()
                if(refusal)
                    file(REMOVE_RECURSE "${copy_root}/${module}")
                    list(JOIN refusal "" refusal)
                    message(FATAL_ERROR "JUCE patch ${patch} ${refusal}. Remake it against that "
                        "file (cmake/juce-patches/README.md says how).\n${output}")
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
