# The LV2 editor inside a third-party host: jalv's GTK front end embeds it on a private X server.
add_test(NAME Editor.JalvGtkShowsTheLv2EditorAtItsStoredSize
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/jalv_gtk_shows_editor.sh
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set_tests_properties(Editor.JalvGtkShowsTheLv2EditorAtItsStoredSize PROPERTIES TIMEOUT 300)

# The same host with a window manager: real clicks at the drawn places of MATCH, BYPASS and a
# selector's menu row reach the plug-in, and a host resize to another shape keeps the editor
# inside the window at its ratio. About 20 s on a quiet machine; every wait is bounded for a
# busy one (3 minutes at a load of 55 on 8 cores, with CPU hogs beside it).
add_test(NAME Editor.JalvGtkClicksLandWhereDrawnAndTheEditorFitsAHostResize
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/jalv_gtk_clicks_and_resize.sh
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set_tests_properties(Editor.JalvGtkClicksLandWhereDrawnAndTheEditorFitsAHostResize PROPERTIES TIMEOUT 600)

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
# of silence, by thread. The plug-in's own threads (JUCE's timer thread): 0.15 to 0.2 % of a core
# and 18 to 19 wake-ups a second at a load of 50 (the processor's resting timer, the parameter
# tree's and the window's; 66 and 0.35 % while silent blocks kept the panel's and the processor's
# timers ticking); they fail at 1 % or 50 wake-ups a second. GTK's main thread is the host's: its
# 92 to 94 wake-ups a second and 2.3 to 2.9 % are jalv's 30 Hz timers and GTK's main loop, whose
# frame clock asks for a new layout pass every frame while an X11 UI is embedded, though nobody
# asks for a resize or a redraw (with jalv's generic controls instead, 33 and 0.7 %); the
# editor's callbacks and paints that run there are under a twentieth of its samples. It fails at
# 8 % or 130 wake-ups a second, to catch an editor that repaints while nothing moves.
add_test(NAME Editor.JalvGtkIdleCpu
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/jalv_gtk_idle_cpu.sh
                 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vorn_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>" 20 1 50 8 130)
set_tests_properties(Editor.JalvGtkIdleCpu PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
