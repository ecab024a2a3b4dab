# The terminal back end end to end: a small program draws a pop-up with a shadow in tmux.
add_executable(screen_demo e2e/screen_demo.cpp)
target_link_libraries(screen_demo PRIVATE mervo_core_hpfs)
mervo_warnings(screen_demo)
add_test(NAME e2e.screen_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/screen_window.sh $<TARGET_FILE:screen_demo>)
set_tests_properties(e2e.screen_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
