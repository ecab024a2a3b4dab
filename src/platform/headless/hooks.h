// Test hooks of the headless back end: a fake clock and wall-clock time, injected
// file-system answers and write faults. The real back end never sets any of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/seams.h"

// The fake monotonic clock: once enabled, dos_clock_ms returns it, and dos_sleep (and any
// timed wait of the platform) advances it instead of sleeping.
void headless_clock_enable(uint64_t start_ms);
void headless_clock_advance(uint64_t ms);
void headless_clock_disable();
bool headless_clock_enabled();
uint64_t headless_clock_now();
// Makes every read of the fake clock advance it by `ms` afterwards (0, the default: it moves
// only when advanced or slept on), so that work that reads the clock sees time pass.
void headless_clock_step(uint64_t ms);

// Whether a change of a directory after its status was read shows in its status: 1 yes, 0
// no (kept reads of directories are then never used), -1 (the default) as the platform
// decides from the file system.
void headless_dir_changes_show_set(int shows);
int headless_dir_changes_show();
// The threads that read the status of a search's entries: 1 the plain loop, more for that
// many (on any machine), 0 (the default) as many as the platform picks.
void headless_find_threads_set(int threads);
int headless_find_threads();

// Wall-clock time shown while the fake clock is enabled: this moment plus the fake time
// that passed since the clock was enabled. Default 2000-01-01 00:00:00 (a Saturday).
void headless_date_time_set(int year, int month, int day, int hour, int minute, int second);
// The fake local time now, as fields (weekday 0 = Sunday). Only meaningful when enabled.
void headless_date_time_now(int *year, int *month, int *day, int *hour, int *minute,
                            int *second, int *weekday);

// Injected file-system answers of one drive: every field that is set replaces what the
// host reports; `fs_type` is the raw host type ("ext4", "vfat", "msdos"), which DosQFSAttach
// reports the usual way; `label` set to "" means no label.
using HeadlessFsAnswer = SeamFsAnswer;
// `drive` is the letter ('C'). Replaces any earlier answer of that drive.
void headless_fs_inject(char drive, const HeadlessFsAnswer &answer);
void headless_fs_clear(char drive);
// The injected answer of a drive (0 = A), or null.
const HeadlessFsAnswer *headless_fs_answer(int drive);

// Write fault: writes of dos_copy and crt_write succeed for `after_bytes` more bytes in
// total, then write short and fail with `err` (ENOSPC, reported as disk full).
void headless_write_fault_set(uint64_t after_bytes, int err);
void headless_write_fault_clear();
// Bytes a write of `n` bytes may still write (n when no fault is set); sets *err when the
// fault has been reached.
uint64_t headless_write_allowance(uint64_t n, int *err);
void headless_write_account(uint64_t written);

// Operations that an errno fault can make fail.
using HeadlessOp = SeamOp;
// Makes the operation fail with `err` whenever the host path contains `path_part` (every
// path when it is empty). Several faults can be set at once.
void headless_errno_fault_set(HeadlessOp op, int err, const std::string &path_part = "");
void headless_errno_fault_clear();
// The errno the operation on `host_path` is to fail with, or 0.
int headless_errno_fault(HeadlessOp op, const std::string &host_path);
// How often the platform asked whether operation `op` fails, since the last reset.
uint64_t headless_errno_fault_asks(HeadlessOp op);

// Called just before each flush of a finished temporary file that is to replace
// `target_host`, so a test sees what is on the disk at that moment. The errno value it
// returns fails the flush; 0 lets the real flush go ahead. An empty hook removes it.
using HeadlessFsyncHook = std::function<int(int fd, const std::string &target_host)>;
void headless_fsync_hook_set(HeadlessFsyncHook hook);
// The flush hook's answer for `fd` (0 when none is set).
int headless_fsync_fault(int fd, const std::string &target_host);

// Makes the file at a host path read as untrusted, or forgets all such marks.
void trust_hook_deny(const std::string &host_path);
void trust_hook_reset();
// True when the file at `host_path` was marked untrusted.
bool headless_untrusted(const std::string &host_path);

// The answer at a wait point (platform/seams.h): the hook runs each time the program
// reaches `point`; its result ends a list wait when nonzero. An empty hook removes it.
using HeadlessWaitHook = std::function<int()>;
void headless_wait_hook_set(WaitPoint point, HeadlessWaitHook hook);
int headless_wait_point(WaitPoint point);
// Beeps go to the hook instead of the terminal's bell while one is set.
using HeadlessBeepHook = std::function<void(uint16_t frequency, uint16_t duration)>;
void headless_beep_hook_set(HeadlessBeepHook hook);
bool headless_beep(uint16_t frequency, uint16_t duration);
// Program starts in a session of their own go to the hook, whose result is the start's
// result, while one is set.
using HeadlessSessionHook = std::function<int(const SessionRequest &request)>;
void headless_session_hook_set(HeadlessSessionHook hook);
bool headless_start_session(const SessionRequest &request, int *rc);
// True: the start-up leaves the terminal alone and the program runs on the screen model.
void headless_keep_terminal(bool keep);
bool headless_keeps_terminal();

// Resets every hook to the real behaviour.
void headless_reset();

// Installs the headless back end as the platform's seams (platform/seams.h). Every hook that
// changes an answer does it; with nothing set the seams leave the host's answers.
void headless_install();
