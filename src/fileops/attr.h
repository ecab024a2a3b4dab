// File attributes and dates: the attribute change texts ("+r-h") applied to a file or to
// every plain file below a directory, the last-write date and time set to now or to a
// typed date or time, and the attribute dialog that builds an attribute command line.
#pragma once

#include "base/errtext.h"
#include "filelist/entry.h"

#include <cstdint>

// ---- Attribute byte ----

// The bits a change text can name: r 0x01, h 0x02, s 0x04, a 0x20.
constexpr uint8_t ATTR_CHANGEABLE = 0x01 | 0x02 | 0x04 | 0x20;

// Applies a change text to `attr`: pairs of a sign and a letter (a, h, r or s in either
// case); '+' sets the letter's bit, '-' clears it, another sign leaves it. An empty text
// changes nothing. Returns 0, or -21 (and `attr` unchanged) for a bad letter or a text of
// odd length.
[[nodiscard]] int16_t attr_change(const char *text, uint8_t *attr);

// What file_get_attr returns for a path whose attributes cannot be read.
constexpr int ATTR_UNREADABLE = -1;

// The attribute byte of a path, or ATTR_UNREADABLE when it cannot be read.
[[nodiscard]] int file_get_attr(const char *path);
// Writes the attribute byte of a path. Returns 0 or the OS/2 code of the failure (282 when
// the hidden, system and archive bits cannot be kept; the read-only bit is written then).
[[nodiscard]] uint16_t file_set_attr(uint8_t attr, const char *path);

// Applies a change text to a file, or below a directory to every plain file (the
// directory's own attribute never changes; left alone when ALLATTR is DISABLE). Returns
// the attribute byte of the path afterwards, -25 when it cannot be read, -21 for a bad
// text. When writing failed, `*failure` (if given) receives the C library's error number
// of the first failure, else 0.
[[nodiscard]] int16_t attr_apply(const char *path, const char *text, int *failure = nullptr);

// Applies a change text to every plain file below `dir` (a path ending in '\'), the
// subdirectories' files included; hidden and system entries are not found, so linked
// directories are passed by. Stops at Ctrl+Break. Returns 0, -5 after Ctrl+Break, or the
// C library's error number of the first file whose attribute could not be written (the
// walk goes on after it).
[[nodiscard]] int attr_walk(const char *dir, const char *text);

// ---- Dates ----

// Year - 1980, month 1-12, day 1-31, hour, minute, second.
struct DateRecord {
    uint8_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

// The packed date and time words of a record (years beyond what the word holds are cut
// to its last year); the inverse; the current local date and time.
void date_pack(const DateRecord &rec, uint16_t *date, uint16_t *time);
void date_unpack(uint16_t date, uint16_t time, DateRecord *rec);
void date_now(DateRecord *rec);

// The record a UD command text asks for: "/UD" for now, "/UD=" and a date (month, day and
// two-digit year 80-98, any one character between the numbers) when the value holds the
// country's date separator, else a time (hour 1-24, minute and second 0-60) when it holds
// the country's time separator; the other half comes from `date` and `time`. Returns 0,
// -22 for a value with neither separator, -21 for a number missing or out of range.
[[nodiscard]] int16_t date_parse(const char *text, uint16_t date, uint16_t time, DateRecord *rec);

// Sets the last-write date and time of an open file (creation and access stay). Returns 0
// or the OS/2 code of the failure.
[[nodiscard]] uint16_t file_set_write_time(int file, uint16_t date, uint16_t time);

// Sets the file's last-write date and time as the UD command text asks. Returns 0, a
// negated ErrorCode, or the C library's error number when the date could not be changed
// (a read-only file, one the user does not own, a file system that refuses it). The entry
// is left as it was; the caller reads it again.
[[nodiscard]] int date_stamp(const char *text, const FileEntry *entry);

// ---- The commands, one entry each ----

// The command A (`command` is the whole "/A..." text): the change applied to the entry's
// file, the entry read again and its row redrawn. Returns 0, a negated ErrorCode, or the
// C library's error number of a failed write. Nothing is done in an archive listing.
[[nodiscard]] int attr_command(int32_t index, FileEntry *entry, const char *command);
// The command UD: directories are skipped. Results as attr_command's.
[[nodiscard]] int date_command(int32_t index, FileEntry *entry, const char *command);

// ---- The dialog ----

// The attribute dialog for the current entry. Returns the menu result of ListCode::RUN
// when " Change Attributes  " was
// chosen (the cursor row's command field holds the "/a..." command line, it is the
// command to run and the entry is tagged: the list runs it on every tagged entry), else 0
// (refused in an archive listing, Esc, " Quit  ").
[[nodiscard]] int16_t attr_dialog();

// The command line of an attribute byte, for the dialog and its tests: "/a" with +r/-r, +h/-h, +s/-s, +a/-a in this order.
void attr_command_line(uint8_t attr, char out[16]);

// Installs the dialog as the Files menu's item and as the key function Attributes Menu.
void attr_install();
