// The headless back end as the platform's seams: each answer comes from the hooks, the
// scripted input or the country hook, and is the host's wherever no test has set one.
#include "platform/headless/hooks.h"

#include "platform/dos.h"
#include "platform/headless/input.h"
#include "platform/headless/nls_hooks.h"

namespace {

// Passes each question the platform asks through PlatformSeams to the matching headless function.
// The class holds no data of its own; what it answers depends on the state behind those functions.
// The three time calls hang on the same switch, the fake clock, so that clock, sleep and date are
// faked together or not at all. Nothing takes effect until headless_install points platform_seams
// at the single object below.
class HeadlessSeams final : public PlatformSeams {
public:
    // On false, *ms is left unwritten, so the caller must test the result before using it.
    bool clock_now(uint64_t *ms) override
    {
        if (!headless_clock_enabled())
            return false;
        *ms = headless_clock_now();
        return true;
    }

    bool sleep(uint32_t ms) override
    {
        if (!headless_clock_enabled())
            return false;
        // The sleep is over as soon as the fake clock has moved by ms; no real time is spent
        // waiting.
        headless_clock_advance(ms);
        return true;
    }

    bool date_time(DosDateTime *now) override
    {
        if (!headless_clock_enabled())
            return false;
        // Seven fields are filled in through pointers; any other member of *now keeps what the
        // caller had in it.
        headless_date_time_now(&now->year, &now->month, &now->day, &now->hour, &now->minute,
                               &now->second, &now->weekday);
        return true;
    }

    const SeamFsAnswer *fs_answer(int drive) override { return headless_fs_answer(drive); }
    uint64_t write_allowance(uint64_t n, int *err) override
    {
        return headless_write_allowance(n, err);
    }
    void write_account(uint64_t written) override { headless_write_account(written); }
    int errno_fault(SeamOp op, const std::string &host_path) override
    {
        return headless_errno_fault(op, host_path);
    }
    int fsync_fault(int fd, const std::string &target_host) override
    {
        return headless_fsync_fault(fd, target_host);
    }
    int dir_changes_show() override { return headless_dir_changes_show(); }
    int find_threads() override { return headless_find_threads(); }
    bool untrusted(const std::string &host_path) override { return headless_untrusted(host_path); }
    bool country(const CountryInfo **info) override { return headless_nls_injected(info); }

    // This follows the script's own switch, not the installation: after headless_input_disable the
    // object stays installed but answers false here, and input_pump returns -1.
    bool input_active() override { return headless_input_enabled(); }
    int input_pump(int timeout_ms) override { return headless_input_pump(timeout_ms); }
    size_t input_pending() override { return headless_input_pending(); }
    int input_shift() override { return headless_shift(); }
    bool mouse_present() override { return headless_mouse_present(); }

    int wait_point(WaitPoint point) override { return headless_wait_point(point); }
    bool beep(uint16_t frequency, uint16_t duration) override
    {
        return headless_beep(frequency, duration);
    }
    bool start_session(const SessionRequest &request, int *rc) override
    {
        return headless_start_session(request, rc);
    }
    bool keeps_terminal() override { return headless_keeps_terminal(); }
};

// Static lifetime keeps the pointer stored in platform_seams valid after headless_install returns.
HeadlessSeams headless_seams;

} // namespace

// Repeated calls store the same pointer, so headless_input_enable can call this each time. It
// replaces whatever seams were set before and does not save them.
void headless_install() { platform_seams = &headless_seams; }
