# The panel artwork (tests/tools/ArtworkTest.cpp) runs tools/artwork and compares what it makes
# with the images committed in resources/.
if(VORN_BUILD_TOOLS)
    target_compile_definitions(vorn_tools_tests PRIVATE VORN_ARTWORK_TOOL="$<TARGET_FILE:vorn_artwork>")
    add_dependencies(vorn_tools_tests vorn_artwork)
endif()
