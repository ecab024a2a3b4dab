// START: a program run in a session of its own, with the options of the command, the
// program searched as a program is searched, and the request handed to the platform.
#pragma once

#include "filelist/entry.h"
#include "platform/session.h"

#include <cstdint>
#include <string>
#include <vector>

// Most words START takes from its command (the row's file name comes on top).
constexpr int SESSION_MAX_WORDS = 24;
// Longest title kept.
constexpr size_t SESSION_TITLE_MAX = 31;

// Builds the request from the words of a START command (the command word first, the
// row's file name last) without starting anything. Returns 0, ERR_ILLEGAL_ARGUMENT for
// fewer than two words, ERR_BAD_FORMAT for an unknown option, ERR_SOURCE_NOT_FOUND when no
// program word is left or the program is not found.
[[nodiscard]] int session_request(int count, const std::vector<std::string> &words,
                                  SessionRequest &out);

// Builds the request and starts it. Returns 0, a negative ErrorCode, or the launcher's
// C library error number; never waits for the program.
[[nodiscard]] int session_start(int count, const std::vector<std::string> &words);

// The START command on the row's entry: the row's file must be a .COM, .EXE or .CMD file
// (else ERR_NOT_EXECUTABLE); the piece's first 24 words and the file name go to
// session_start. Returns as session_start.
[[nodiscard]] int session_command(const std::string &piece, const FileEntry *entry);
