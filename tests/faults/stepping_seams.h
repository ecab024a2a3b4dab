// Seams for the fault tests that step in at a point the code itself reaches (a read, a
// write, an open ...), rather than at a moment in time.
#pragma once

#include "platform/seams.h"

#include <cstdint>
#include <functional>
#include <string>

// Seams that pass everything on to the ones installed before, and call `on_check` at each
// errno-fault check (a read, a write, a rename ...): the point where a test changes the world or
// stops the process, at a moment fixed by the code's own steps rather than by time.
class SteppingSeams final : public PlatformSeams {
public:
    explicit SteppingSeams(PlatformSeams *next) : next_(next) {}

    std::function<void(SeamOp, const std::string &)> on_check;
    // Bytes the copies wrote so far.
    uint64_t written = 0;

    bool clock_now(uint64_t *ms) override { return next_ && next_->clock_now(ms); }
    bool sleep(uint32_t ms) override { return next_ && next_->sleep(ms); }
    bool date_time(DosDateTime *now) override { return next_ && next_->date_time(now); }
    const SeamFsAnswer *fs_answer(int d) override { return next_ ? next_->fs_answer(d) : nullptr; }
    uint64_t write_allowance(uint64_t n, int *err) override
    {
        return next_ ? next_->write_allowance(n, err) : n;
    }
    void write_account(uint64_t w) override
    {
        written += w;
        if (next_)
            next_->write_account(w);
    }
    int errno_fault(SeamOp op, const std::string &path) override
    {
        if (on_check)
            on_check(op, path);
        return next_ ? next_->errno_fault(op, path) : 0;
    }
    bool untrusted(const std::string &p) override { return next_ && next_->untrusted(p); }
    bool country(const CountryInfo **info) override { return next_ && next_->country(info); }
    bool input_active() override { return next_ && next_->input_active(); }
    int input_pump(int t) override { return next_ ? next_->input_pump(t) : -1; }
    size_t input_pending() override { return next_ ? next_->input_pending() : 0; }
    int input_shift() override { return next_ ? next_->input_shift() : -1; }
    bool mouse_present() override { return next_ && next_->mouse_present(); }

private:
    PlatformSeams *next_;
};
