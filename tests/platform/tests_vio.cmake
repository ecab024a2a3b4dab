list(APPEND MERVO_TEST_SOURCES
  platform/vio_buffer_test.cpp
  platform/vio_term_test.cpp
  platform/vio_term_erase_test.cpp
  platform/vio_model_test.cpp
)
