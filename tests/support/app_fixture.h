// A fixture that starts the whole program on the headless back end: a temporary drive C:,
// a home directory with a profile of comments only, the program's global state reset, the
// in-memory screen, scripted input and the fake clock.
#pragma once

#include "support/temp_drive.h"

#include <string>
#include <vector>

// The idle hook's result once the script is used up: above 48, so the main loop ignores it.
constexpr int APP_SCRIPT_DONE = 99;

// The list view's idle hook: APP_SCRIPT_DONE once no scripted input is left.
int app_script_done();

class AppTest : public TempDriveTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Where the home directory (with mervo/MERVO.PRO) lives: C:\.home by default, or the
    // root of a drive D: of its own, so that C: holds only what a test puts there.
    virtual bool home_on_own_drive() const { return false; }

    // Runs the start-up sequence on `args` (the program name is put in front).
    int init(std::vector<std::string> args);

    std::string home;
};
