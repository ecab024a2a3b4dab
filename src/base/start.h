// The start state of the program: start and listed directory, drives, country
// conventions, shell prompts, the directory history buffer and the start stamp. The
// start-up steps fill it; every subsystem reads it.
#pragma once

#include "base/disk.h"
#include "platform/dos.h"
#include "platform/nls.h"

#include <cstdint>
#include <string>

struct StartState {
    char start_dir[PATH_BUF];   // current directory at start, restored by app_exit(1)
    int16_t start_drive;        // 0-based
    int16_t cur_drive;          // 0-based drive of the listed directory
    char listed_dir[PATH_BUF];  // absolute directory shown in the list
    int16_t long_names;         // nonzero when the current drive keeps long names
    int64_t free_bytes;         // free space of the current drive, or DISK_FREE_UNKNOWN
    char *dir_history;          // '~'-separated earlier directories
    int16_t history_size;       // bytes of dir_history
    CountryInfo country;        // date and time conventions
    std::string comspec;
    std::string shell_prompt;   // "PROMPT=..." put into the environment for the shell
    std::string restore_prompt; // "PROMPT=..." put back afterwards
    int16_t whole_disk;         // option /A: every file of every directory, no directories
    int16_t spec_given;         // 1 once a file specification came from the command line
    // Weekday (0 = Sunday), year - 1980, month, day, hour, minute, second, 0.
    uint8_t start_stamp[8];
    // TREE_WANTED: load the directory tree at the next pass of the main loop; TREE_LOADED:
    // loaded (or not wanted until the next drive change); TREE_NOT_WANTED. Set to
    // TREE_WANTED by /A or *TREE.
    int16_t tree_flag;
};
extern StartState start_state;

// The values of start_state.tree_flag.
constexpr int16_t TREE_NOT_WANTED = 0;
constexpr int16_t TREE_WANTED = 1;
constexpr int16_t TREE_LOADED = -1;

// Fills an 8-byte stamp from the local time: weekday, year - 1980 (0 to 255), month, day,
// hour, minute, second, 0 (the start stamp and the configuration file's stamp).
void start_stamp_now(uint8_t stamp[8]);


// Puts the start state back to its initial values (for a fresh start in tests).
void start_state_clear();

// Puts the whole base layer back to its start: the settings and the start state.
void base_reset_state();
