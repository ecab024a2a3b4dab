// The archive listing: turns the member directory of an ARC, ZIP, LZH or ZOO archive into
// the file list, one level at a time (deeper members folded into one directory entry per
// subdirectory), and walks the levels with Enter and Esc.
#pragma once

#include "filelist/entry.h"
#include "screen/listcode.h"

#include <cstdint>

// "ARC", "ZIP", "LZH", "ZOO" for kinds 1 to 4, then an empty text that ends the table.
extern const char *const ARCHIVE_KIND_NAMES[6];

// The full path of the listed archive; empty when none is listed.
extern char arc_file[256];
// The in-archive pattern of the listed level: "\*.*" at the top, "\DIR\*.*" one level down.
extern char arc_path[256];

// The message of the progress box while an archive directory is read.
inline constexpr const char *ARC_SCAN_MESSAGE = "Scanning Archive Directory . . .";

// Lists a level of the archive `path` of kind `kind` (1 ARC, 2 ZIP, 3 LZH, 4 ZOO).
// `request` "/exp=NAME" enters the subdirectory NAME of the listed level, "/exp=" goes up
// one level; anything else lists the top level. Returns 0, or a negative ErrorCode with the
// list left as it was: -8 cannot be opened, -1 no memory, -20 corrupted, -19 no member.
int arc_list(int kind, const char *path, const char *request);

// The member loop of arc_list for `pattern` (the level) of the archive `path`. Returns 0 or
// a negative ErrorCode (the list is then untouched).
int arc_scan(int kind, const char *pattern, const char *path);

// The kind the EXP command lists a file as: the first kind whose name equals the first
// three characters of the text behind the name's last '.', without regard to case; 0 when
// none does.
int arc_kind_of_name(const char *name);

// The internal commands ARC, ZIP, LZH, ZOO (kind 1 to 4) and EXP (kind 0: the kind is taken
// from the extension, else from the first bytes, or a ZIP end record behind a program) on
// the row of `entry`, with the command's text (`request`, passed to
// arc_list). Returns the row's result code: 0 listed, else a negative ErrorCode (-20 for
// EXP on a name of no archive kind, -19 when the row has no file).
int arc_command(int kind, FileEntry *entry, const char *request);

// Enter on a directory entry of an archive listing: lists that subdirectory. Returns the
// list-view code TOP (redraw from the top).
ListCode arc_enter_dir(const FileEntry *entry);

// Esc in an archive listing: below the top level lists the level above; at the top level
// re-reads the disk directory with the cursor on the archive. Returns TOP.
ListCode arc_leave_level();

// Connects Esc of the list view to arc_leave_level.
void arc_install_list_ops();
