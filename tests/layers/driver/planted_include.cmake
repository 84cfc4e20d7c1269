# Builds a copy of tests/layers/project with one include planted at the top of one of its files,
# and checks that the build passes or fails as expected (cmake -P).
#
#   -DPROJECT=<dir> -DWORK=<dir> -DLAYERS_CMAKE=<file> -DGENERATOR=<name>
#   [-DPLANT_FILE=<file in the project> -DPLANT_LINE=<#include line>]
#   -DEXPECT=pass|fail [-DEXPECT_TEXT=<text the failed build prints>]
#   [-DREVERT=ON]   after the expected failure, take the line out and build again: it must pass

file(REMOVE_RECURSE ${WORK})
file(COPY ${PROJECT}/ DESTINATION ${WORK}/src)

if(PLANT_FILE)
    file(READ ${WORK}/src/${PLANT_FILE} original)
    file(WRITE ${WORK}/src/${PLANT_FILE} "${PLANT_LINE}\n${original}")
endif()

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK}/src -B ${WORK}/build -G ${GENERATOR}
        -DVORN_LAYERS_CMAKE=${LAYERS_CMAKE}
    RESULT_VARIABLE configured
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "The small house does not configure:\n${out}")
endif()

function(build_house result_var output_var)
    execute_process(
        COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

build_house(built output)

if(EXPECT STREQUAL "pass")
    if(NOT built EQUAL 0)
        message(FATAL_ERROR "The build failed but should pass:\n${output}")
    endif()
    return()
endif()

if(built EQUAL 0)
    message(FATAL_ERROR "The build passed with '${PLANT_LINE}' in ${PLANT_FILE}:\n${output}")
endif()
string(FIND "${output}" "${EXPECT_TEXT}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "The build failed, but without '${EXPECT_TEXT}':\n${output}")
endif()
# The refusal comes before any compile of the layer: nothing of it was built.
if(output MATCHES "Building CXX object [^\n]*${PLANT_FILE}")
    message(FATAL_ERROR "${PLANT_FILE} was compiled before the check refused it:\n${output}")
endif()

if(REVERT)
    file(WRITE ${WORK}/src/${PLANT_FILE} "${original}")
    build_house(built output)
    if(NOT built EQUAL 0)
        message(FATAL_ERROR "With the include taken out the build still fails:\n${output}")
    endif()
endif()
