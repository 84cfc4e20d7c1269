# The model filters against independent designs from scipy (Debian's python3-scipy): the
# system interpreter, not whichever python3 comes first on the PATH.
find_program(VORN_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VORN_SYSTEM_PYTHON3)
    find_program(VORN_SYSTEM_PYTHON3 python3)
endif()

add_executable(vorn_filter_probe ${CMAKE_SOURCE_DIR}/tests/support/ModelFilterProbe.cpp)
target_link_libraries(vorn_filter_probe PRIVATE vorn_engine)

add_test(NAME ModelFilterDesign.MatchesScipy
         COMMAND ${VORN_SYSTEM_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/filter_design_scipy.py $<TARGET_FILE:vorn_filter_probe>)
