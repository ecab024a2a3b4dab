// Path helpers on internal paths (drive letter, colon, backslashes): joining, cutting,
// bounded copies, comparison without regard to case and the current directory of a drive.
#pragma once

#include <cstddef>
#include <string>

// Joins a directory and a name into `out` (PATH_BUF bytes). Returns 0, or 1 when the
// result would not fit; `out` is then empty, so that no shortened path is ever used.
[[nodiscard]] int path_join(const char *dir, const char *name, char *out);

// Joins a directory and a name pattern into a search specification in `out` (SPEC_BUF
// bytes): the pattern may take it past the path limit, the directory may not. Returns 0,
// or 1 with `out` empty.
[[nodiscard]] int path_join_spec(const char *dir, const char *pattern, char *out);

// The directory of a path: cut at the last backslash (removed), else the last slash,
// else just after the last colon. `out` holds PATH_BUF bytes.
void dir_of(const char *path, char *out);

// The part after the last backslash, else slash, else colon; else the whole text.
const char *name_of(const char *path);

// A path shown in at most `width` columns (at least 4): unchanged when it fits, else cut at
// its start behind "..." so that its last components stay visible ("...\deep\dir"),
// whole components where the width allows.
std::string path_cut_start(const std::string &path, size_t width);

// Copies at most n - 1 characters and always terminates `target`; a null source gives
// an empty target.
void copy_bounded(size_t n, const char *source, char *target);


// The current directory of a drive (1 = A, 0 = current) as "X:\path" in `out` (PATH_BUF
// bytes). Returns 0 or the OS/2 error of the query.
unsigned path_cur_dir(int drive, char *out);
