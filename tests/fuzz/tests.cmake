list(APPEND MERVO_TEST_SOURCES
  fuzz/config_fuzz.cpp
  fuzz/profile_fuzz.cpp
)

# The key decoder's fuzz target, run briefly without libFuzzer under the sanitizers.
add_executable(kbd_decode_fuzz_driver fuzz/kbd_decode_fuzz.cpp fuzz/kbd_decode_fuzz_driver.cpp)
target_link_libraries(kbd_decode_fuzz_driver PRIVATE mervo_core_hpfs)
mervo_warnings(kbd_decode_fuzz_driver)
add_test(NAME fuzz.kbd_decode COMMAND kbd_decode_fuzz_driver)
