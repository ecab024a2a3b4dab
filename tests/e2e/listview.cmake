# The real program in tmux: start, leave the logo, move, enter and leave a directory,
# resize the window, exit through the main menu.
add_test(NAME e2e.listview
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/listview.sh $<TARGET_FILE:mervo-hpfs>)
set_tests_properties(e2e.listview PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The same run with the FAT build, whose names are 8.3 names split into name and extension.
add_test(NAME e2e.listview.fat
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/listview.sh $<TARGET_FILE:mervo>)
set_tests_properties(e2e.listview.fat PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
