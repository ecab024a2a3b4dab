list(APPEND MERVO_TEST_SOURCES
  commands/cmdtext_test.cpp
  commands/cmdrun_test.cpp
  commands/pfkeys_test.cpp
  commands/subst_test.cpp
  commands/shell_test.cpp
  commands/session_test.cpp
  commands/cmdwindow_test.cpp
  commands/builtin_test.cpp
  commands/names_run_test.cpp
  commands/shipped_keys_test.cpp
  commands/filedlg_test.cpp
)

# The program the quoting tests run through /bin/sh: it prints its arguments.
add_executable(print_argv support/print_argv.cpp)
set_target_properties(print_argv PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
mervo_warnings(print_argv)
