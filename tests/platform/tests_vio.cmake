list(APPEND MERVO_TEST_SOURCES
  platform/vio_buffer_test.cpp
  platform/vio_term_test.cpp
  platform/term_bytes_test.cpp
  platform/vio_model_test.cpp
)
