// The program's numbered error texts: its own codes 0 to -30 and the C library's error
// numbers 1 to 36.
#pragma once

#include <cstdint>

// The program's own result codes. A function that returns only these returns `ErrorCode`;
// one whose `int` also carries errno values or system codes returns the enumerators as
// numbers. The values are what users see in rows ("*rc=-7 Target WRITE Error"), so they never
// change.
enum ErrorCode : int16_t {
    ERR_NONE = 0,
    ERR_NO_MEMORY = -1,
    ERR_ILLEGAL_ARGUMENT = -2,
    ERR_SOURCE_OPEN = -3,
    ERR_TARGET_OPEN = -4,
    ERR_USER_INTERRUPT = -5,
    ERR_SOURCE_READ = -6,
    ERR_TARGET_WRITE = -7,
    ERR_SOURCE_NOT_FOUND = -8,
    ERR_UNDEFINED_FKEY = -9,
    ERR_FKEY_RANGE = -10,
    ERR_COMMAND_UNAVAILABLE = -11,
    ERR_COMMAND_TOO_LARGE = -12,
    ERR_NO_COMSPEC = -13,
    ERR_BAD_MEMORY_BLOCK = -14,
    ERR_TEMP_CREATE = -15,
    ERR_TEMP_WRITE = -16,
    ERR_NO_PATHS = -17,
    ERR_BAD_DRIVE = -18,
    ERR_BAD_ARCHIVE = -19,
    ERR_CORRUPT_ARCHIVE = -20,
    ERR_BAD_FORMAT = -21,
    ERR_SEPARATOR = -22,
    ERR_SORT_MODIFIER = -23,
    ERR_NOT_EXECUTABLE = -24,
    ERR_GET_ATTRIBUTE = -25,
    ERR_MAKE_DIR = -26,
    ERR_REMOVE_DIR = -27,
    ERR_CHANGE_DIR = -28,
    ERR_INVALID_COMMAND = -29,
    ERR_ENTRIES_LIMIT = -30,
};
// The lowest of the program's own codes.
constexpr int ERR_LAST = ERR_ENTRIES_LIMIT;

// The text of `code`: the program's own text for 0 to -30, the C library's for 1 to 36,
// null for any other code.
const char *err_text(int code);
