list(APPEND MERVO_TEST_SOURCES
  archive/archive_builder.cpp
  archive/extract_test.cpp
  archive/fixture_test.cpp
  archive/header_limits_test.cpp
  archive/listing_test.cpp
  archive/reader_test.cpp
)
