# The layer check itself, on planted source trees.
add_test(NAME scripts.check_layers
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_layers.sh ${CMAKE_SOURCE_DIR}/scripts/check-layers)
set_tests_properties(scripts.check_layers PROPERTIES TIMEOUT 60)
