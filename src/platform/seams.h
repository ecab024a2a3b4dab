// The seams of the platform layer: the few answers a test back end may give in place of the
// host (the clock and the date, file-system answers, write, errno and flush faults, untrusted
// files, country data, scripted keyboard and mouse input). No seams are installed by
// default, and the real back end then runs alone at the cost of one branch per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct CountryInfo;
struct DosDateTime;
struct SessionRequest;

// Moments at which a program waits for its user, where a test back end may act in the
// user's place: look at the screen, or end a wait that would otherwise last.
enum class WaitPoint {
    LIST_IDLE,    // the list waits for a key; a nonzero answer is the list code to act on
    DIALOG_INPUT, // a dialog is about to read a key
    PF_PAGE,      // a page of the function-key listing is shown
    CMD_WINDOW,   // the command window waits between two keys (the last: tables size by it)
};

// Operations that an errno fault can make fail.
enum class SeamOp {
    OPEN,     // opening a file (crt_open, the source and target of dos_copy)
    READ,
    WRITE,
    RENAME,   // dos_move, crt_rename, dos_copy's final rename
    REMOVE,   // dos_delete, crt_remove
    MKDIR,
    RMDIR,
    CHDIR,
    CHMOD,
    SETXATTR,
    GETXATTR, // reading a file's stored attribute in a directory search
    SETTIME,
    OPENDIR,  // directory reads of the search and of name resolution
    STATVFS,
};

// File-system answers of one drive: every field that is set replaces what the host
// reports; `fs_type` is the raw host type ("ext4", "vfat"); `label` set to "" means no label.
struct SeamFsAnswer {
    std::optional<uint64_t> total_units;
    std::optional<uint64_t> free_units;
    std::optional<uint32_t> sectors_per_unit;
    std::optional<uint16_t> bytes_per_sector;
    std::optional<std::string> fs_type;
    std::optional<std::string> label;
    bool not_ready = false;
};

// What a back end answers in place of the host. Every default leaves the host's answer.
class PlatformSeams {
public:
    virtual ~PlatformSeams() = default;

    // The monotonic clock: true with *ms set when it is replaced.
    virtual bool clock_now(uint64_t *) { return false; }
    // A sleep: true when the replaced clock was advanced instead of sleeping.
    virtual bool sleep(uint32_t) { return false; }
    // Local wall-clock time: true with *now set when it is replaced.
    virtual bool date_time(DosDateTime *) { return false; }

    // The answers of a drive (0 = A), or null.
    virtual const SeamFsAnswer *fs_answer(int) { return nullptr; }
    // Bytes a write of `n` bytes may still write; sets *err when none may.
    virtual uint64_t write_allowance(uint64_t n, int *) { return n; }
    // Counts bytes written against the allowance.
    virtual void write_account(uint64_t) {}
    // The errno the operation on `host_path` is to fail with, or 0.
    virtual int errno_fault(SeamOp, const std::string &) { return 0; }
    // The flush of a finished temporary file `fd` that is about to replace `target_host`:
    // an errno value fails the flush (the real one is then not made), 0 lets it go ahead.
    virtual int fsync_fault(int, const std::string &) { return 0; }
    // True when the file at `host_path` is to read as untrusted.
    virtual bool untrusted(const std::string &) { return false; }
    // Whether a change of a directory after its status was read shows in its status: 1 or
    // 0 in place of what the platform decides from the file system, -1 to leave that.
    virtual int dir_changes_show() { return -1; }
    // The threads that read the status of a directory's entries: 1 for the plain loop, more
    // for that many, 0 to leave it to the platform.
    virtual int find_threads() { return 0; }
    // Country data: true when it is replaced; *info is then the answer, or null for a
    // failure.
    virtual bool country(const CountryInfo **) { return false; }

    // Scripted input: true while the script is the keyboard and mouse.
    virtual bool input_active() { return false; }
    // Takes in the input due and waits at most `timeout_ms` for more; -1 when nothing can
    // ever come.
    virtual int input_pump(int) { return -1; }
    // Input not read yet.
    virtual size_t input_pending() { return 0; }
    // The fixed shift state to report, or -1 to follow the keys.
    virtual int input_shift() { return -1; }
    // Whether the scripted session has a mouse.
    virtual bool mouse_present() { return false; }

    // A wait for the user at `point`: 0 lets it go on as usual.
    virtual int wait_point(WaitPoint) { return 0; }
    // A beep: true when it was taken in place of the terminal's bell.
    virtual bool beep(uint16_t, uint16_t) { return false; }
    // A program start in a session of its own: true with *rc set when it was taken in place
    // of the host's start.
    virtual bool start_session(const SessionRequest &, int *) { return false; }
    // True when the program is to run on the screen model alone, never taking the terminal.
    virtual bool keeps_terminal() { return false; }
};

// The installed seams, or null (the default).
extern PlatformSeams *platform_seams;

// The calls the back end makes: each is the host's answer when no seams are installed.
inline bool seam_clock_now(uint64_t *ms) { return platform_seams && platform_seams->clock_now(ms); }
inline bool seam_sleep(uint32_t ms) { return platform_seams && platform_seams->sleep(ms); }
inline bool seam_date_time(DosDateTime *now)
{
    return platform_seams && platform_seams->date_time(now);
}
inline const SeamFsAnswer *seam_fs_answer(int drive)
{
    return platform_seams ? platform_seams->fs_answer(drive) : nullptr;
}
inline uint64_t seam_write_allowance(uint64_t n, int *err)
{
    return platform_seams ? platform_seams->write_allowance(n, err) : n;
}
inline void seam_write_account(uint64_t written)
{
    if (platform_seams)
        platform_seams->write_account(written);
}
inline int seam_errno_fault(SeamOp op, const std::string &host_path)
{
    return platform_seams ? platform_seams->errno_fault(op, host_path) : 0;
}
// The errno the flush of `fd` before it replaces `target_host` is to fail with, or 0.
inline int seam_fsync_fault(int fd, const std::string &target_host)
{
    return platform_seams ? platform_seams->fsync_fault(fd, target_host) : 0;
}
inline bool seam_untrusted(const std::string &host_path)
{
    return platform_seams && platform_seams->untrusted(host_path);
}
inline int seam_dir_changes_show() { return platform_seams ? platform_seams->dir_changes_show() : -1; }
inline int seam_find_threads() { return platform_seams ? platform_seams->find_threads() : 0; }
inline bool seam_country(const CountryInfo **info)
{
    return platform_seams && platform_seams->country(info);
}
inline bool seam_input_active() { return platform_seams && platform_seams->input_active(); }
inline int seam_input_pump(int timeout_ms)
{
    return platform_seams ? platform_seams->input_pump(timeout_ms) : -1;
}
inline size_t seam_input_pending() { return platform_seams ? platform_seams->input_pending() : 0; }
inline int seam_input_shift() { return platform_seams ? platform_seams->input_shift() : -1; }
inline bool seam_mouse_present() { return platform_seams && platform_seams->mouse_present(); }
inline int seam_wait_point(WaitPoint point)
{
    return platform_seams ? platform_seams->wait_point(point) : 0;
}
inline bool seam_beep(uint16_t frequency, uint16_t duration)
{
    return platform_seams && platform_seams->beep(frequency, duration);
}
inline bool seam_start_session(const SessionRequest &request, int *rc)
{
    return platform_seams && platform_seams->start_session(request, rc);
}
inline bool seam_keeps_terminal() { return platform_seams && platform_seams->keeps_terminal(); }
