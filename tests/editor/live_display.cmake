# A developer runs the test programs on a desktop, where DISPLAY names a live X server. The
# editor's checks without any X server must still run without one, alone and beside other tests
# (with more than one test the program starts a server of its own first). xvfb-run stands in
# for the desktop.
foreach(case IN ITEMS
        "WithoutDisplaysAlone|EditorGeometry.WithoutDisplaysTheEditorIsNeverEmpty"
        "StoredWidthAlone|EditorGeometry.OpensAtTheStoredWidthElseTheDefaultsElse1000"
        "GeometryTogether|EditorGeometry.*")
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 filter)
    add_test(NAME Editor.UnderADesktopsDisplay.${name}
             COMMAND xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp"
                     $<TARGET_FILE:vorn_editor_tests> --gtest_filter=${filter})
    set_tests_properties(Editor.UnderADesktopsDisplay.${name} PROPERTIES TIMEOUT 180)
endforeach()
