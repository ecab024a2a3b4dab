# The terminal keyboard end to end: tmux sends real keys to a demo that prints their codes.
add_executable(keys_demo e2e/keys_demo.cpp)
target_link_libraries(keys_demo PRIVATE mervo_core_hpfs)
mervo_warnings(keys_demo)
add_test(NAME e2e.keys
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/keys.sh $<TARGET_FILE:keys_demo>)
set_tests_properties(e2e.keys PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
