// The configuration file MERVO.CNF: the user's colours and key assignments in a 620-byte
// little-endian image with a checksum. A missing or damaged file is replaced by one holding
// the defaults; a file of that name that is not recognisably one (another size, or a wrong
// checksum with an implausible stamp) is foreign and never replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Layout of the file.
constexpr size_t CNF_SIZE = 620;
constexpr size_t CNF_OFF_CHECKSUM = 0;
constexpr size_t CNF_OFF_MARKER = 4;
constexpr size_t CNF_OFF_STAMP = 6;
constexpr size_t CNF_OFF_COLORS = 14;
constexpr size_t CNF_OFF_KEYS = 100;
constexpr size_t CNF_COLOR_BYTES = 86; // 43 slots, a (monochrome, colour) pair each
constexpr size_t CNF_KEY_COUNT = 260;  // key codes -132 .. 127
constexpr int CNF_KEY_FIRST = -132;
static_assert(CNF_OFF_STAMP == CNF_OFF_MARKER + 2);
static_assert(CNF_OFF_COLORS == CNF_OFF_STAMP + 8);
static_assert(CNF_OFF_KEYS == CNF_OFF_COLORS + CNF_COLOR_BYTES);
static_assert(CNF_SIZE == CNF_OFF_KEYS + 2 * CNF_KEY_COUNT);

// The contents of the file apart from its checksum.
struct CnfData {
    uint16_t marker = 0xFFFF; // written as FFFFh at creation, kept unchanged
    uint8_t stamp[8] = {};    // weekday, year - 1980, month, day, hour, minute, second, 0
    uint8_t colors[CNF_COLOR_BYTES] = {};
    uint16_t keys[CNF_KEY_COUNT] = {}; // function number 1-27 of each key code, or 0
};

// The configuration file's state between load and save.
struct CnfState {
    // True until the first cnf_load has ended: its warnings go to the shell's screen and
    // wait for a key; those of later loads are shown on the message line.
    bool cnf_at_startup = true;
    // The header fields kept in memory between load and save.
    uint16_t cnf_marker = 0xFFFF;
    uint8_t cnf_stamp[8] = {};
};
extern CnfState cnf;

// Puts the configuration state back to before the first load (the binding is left alone).
void cnf_reset_state();

// Sum of the 616 bytes at offsets 4-619 of an image, each as an unsigned byte; 0 when the
// image is shorter than the file.
uint32_t cnf_checksum(const uint8_t *image, size_t size);

// Builds the 620-byte image of `data`, checksum included.
void cnf_encode(const CnfData &data, uint8_t image[CNF_SIZE]);

// Reads an image into `data`. False (and `data` unchanged) when it is shorter than the file
// or its checksum is wrong.
[[nodiscard]] bool cnf_decode(const uint8_t *image, size_t size, CnfData &data);

// Looks for `name` in the current directory, the PATH directories and the user's
// configuration directory, passing over files that are not trusted and foreign files.
// Returns the internal path of the first match, or "".
std::string cnf_find(const char *name);

// Loads colours and keys from MERVO.CNF; when none is usable (missing, untrusted or
// damaged) one is re-created with the colours in memory and the default keys: a damaged
// one in its place, else in the user's configuration directory.
void cnf_load();

// Writes MERVO.CNF (where it was found, else in the user's configuration directory, made
// when missing); with `reset_keys` the key map is first set to its defaults. The new image
// is written beside the file and renamed over it; a symbolic link is followed, and the
// file it ends on is replaced. Returns 0, or the C library's error number when the file
// cannot be written (the old file is then intact; ENOENT when there is no configuration
// directory to write a new one into or the link leads nowhere, EEXIST when a foreign file
// holds the name there).
[[nodiscard]] int cnf_save(int reset_keys);

// The program's colour table and key map as the file sees them. The screen and keyboard
// modules connect their own; until then the module keeps its own copy.
struct CnfBinding {
    void (*get_colors)(uint8_t out[CNF_COLOR_BYTES]);
    void (*set_colors)(const uint8_t in[CNF_COLOR_BYTES]); // also reloads the ColorTable
    void (*get_keys)(uint16_t out[CNF_KEY_COUNT]);
    void (*set_keys)(const uint16_t in[CNF_KEY_COUNT]); // numbers outside 1-27 unbind
    void (*reset_keys)();
    void (*warn)(const char *text); // an untrusted file was passed over
};
extern CnfBinding cnf_binding;

// Connects the binding to the real ColorTable and KeyMap.
void cnf_bind_program();
