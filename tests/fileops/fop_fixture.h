// The fixture of the file-operation tests: a temporary drive C: (more on request), the
// headless screen and scripted keys on the fake clock, and the module's switches, the
// settings and the list back at their start values.
#pragma once

#include "support/temp_drive.h"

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

    // The screen as text, for failure messages.
    static std::string screen();

    uint64_t next_at = 0;
    std::vector<std::string> mounts;
};
