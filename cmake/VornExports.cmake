# The plug-in binaries export their formats' entry points and nothing else. With the default
# visibility every symbol of the plug-in, of JUCE and of the C++ library templates it
# instantiates went into the dynamic symbol table, many of them as GNU_UNIQUE: a host that loads
# the VST3 and the LV2 binary into one process then had the dynamic linker merge the two copies'
# unique symbols (JUCE's singletons and statics), and one copy ran on the other's objects.
#
# Everything compiled after this file is included (Vorn's layers, the JUCE libraries, the
# programs) is compiled with hidden symbols and no GNU_UNIQUE ones; JUCE's own plug-in targets
# already hide theirs. Each format's binary is linked with a version script naming its entry
# points, so that whatever a header still marks as visible (the C++ library's templates) stays
# local. tests/hosts/exported_symbols.cmake checks the result.
# Include right after juce_add_plugin.

set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)
endif()

function(vorn_export_only_entry_points format)
    string(TOLOWER ${format} name)
    set(script ${CMAKE_SOURCE_DIR}/cmake/exports/${name}.map)
    if(NOT TARGET Vorn_${format} OR NOT EXISTS ${script})
        return()
    endif()
    target_link_options(Vorn_${format} PRIVATE -Wl,--version-script=${script})
    set_property(TARGET Vorn_${format} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

foreach(format VST3 LV2)
    vorn_export_only_entry_points(${format})
endforeach()
