// State of the headless test hooks: the fake clock, the fake wall-clock time, injected
// file-system answers and the write and errno faults.
#include "platform/headless/hooks.h"

#include "platform/headless/nls_hooks.h"
#include "platform/trust.h"
#include <atomic>
#include <set>
#include <utility>
#include <vector>

// One injected failure; host paths are matched by substring, so an empty path_part fits every
// path.
struct HeadlessFault {
    HeadlessOp op;
    int err;
    std::string path_part;
};

static struct {
    bool clock_on = false;
    uint64_t clock_ms = 0;
    uint64_t clock_start = 0;
    uint64_t clock_step = 0;  // added after each read of the clock
    int64_t base_seconds = 0; // the wall-clock moment as seconds since 2000-01-01
    // Indexed 0 = A to 25 = Z; an empty slot means no answer is injected for that drive.
    std::optional<HeadlessFsAnswer> fs[26];
    bool write_fault = false;
    // Bytes still allowed through; this and write_err count only while write_fault is set.
    uint64_t write_left = 0;
    int write_err = 0;
    std::vector<HeadlessFault> faults;
    std::set<std::string> untrusted;
    HeadlessFsyncHook fsync_hook;
    int dir_changes_show = -1;
    int find_threads = 0;
} hooks;

void headless_dir_changes_show_set(int shows)
{
    headless_install();
    hooks.dir_changes_show = shows;
}
int headless_dir_changes_show() { return hooks.dir_changes_show; }

void headless_find_threads_set(int threads)
{
    headless_install();
    hooks.find_threads = threads;
}
int headless_find_threads() { return hooks.find_threads; }

// Clears the step too, so headless_clock_step has to follow this call, not come before it.
void headless_clock_enable(uint64_t start_ms)
{
    headless_install();
    hooks.clock_on = true;
    hooks.clock_ms = start_ms;
    hooks.clock_start = start_ms;
    hooks.clock_step = 0;
}

void headless_clock_advance(uint64_t ms) { hooks.clock_ms += ms; }
void headless_clock_disable() { hooks.clock_on = false; }
bool headless_clock_enabled() { return hooks.clock_on; }
uint64_t headless_clock_now()
{
    // The step is added after the value is taken: started at 100 with a step of 5, successive
    // reads give 100, 105, 110.
    uint64_t now = hooks.clock_ms;
    hooks.clock_ms += hooks.clock_step;
    return now;
}
void headless_clock_step(uint64_t ms) { hooks.clock_step = ms; }

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
static int64_t days_from_civil(int64_t y, int m, int d)
{
    // The year is counted from March, so the leap day falls at its end and January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero; the -399 makes it round down for negative years, which keeps
    // yoe within 0 to 399.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    // March to July is 153 days, a pattern that repeats every five months, hence 153/5. For
    // 2000-01-01, y is 1999, era 4, yoe 399, doy 306 and doe 146037, which gives day 10957.
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, with the same March-based years in eras of 400 years or 146097
// days.
static void civil_from_days(int64_t z, int *y, int *m, int *d)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far before dividing by 365. For doe 1460, the 29 February
    // closing the fourth year, 1459 / 365 gives 3, where a plain 1460 / 365 would already give 4.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month 0 is March, so 10 and 11 are January and February, and the year goes up by one for
    // them below.
    int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

static const int64_t EPOCH_2000 = days_from_civil(2000, 1, 1);

void headless_date_time_set(int year, int month, int day, int hour, int minute, int second)
{
    headless_install();
    hooks.base_seconds = (days_from_civil(year, month, day) - EPOCH_2000) * 86400 +
                         hour * 3600 + minute * 60 + second;
    // Time is counted from this call on, so fake time that passed earlier does not shift the
    // moment just set.
    hooks.clock_start = hooks.clock_ms;
}

void headless_date_time_now(int *year, int *month, int *day, int *hour, int *minute,
                            int *second, int *weekday)
{
    int64_t secs = hooks.base_seconds +
                   static_cast<int64_t>((hooks.clock_ms - hooks.clock_start) / 1000);
    int64_t days = secs / 86400;
    int64_t rest = secs % 86400;
    // A moment before 2000 gives a negative remainder: -1 second becomes rest 86399 on day -1,
    // that is 1999-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        days--;
    }
    // Back to days since 1970, which both civil_from_days and the weekday need. Day 10957 leaves 2
    // after division by 7, and (2 + 11) % 7 is 6, a Saturday; the 11 also keeps the sum positive
    // for days before 1970.
    days += EPOCH_2000;
    civil_from_days(days, year, month, day);
    *hour = static_cast<int>(rest / 3600);
    *minute = static_cast<int>(rest / 60 % 60);
    *second = static_cast<int>(rest % 60);
    // 1970-01-01 was a Thursday.
    *weekday = static_cast<int>(((days % 7) + 11) % 7);
}

// Takes either case; -1 for any other character, which inject and clear then ignore.
static int drive_index(char drive)
{
    if (drive >= 'a' && drive <= 'z')
        return drive - 'a';
    if (drive >= 'A' && drive <= 'Z')
        return drive - 'A';
    return -1;
}

void headless_fs_inject(char drive, const HeadlessFsAnswer &answer)
{
    headless_install();
    int i = drive_index(drive);
    if (i >= 0)
        hooks.fs[i] = answer;
}

void headless_fs_clear(char drive)
{
    int i = drive_index(drive);
    if (i >= 0)
        hooks.fs[i].reset();
}

