# The panel artwork (tests/tools/ArtworkTest.cpp) runs tools/artwork and compares what it makes
# with the images committed in resources/.
if(VORN_BUILD_TOOLS)
    target_compile_definitions(vorn_tools_tests PRIVATE VORN_ARTWORK_TOOL="$<TARGET_FILE:vorn_artwork>")
    add_dependencies(vorn_tools_tests vorn_artwork)
endif()

# The tests read the control places from the editor's layout table, as the program does.
target_link_libraries(vorn_tools_tests PRIVATE vorn_ui)

# The previews' tests draw them in the test program, beside the live widgets they must match.
target_sources(vorn_tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/artwork/PreviewComposer.cpp)
target_link_libraries(vorn_tools_tests PRIVATE vorn_product)
