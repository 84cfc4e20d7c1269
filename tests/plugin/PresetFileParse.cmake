# What the store writes, parsed with Python's own XML parser.
find_program(VORN_PYTHON3 python3 REQUIRED)
add_test(NAME PresetFile.IndependentParse
         COMMAND ${VORN_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/check_preset_files.py $<TARGET_FILE:vorn_plugin_tests>)
