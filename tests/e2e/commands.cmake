# The real program in tmux: three rows of commands run with one Enter.
add_test(NAME e2e.commands
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/commands.sh $<TARGET_FILE:mervo-hpfs>)
set_tests_properties(e2e.commands PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
