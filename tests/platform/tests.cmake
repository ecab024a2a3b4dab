list(APPEND MERVO_TEST_SOURCES
  platform/cp437_test.cpp
  platform/dos_path_test.cpp
  platform/dos_find_test.cpp
  platform/dos_attr_test.cpp
  platform/dos_file_test.cpp
  platform/dos_system_test.cpp
  platform/dos_parse_fuzz_test.cpp
  platform/vio_buffer_test.cpp
  platform/vio_term_test.cpp
  platform/vio_lend_test.cpp
  platform/vio_term_erase_test.cpp
  platform/term_bytes_test.cpp
  platform/vio_model_test.cpp
  platform/kbd_decode_test.cpp
  platform/kbd_input_test.cpp
  platform/kbd_idle_test.cpp
)
