# The LV2 editor inside a third-party host: jalv's GTK front end embeds it on a private X server.
add_test(NAME Editor.JalvGtkShowsTheLv2EditorAtItsStoredSize
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/jalv_gtk_shows_editor.sh
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set_tests_properties(Editor.JalvGtkShowsTheLv2EditorAtItsStoredSize PROPERTIES TIMEOUT 120)

# The same host with a window manager: real clicks at the drawn places of MATCH, BYPASS and a
# selector's menu row reach the plug-in, and a host resize to another shape keeps the editor
# inside the window at its ratio.
add_test(NAME Editor.JalvGtkClicksLandWhereDrawnAndTheEditorFitsAHostResize
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/jalv_gtk_clicks_and_resize.sh
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set_tests_properties(Editor.JalvGtkClicksLandWhereDrawnAndTheEditorFitsAHostResize PROPERTIES TIMEOUT 180)

# The CPU of the Standalone app with its editor open and idle over 30 s, reported against the
# 0.5 % target. It fails only at 5 %: CPU time grows on a machine loaded by other work (0.3 % at
# a load of 50 on 8 cores), and the check is there to catch a timer or repaint that runs away,
# not to fail a busy build machine. Wake-ups do not grow with the load: it also fails above 40 a
# second (about 25 idle; 110 while the editor's timers, its text fields' carets and JUCE's
# pointer poll ticked; 570 while JUCE's vblank timer ticked at 100 Hz with nothing to paint).
add_test(NAME Editor.StandaloneIdleCpu
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/standalone_idle_cpu.sh
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_Standalone,JUCE_PLUGIN_ARTEFACT_FILE>>" 30 5)
# Measured alone: other tests running beside it would load the caches and the scheduler.
set_tests_properties(Editor.StandaloneIdleCpu PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The LV2 editor shown and idle in jalv's GTK front end, with the dummy JACK server running blocks
# of silence: CPU and wake-ups of the editor's threads (GTK's main thread, which jalv also uses
# for its own 30 Hz updates, and the plug-in's JUCE timer thread) beside the whole host's:
# 3.5 to 4.5 % and 165 to 215 wake-ups a second at a load of 50 (jalv's main thread alone, with
# its generic controls instead of the editor, 1.4 % and 36). It fails at 8 % or 300 wake-ups a
# second, to catch a timer or repaint that runs away.
add_test(NAME Editor.JalvGtkIdleCpu
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/jalv_gtk_idle_cpu.sh
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>" 20 8 300)
set_tests_properties(Editor.JalvGtkIdleCpu PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
