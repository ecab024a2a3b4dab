// Finding listed entries by name in tests.
#pragma once

#include <cstdint>
#include <string_view>

struct FileEntry;

// How a test's name is held against the listed names.
enum class NameMatch {
    EXACT,      // the shown name, byte for byte
    CASE_BLIND, // the shown name without regard to case
    HOST,       // the file's host name (in the FAT build the list shows 8.3 names)
};

// The index in `entry_list` of the first listed entry that matches `name`, 0 when none
// does. HOST passes over removed entries.
int32_t test_index_of(std::string_view name, NameMatch match = NameMatch::EXACT);
// The entry test_index_of finds, or null.
FileEntry *test_entry(std::string_view name, NameMatch match = NameMatch::EXACT);
