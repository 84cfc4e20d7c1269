# The plug-in binaries export their formats' entry points only, and no GNU_UNIQUE symbol
# (cmake/VornExports.cmake).
add_test(NAME Hosts.BinariesExportOnlyTheirEntryPoints
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_exported_symbols.py ${CMAKE_NM}
                 $<TARGET_FILE:Vorn_VST3> GetPluginFactory,ModuleEntry,ModuleExit
                 $<TARGET_FILE:Vorn_LV2> lv2_descriptor,lv2ui_descriptor)
