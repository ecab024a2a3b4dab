# Tagged files copied through the Files menu into a subdirectory, in tmux, in both builds.
add_test(NAME e2e.fileops
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/fileops.sh $<TARGET_FILE:mervo-hpfs>)
set_tests_properties(e2e.fileops PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
add_test(NAME e2e.fileops.fat
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/fileops.sh $<TARGET_FILE:mervo>)
set_tests_properties(e2e.fileops.fat PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
