# One check of the JUCE patch step (cmake/JucePatches.cmake), run with cmake -P: writes a fake
# JUCE tree (a package config, one module juce_fake with two sources) and a patch for it,
# configures tests/jucepatches/project against them and checks what a developer sees.
#
#   -DCASE=<name> -DPROJECT=<dir> -DWORK=<dir> -DPATCHES_CMAKE=<file> -DGENERATOR=<name>
#   -DJUCE_VERSION=<the version the patches are made for: the real build's JUCE>

cmake_minimum_required(VERSION 3.22)

set(juce ${WORK}/juce)
set(module ${juce}/modules/juce_fake)
set(copy ${WORK}/build/juce-patched/juce_fake)

# Another release of JUCE: the next patch number.
string(REGEX MATCH "[0-9]+$" last "${JUCE_VERSION}")
math(EXPR next "${last} + 1")
string(REGEX REPLACE "[0-9]+$" "${next}" other_version "${JUCE_VERSION}")

# The fake source, one line to a list item (no semicolons: it is never compiled).
set(original_lines "// A source of a fake JUCE module" "one = 1" "two = 2" "three = 3" "four = 4"
    "five = 5" "six = 6" "seven = 7" "eight = 8" "nine = 9")
# Made against original_lines: "five" becomes 50, three lines of context on either side.
set(patch_lines "--- a/juce_fake.cpp" "+++ b/juce_fake.cpp" "@@ -3,7 +3,7 @@" " two = 2" " three = 3"
    " four = 4" "-five = 5" "+five = 50" " six = 6" " seven = 7" " eight = 8")

function(write_lines file)
    list(JOIN ARGN "\n" text)
    file(WRITE "${file}" "${text}\n")
endfunction()

function(write_juce version)
    file(REMOVE_RECURSE ${WORK})
    write_lines(${juce}/JUCEConfigVersion.cmake
        "set(PACKAGE_VERSION \"${version}\")"
        "set(PACKAGE_VERSION_COMPATIBLE TRUE)")
    write_lines(${juce}/JUCEConfig.cmake
        "add_library(juce_fake INTERFACE)"
        "set_target_properties(juce_fake PROPERTIES INTERFACE_JUCE_MODULE_PATH \"${juce}/modules\")"
        "target_sources(juce_fake INTERFACE \"${module}/juce_fake.cpp\" \"${module}/juce_fake_extra.cpp\")")
    write_lines(${module}/juce_fake.h
        "/*" " BEGIN_JUCE_MODULE_DECLARATION" "" "  ID:                 juce_fake"
        "  vendor:             juce" "  version:            ${version}" "" " END_JUCE_MODULE_DECLARATION" "*/")
    write_lines(${module}/juce_fake_extra.cpp "extra = 1")
    write_lines(${module}/juce_fake.cpp ${original_lines})
    write_lines(${WORK}/patches/juce_fake--five-is-fifty.patch ${patch_lines})
endfunction()

function(configure result_var output_var)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${PROJECT} -B ${WORK}/build -G ${GENERATOR}
            -DJUCE_DIR=${juce}
            -DVORN_JUCE_PATCHES_DIR=${WORK}/patches
            -DVORN_JUCE_PATCHES_CMAKE=${PATCHES_CMAKE}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

function(expect_configures what)
    configure(result output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what}: the configure step failed:\n${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect_refused what text)
    configure(result output)
    if(result EQUAL 0)
        message(FATAL_ERROR "${what}: the configure step passed:\n${output}")
    endif()
    # CMake wraps a message's lines.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
    string(FIND "${flat}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${what}: the configure step failed, but without '${text}':\n${output}")
    endif()
    if(EXISTS ${copy}/juce_fake.cpp)
        message(FATAL_ERROR "${what}: a patched copy is left for the build to use")
    endif()
endfunction()

# The copy holds the installed source as it is now, with five at 50.
function(expect_copy_of what)
    set(lines ${ARGN})
    list(TRANSFORM lines REPLACE "^five = 5$" "five = 50")
    list(JOIN lines "\n" expected)
    file(READ ${copy}/juce_fake.cpp copied)
    if(NOT copied STREQUAL "${expected}\n")
        message(FATAL_ERROR "${what}: the copy is not the installed source patched. It holds:\n${copied}")
    endif()
endfunction()

if(CASE STREQUAL "ExactPatchIsApplied")
    write_juce(${JUCE_VERSION})
    expect_configures("A patch made for this JUCE")
    expect_copy_of("A patch made for this JUCE" ${original_lines})
    if(IS_SYMLINK ${copy}/juce_fake.cpp OR NOT IS_SYMLINK ${copy}/juce_fake_extra.cpp)
        message(FATAL_ERROR "Only the patched file is a file of the copy; the others link to the installed ones")
    endif()
    string(FIND "${output}" "juce_fake compiles ${copy}/juce_fake.cpp;${copy}/juce_fake_extra.cpp" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The module's sources are not the copy's:\n${output}")
    endif()
    # Nothing changed: the copy stays as it is, so that its units do not compile again.
    file(WRITE ${copy}/left-by-the-check "")
    expect_configures("Configured again")
    if(NOT EXISTS ${copy}/left-by-the-check)
        message(FATAL_ERROR "The copy was made again though nothing changed")
    endif()

elseif(CASE STREQUAL "AnotherJuceIsRefused")
    write_juce(${other_version})
    expect_refused("JUCE ${other_version}" "are made for JUCE ${JUCE_VERSION}, but the JUCE found is ${other_version}")

elseif(CASE STREQUAL "PatchNeedingFuzzIsRefused")
    # The first line of the patch's context is not in the installed source: patch's default fuzz
    # would apply the change anyway.
    write_juce(${JUCE_VERSION})
    set(changed ${original_lines})
    list(TRANSFORM changed REPLACE "^two = 2$" "two = 22")
    write_lines(${module}/juce_fake.cpp ${changed})
    expect_refused("A patch whose context differs" "does not apply exactly")

elseif(CASE STREQUAL "PatchAtAnOffsetIsRefused")
    # Two lines more above the patched place: its context is found, two lines further down.
    write_juce(${JUCE_VERSION})
    set(moved ${original_lines})
    list(INSERT moved 1 "zero = 0" "nought = 0")
    write_lines(${module}/juce_fake.cpp ${moved})
    expect_refused("A patch whose place moved" "only 2 lines from where it was made")

elseif(CASE STREQUAL "ChangedOriginalIsPatchedAgainOrRefused")
    write_juce(${JUCE_VERSION})
    expect_configures("The first configure")

    # The installed source changes where the patch does not look (an update of the package).
    set(updated ${original_lines} "ten = 10")
    write_lines(${module}/juce_fake.cpp ${updated})
    expect_configures("Configured again after the installed source changed")
    expect_copy_of("Configured again after the installed source changed" ${updated})

    # Again, and this time the build alone notices it.
    list(APPEND updated "eleven = 11")
    write_lines(${module}/juce_fake.cpp ${updated})
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "The build after the installed source changed failed:\n${output}")
    endif()
    expect_copy_of("Built after the installed source changed" ${updated})

    # A change inside the patch's context: refused, and still refused on the next try.
    list(TRANSFORM updated REPLACE "^six = 6$" "six = 66")
    write_lines(${module}/juce_fake.cpp ${updated})
    expect_refused("The installed source changed under the patch" "does not apply exactly")
    expect_refused("Configured once more" "does not apply exactly")

else()
    message(FATAL_ERROR "No such case: ${CASE}")
endif()
