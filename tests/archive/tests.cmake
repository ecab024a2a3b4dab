list(APPEND MERVO_TEST_SOURCES
  archive/archive_builder.cpp
  archive/listing_test.cpp
  archive/reader_test.cpp
)
