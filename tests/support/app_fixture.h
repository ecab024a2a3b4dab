// A fixture that starts the whole program on the headless back end: a temporary drive C:,
// a home directory with a profile of comments only, the program's global state reset, the
// in-memory screen, scripted input and the fake clock.
#pragma once

#include "screen/listcode.h"
#include "support/temp_drive.h"

#include <cstdint>
#include <initializer_list>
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

    // Starts the program on `args` with one key queued for the logo and the main loop set
    // to begin; a failed start fails the test.
    void launch(std::vector<std::string> args = {});
    // launch, then main-loop passes until the script is used up.
    void start(std::vector<std::string> args = {});
    // Main-loop passes until the script is used up, at most `pass_bound`: the bound makes a
    // fault stop instead of spinning, and with `pass_must_end` it fails the test.
    void run();

    // run, with the idle hook handing the main loop one `code` first (RUN as Enter on
    // typed rows, SYNC as a returning dialog).
    void run_after(ListCode code);

    // Queues key codes, or the characters of `s` as keys, to arrive at once.
    void keys(std::initializer_list<int> codes);
    void text(const std::string &s);
    // Queues one key and runs the main loop on it.
    void key(int code);

    // The text of screen row `r`.
    std::string row(int r) const;
    // The name of the entry under the cursor.
    const char *current_name() const;

    // Puts the cursor on the row of `name`, the view starting at entry 1.
    void go(const std::string &name);
    // Moves the cursor down onto the entry `name` (compared without regard to case), with at
    // most `most` keys; fails the test when it is not reached.
    void cursor_to(const std::string &name, int most = 100);

    std::string home;
    int pass_bound = 200;
    bool pass_must_end = false;
};
