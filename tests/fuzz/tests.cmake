list(APPEND MERVO_TEST_SOURCES
  fuzz/config_fuzz.cpp
  fuzz/profile_fuzz.cpp
)

# The key decoder's fuzz target, run briefly without libFuzzer under the sanitizers.
add_executable(kbd_decode_fuzz_driver fuzz/kbd_decode_fuzz.cpp fuzz/kbd_decode_fuzz_driver.cpp)
target_link_libraries(kbd_decode_fuzz_driver PRIVATE mervo_core_hpfs)
mervo_warnings(kbd_decode_fuzz_driver)
add_test(NAME fuzz.kbd_decode COMMAND kbd_decode_fuzz_driver)

# The archive readers' fuzz target, run without libFuzzer under the sanitizers: valid
# archives of each kind cut, bit-flipped and overwritten, and random inputs. The timeout
# turns a reader that loops into a failure.
# The per-reader libFuzzer targets compile to nothing here; they are built so that they
# stay in step with the readers.
add_executable(archive_fuzz_driver fuzz/archive_fuzz_driver.cpp archive/archive_builder.cpp
  fuzz/archive_arc_fuzz.cpp fuzz/archive_zip_fuzz.cpp fuzz/archive_lzh_fuzz.cpp
  fuzz/archive_zoo_fuzz.cpp)
target_link_libraries(archive_fuzz_driver PRIVATE mervo_core_hpfs)
target_include_directories(archive_fuzz_driver PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
mervo_warnings(archive_fuzz_driver)
add_test(NAME fuzz.archive COMMAND archive_fuzz_driver)
set_tests_properties(fuzz.archive PROPERTIES TIMEOUT 300)
