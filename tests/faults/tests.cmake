# The reliability suite: real conditions (odd names, vanishing and replaced entries, refused
# access, a terminal that goes away, sustained random input) against the real code.
list(APPEND MERVO_TEST_SOURCES
  faults/real_program.cpp
  faults/names_test.cpp
  faults/listing_test.cpp
  faults/paths_test.cpp
  faults/hangup_test.cpp
  faults/random_input_test.cpp
  faults/copy_faults_test.cpp
  faults/tagged_copy_test.cpp
)
