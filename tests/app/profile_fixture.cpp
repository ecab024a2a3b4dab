// The profile test fixture.
#include "app/profile_fixture.h"

#include "screen/keymap.h"

#include "app/app.h"
#include "app/config.h"
#include "app/profile.h"
#include "base/settings.h"
#include "base/start.h"
#include "commands/pfkeys.h"
#include "platform/headless/hooks.h"
#include "platform/trust.h"
#include "screen/color.h"
#include "tree/tree.h"

#include <cstdlib>

// Gives a profile test a private environment and a record of what the profile shows. SetUp saves
// four environment variables, the colours and prof_ops and puts test values in their place;
// TearDown puts the saved ones back. In between, the functions hooked into prof_ops write to
// captured, which a test inspects after it has called prof_read or read_startup. The saved colours
// and prof_ops are single file-wide copies, so SetUp and TearDown have to alternate.
ProfileCapture captured;

static void capture_console(const char *text, size_t n) { captured.console.append(text, n); }
static void capture_pause(const char *text) { captured.pauses.push_back(text); }
static int capture_key()
{
    // A space comes back at once, so a read that waits for a key does not block the test run.
    ++captured.keys_taken;
    return ' ';
}

// The configuration tests change the program's colours; every test gets them back.
static ColorDefaults saved_defaults;
static ColorTable saved_table;
static ProfOps saved_ops;

static void save_env(const char *name, std::string &value, bool &had)
{
    const char *v = std::getenv(name);
    // An unset variable and an empty one both give an empty string; only this flag lets
    // restore_env tell them apart.
    had = v != nullptr;
    value = v ? v : "";
}

static void restore_env(const char *name, const std::string &value, bool had)
{
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}

void ProfileTest::SetUp()
{
    TempDriveTest::SetUp();
    save_env("PATH", saved_path, had_path);
    save_env("HOME", saved_home, had_home);
    save_env("XDG_CONFIG_HOME", saved_xdg, had_xdg);
    save_env("XDG_CONFIG_DIRS", saved_xdg_dirs, had_xdg_dirs);
    make_dir("home");
    // No shared profile of the machine the tests run on is ever read.
    setenv("XDG_CONFIG_DIRS", host("no-shared-config").c_str(), 1);
    xdg_dir = host("home/config");
    setenv("HOME", host("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", xdg_dir.c_str(), 1);
    unsetenv("PATH");

    // Copied before cnf_bind_program, so TearDown returns to the colours as they were before the
    // fixture touched anything.
    saved_defaults = color_state.color_defaults;
    saved_table = color_state.color_table;
    cnf_bind_program();
    captured = ProfileCapture{};
    saved_ops = prof_ops;
    prof_ops.console = capture_console;
    prof_ops.pause = capture_pause;
    prof_ops.key = capture_key;
}

void ProfileTest::TearDown()
{
    restore_env("PATH", saved_path, had_path);
    restore_env("HOME", saved_home, had_home);
    restore_env("XDG_CONFIG_HOME", saved_xdg, had_xdg);
    restore_env("XDG_CONFIG_DIRS", saved_xdg_dirs, had_xdg_dirs);
    trust_hook_reset();
    color_state.color_defaults = saved_defaults;
    color_state.color_table = saved_table;
    prof_ops = saved_ops;
    cnf_bind_program();
    keymap_reset();
    TempDriveTest::TearDown();
}

int ProfileTest::read_startup(const std::string &text, const std::vector<std::string> &args)
{
    make_file("MERVO.PRO", text);
    std::vector<std::string> copies = args;
    copies.insert(copies.begin(), "mervo");
    // These pointers lead into the strings of copies, so the program name has to be inserted
    // first: a later insert could move the strings.
    std::vector<char *> argv;
    for (auto &a : copies)
        argv.push_back(a.data());
    // The closing null is not part of the count passed on, which is copies.size().
    argv.push_back(nullptr);
    return prof_read(PROF_FORCE | PROF_STARTUP, static_cast<int>(copies.size()), argv.data());
}

void ProfileTest::set_path(const std::vector<std::string> &rel_dirs)
{
    std::string value;
    for (const auto &d : rel_dirs) {
        make_dir(d);
        // No colon goes before the first directory; an empty list leaves PATH set but empty.
        if (!value.empty())
            value += ":";
        value += host(d);
    }
    setenv("PATH", value.c_str(), 1);
}
