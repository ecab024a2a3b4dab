// The fixture of the file-operation tests: a temporary drive C: (more on request), the
// headless screen and scripted keys on the fake clock, and the module's switches, the
// settings and the list back at their start values.
#pragma once

#include "platform/headless/hooks.h"
#include "support/temp_drive.h"

#include <functional>

#include <string>
#include <vector>

class FopTest : public TempDriveTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Queues key codes, each arriving 10 ms after the one before (none is typed ahead).
    void keys(const std::vector<int> &codes);
    void type(const std::string &text);

    // Beeps since the test began.
    unsigned beeps() const;

    // The host names in a directory (relative to C:'s root), sorted; "." and ".." left out.
    std::vector<std::string> names(const std::string &rel = "") const;
    // True when a copy's temporary file was left in the directory.
    bool temporary_left(const std::string &rel = "") const;

    // Mounts a tmpfs of `bytes` on a new directory below C:'s root; false (with the
    // reason in `why`) where mounting is refused. Unmounted by TearDown.
    bool mount_tmpfs(const std::string &rel, size_t bytes, std::string *why);
    // Mounts a fresh vfat file system of `bytes` (an image on a loop device) likewise.
    bool mount_vfat(const std::string &rel, size_t bytes, std::string *why);

    // Copies "big.bin" to "out" once under each fault that stops a copy part way: the disk
    // full after 100,000 bytes (and Abort), a read error, Ctrl+Break, and `refused_op`
    // failing with EACCES in "out" (`refused_what` names that case). Each copy must give
    // the build's result for the fault; then `check` is called with the case's name. The
    // faults are cleared afterwards.
    void copy_under_each_fault(HeadlessOp refused_op, const char *refused_what,
                               const std::function<void(const char *what)> &check);

    // `n` bytes of the pattern i * mul + add, so that a copy cut or shifted shows.
    static std::string byte_pattern(size_t n, int mul, int add);

    // The screen as text, for failure messages.
    static std::string screen();

    uint64_t next_at = 0;
    std::vector<std::string> mounts;
};
