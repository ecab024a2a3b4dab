// The whole-program fixture.
#include "support/app_fixture.h"

#include "app/app.h"
#include "app/startup.h"
#include "base/settings.h"
#include "commands/history.h"
#include "commands/pfkeys.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"
#include "support/entries.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <utility>

// Counts as done only when the input queue is empty, so a script may queue several keys and have
// them handled over many passes before the loop is told to stop.
int app_script_done()
{
    return headless_input_pending() == 0 ? APP_SCRIPT_DONE : 0;
}

// The base SetUp comes first because it resets the global state and makes drive C:; anything set
// before it, such as the hook or the headless input, would be exposed to that reset.
void AppTest::SetUp()
{
    TempDriveTest::SetUp();
    home = home_on_own_drive() ? add_drive('D') : root + "/.home";
    std::filesystem::create_directories(home + "/mervo");
    // A profile of comments only: start-up reads it without warnings, and command-line
    // settings apply only together with a profile.
    std::ofstream(home + "/mervo/MERVO.PRO") << "; settings of the test\n";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    // Read only after add_drive has had its chance to append drive D:, so the variable names both
    // drives when the home has its own.
    setenv("MERVO_DRIVES", drive_spec.c_str(), 1);
    setenv("COMSPEC", "/bin/sh", 1);
    unsetenv("PROMPT");
    headless_keep_terminal(true);
    headless_clock_enable(1000000);
    vio_use_headless(25, 80);
    headless_input_enable();
    headless_set_shift(0);
    headless_wait_hook_set(WaitPoint::LIST_IDLE, app_script_done);
}

// The list is freed while the headless state is still up, and the base class removes the
// directories last.
void AppTest::TearDown()
{
    headless_wait_hook_set(WaitPoint::LIST_IDLE, nullptr);
    list_free();
    headless_input_disable();
    headless_reset();
    TempDriveTest::TearDown();
}

int AppTest::init(std::vector<std::string> args)
{
    // Inserted before the pointers are taken, since inserting moves the strings and would leave
    // earlier pointers dangling.
    args.insert(args.begin(), "mervo");
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    return app_init(static_cast<int>(argv.size()), argv.data());
}

void AppTest::launch(std::vector<std::string> args)
{
    headless_key_code(' ');
    // A failed ASSERT returns from launch alone, which is why start asks HasFatalFailure before it
    // runs the loop.
    ASSERT_EQ(init(std::move(args)), 0);
    list_main_reset();
}

void AppTest::start(std::vector<std::string> args)
{
    launch(std::move(args));
    if (!HasFatalFailure())
        run();
}

void AppTest::run()
{
    // Reaching the bound without the done code is silent unless pass_must_end is set.
    for (int i = 0; i < pass_bound; ++i)
        if (static_cast<int>(list_main_pass()) == APP_SCRIPT_DONE)
            return;
    if (pass_must_end)
        ADD_FAILURE() << "the script did not end within " << pass_bound << " passes";
}

// The code the idle hook hands the main loop once, 0 when it has been handed.
static int once_code = 0;

static int hand_once()
{
    if (int code = once_code) {
        // Cleared before it is returned, so the next idle call falls through to app_script_done
        // and the loop can end.
        once_code = 0;
        return code;
    }
    return app_script_done();
}

void AppTest::run_after(ListCode code)
{
    once_code = static_cast<int>(code);
    headless_wait_hook_set(WaitPoint::LIST_IDLE, hand_once);
    run();
    headless_wait_hook_set(WaitPoint::LIST_IDLE, app_script_done);
}

void AppTest::keys(std::initializer_list<int> codes)
{
    for (int c : codes)
        headless_key_code(c);
}

void AppTest::text(const std::string &s)
{
    // The cast keeps bytes above 127 positive where char is signed: 0xE9 is queued as 233, not
    // -23.
    for (char c : s)
        headless_key_code(static_cast<unsigned char>(c));
}

void AppTest::key(int code)
{
    headless_key_code(code);
    run();
}

std::string AppTest::row(int r) const
{
    return headless_screen_row(r);
}

const char *AppTest::current_name() const
{
    // Rows count from 1, so with top 5 and row 3 the cursor is on entry 7.
    return entry_list.entries[list_view.top + list_view.row - 1].name;
}

void AppTest::go(const std::string &name)
{
    keys({KEY_CTRL_PGUP});
    run();
    // An entry's index equals its row only while the view starts at entry 1, hence the Ctrl+PgUp
    // first and the check against list_rows.
    int32_t want = test_index_of(name, NameMatch::CASE_BLIND);
    ASSERT_GE(want, 1) << name;
    ASSERT_LE(want, video.list_rows) << name;
    for (int guard = 0; guard < 100 && list_view.row != want; ++guard) {
        keys({list_view.row < want ? KEY_DOWN : KEY_UP});
        run();
    }
    ASSERT_EQ(list_view.row, want) << name;
}

void AppTest::cursor_to(const std::string &name, int most)
{
    // The name is compared before each key, so no key is sent when the cursor is already there.
    for (int i = 0; i < most && strcasecmp(current_name(), name.c_str()) != 0; ++i)
        key(KEY_DOWN);
    ASSERT_STRCASEEQ(current_name(), name.c_str());
}
