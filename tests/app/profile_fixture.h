// A drive fixture for the profile and configuration tests: a fresh C:, every setting and
// table at its default, PATH and the user's configuration directory pointed into the drive,
// and the profile's output captured instead of printed.
#pragma once

#include "support/temp_drive.h"

#include <string>
#include <vector>

// What the profile showed: start-up output, later warnings, keys waited for.
struct ProfileCapture {
    std::string console;
    std::vector<std::string> pauses;
    int keys_taken = 0;
};
extern ProfileCapture captured;

class ProfileTest : public TempDriveTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes C:\MERVO.PRO with `text` and reads it as the start-up profile with `args`.
    int read_startup(const std::string &text, const std::vector<std::string> &args = {});

    // Points PATH at directories under C:'s root (relative host paths).
    void set_path(const std::vector<std::string> &rel_dirs);

    std::string xdg_dir; // host path of $XDG_CONFIG_HOME

private:
    std::string saved_path, saved_home, saved_xdg, saved_xdg_dirs;
    bool had_path = false, had_home = false, had_xdg = false, had_xdg_dirs = false;
};