const HeadlessFsAnswer *headless_fs_answer(int drive)
{
    if (drive < 0 || drive >= 26 || !hooks.fs[drive])
        return nullptr;
    // Points into the hook state, so the pointer must not be used after the drive's answer is
    // cleared or reset.
    return &*hooks.fs[drive];
}

void headless_write_fault_set(uint64_t after_bytes, int err)
{
    headless_install();
    hooks.write_fault = true;
    hooks.write_left = after_bytes;
    hooks.write_err = err;
}

void headless_write_fault_clear() { hooks.write_fault = false; }

// With 10 bytes left, a write of 4 passes whole; once those are accounted, a write of 8 is cut to
// 6 with *err untouched, and the next one gets 0 and the error. The allowance itself takes nothing
// off: headless_write_account must follow with what was really written.
uint64_t headless_write_allowance(uint64_t n, int *err)
{
    if (!hooks.write_fault || n <= hooks.write_left)
        return n;
    if (hooks.write_left == 0)
        *err = hooks.write_err;
    return hooks.write_left;
}

void headless_write_account(uint64_t written)
{
    // Stops at zero, since the unsigned count would otherwise wrap to a huge allowance.
    if (hooks.write_fault)
        hooks.write_left -= written < hooks.write_left ? written : hooks.write_left;
}

void headless_errno_fault_set(HeadlessOp op, int err, const std::string &path_part)
{
    headless_install();
    hooks.faults.push_back({op, err, path_part});
}

void headless_errno_fault_clear() { hooks.faults.clear(); }

// Asks of each operation, counted from any thread (a search reads statuses in several).
static std::atomic<uint64_t> fault_asks[static_cast<size_t>(HeadlessOp::STATVFS) + 1];

uint64_t headless_errno_fault_asks(HeadlessOp op)
{
    return fault_asks[static_cast<size_t>(op)].load();
}

int headless_errno_fault(HeadlessOp op, const std::string &host_path)
{
    // Counted even when no fault is set. Only this counter is atomic; the fault list is read
    // without a lock, so it must not change while other threads ask. The first matching fault in
    // the order set wins.
    fault_asks[static_cast<size_t>(op)].fetch_add(1);
    for (const auto &f : hooks.faults)
        if (f.op == op && host_path.find(f.path_part) != std::string::npos)
            return f.err;
    return 0;
}

void headless_fsync_hook_set(HeadlessFsyncHook hook)
{
    headless_install();
    hooks.fsync_hook = std::move(hook);
}

int headless_fsync_fault(int fd, const std::string &target_host)
{
    return hooks.fsync_hook ? hooks.fsync_hook(fd, target_host) : 0;
}

void trust_hook_deny(const std::string &host_path)
{
    headless_install();
    hooks.untrusted.insert(host_path);
}

void trust_hook_reset() { hooks.untrusted.clear(); }

// Compares the whole path exactly, unlike the substring match of the errno faults.
bool headless_untrusted(const std::string &host_path) { return hooks.untrusted.count(host_path) != 0; }

namespace {

struct WaitHooks {
    // Sized by CMD_WINDOW, so no wait point may have a higher value than that one.
    HeadlessWaitHook wait[static_cast<size_t>(WaitPoint::CMD_WINDOW) + 1]; // by WaitPoint
    HeadlessBeepHook beep;
    HeadlessSessionHook session;
    bool keep_terminal = false;
};
WaitHooks wait_hooks;

} // namespace

void headless_wait_hook_set(WaitPoint point, HeadlessWaitHook hook)
{
    headless_install();
    wait_hooks.wait[static_cast<size_t>(point)] = std::move(hook);
}

int headless_wait_point(WaitPoint point)
{
    const HeadlessWaitHook &hook = wait_hooks.wait[static_cast<size_t>(point)];
    return hook ? hook() : 0;
}

void headless_beep_hook_set(HeadlessBeepHook hook)
{
    headless_install();
    wait_hooks.beep = std::move(hook);
}

bool headless_beep(uint16_t frequency, uint16_t duration)
{
    if (!wait_hooks.beep)
        return false;
    wait_hooks.beep(frequency, duration);
    return true;
}

void headless_session_hook_set(HeadlessSessionHook hook)
{
    headless_install();
    wait_hooks.session = std::move(hook);
}

// False means no hook is set and *rc is left untouched.
bool headless_start_session(const SessionRequest &request, int *rc)
{
    if (!wait_hooks.session)
        return false;
    *rc = wait_hooks.session(request);
    return true;
}

void headless_keep_terminal(bool keep)
{
    headless_install();
    wait_hooks.keep_terminal = keep;
}
bool headless_keeps_terminal() { return wait_hooks.keep_terminal; }

void headless_reset()
{
    // A fresh object resets every member here, while a member added to `hooks` needs its own line
    // below.
    wait_hooks = WaitHooks{};
    hooks.clock_on = false;
    hooks.clock_ms = 0;
    hooks.clock_start = 0;
    hooks.clock_step = 0;
    hooks.base_seconds = 0;
    for (auto &f : hooks.fs)
        f.reset();
    hooks.write_fault = false;
    hooks.faults.clear();
    hooks.fsync_hook = nullptr;
    // Not 0, which would be a definite "no" instead of leaving the choice to the platform.
    hooks.dir_changes_show = -1;
    for (auto &n : fault_asks)
        n.store(0);
    hooks.find_threads = 0;
    trust_hook_reset();
    headless_nls_clear();
    // A test reads only the shipped files it puts in place itself, never the build's own.
    static const std::vector<std::string> no_data_dirs;
    // The list is static, so the pointer stays valid after this function returns.
    dos_set_data_dirs(&no_data_dirs);
}
