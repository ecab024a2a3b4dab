# libFuzzer targets of the parsers of outside input, built with clang when MERVO_FUZZ is on
# (the whole build then carries the fuzzer's coverage and the sanitizers); ./scripts/fuzz
# builds and runs them. Paths are relative to the top directory.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "MERVO_FUZZ needs clang (CXX=clang++)")
endif()
set(MERVO_FUZZ_TARGETS
  "profile:tests/fuzz/profile_fuzz.cpp"
  "config:tests/fuzz/config_fuzz.cpp"
  "kbd_decode:tests/fuzz/kbd_decode_fuzz.cpp"
  "mount:tests/fuzz/mount_fuzz.cpp"
  "drives:tests/fuzz/drives_fuzz.cpp"
  "treelog:tests/fuzz/treelog_fuzz.cpp"
  "archive_arc:tests/fuzz/archive_arc_fuzz.cpp"
  "archive_zip:tests/fuzz/archive_zip_fuzz.cpp"
  "archive_lzh:tests/fuzz/archive_lzh_fuzz.cpp"
  "archive_zoo:tests/fuzz/archive_zoo_fuzz.cpp"
)
foreach(entry ${MERVO_FUZZ_TARGETS})
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 source)
  add_executable(fuzz_${name} ${source})
  target_compile_definitions(fuzz_${name} PRIVATE MERVO_LIBFUZZER=1)
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(fuzz_${name} PRIVATE mervo_core_hpfs)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  mervo_warnings(fuzz_${name})
endforeach()
