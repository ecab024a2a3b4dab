// The start-up sequence on the headless screen: the logo screen shown at every start and
// left with one key, and the title line that stands in the bottom line with *LOGO OFF.
#include "app/app.h"
#include "app/build.h"
#include "app/settings.h"
#include "app/startup.h"
#include "commands/history.h"
#include "commands/pfkeys.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/message.h"
#include "support/screen_golden.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The two programs show their own names: one golden file per build.
constexpr const char *BUILD_SUFFIX = FAT_BUILD ? "_fat" : "_hpfs";

int startup_script_done()
{
    return headless_input_pending() == 0 ? 99 : 0;
}

// Starts on an empty drive C: (the profile lives on drive D:, so that the screens hold
// nothing that changes from run to run).
class StartupTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        home = add_drive('D');
        std::filesystem::create_directories(home + "/mervo");
        FILE *f = std::fopen((home + "/mervo/MERVO.PRO").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("; settings of the test\n", f);
        std::fclose(f);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("MERVO_DRIVES", drive_spec.c_str(), 1);
        setenv("COMSPEC", "/bin/sh", 1);
        unsetenv("PROMPT");
        settings = Settings{};
        pf_clear_all();
        history_depth = 0;
        typed_pending = 0;
        edit_changed = 0;
        startup_take_terminal = false;
        headless_clock_enable(1000000);
        vio_use_headless(25, 80);
        headless_input_enable();
        headless_set_shift(0);
        list_idle_hook = startup_script_done;
    }
    void TearDown() override
    {
        list_idle_hook = nullptr;
        list_free();
        headless_input_disable();
        headless_reset();
        TempDriveTest::TearDown();
    }

    int init(std::vector<std::string> args)
    {
        args.insert(args.begin(), "mervo");
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        return app_init(static_cast<int>(argv.size()), argv.data());
    }

    std::string home;
};

TEST_F(StartupTest, TheLogoScreenIsShownAndLeftWithOneKey)
{
    headless_key_code(' ');
    headless_key_code('x');
    ASSERT_EQ(init({}), 0);
    // The logo took the first key only; the second is still there for the list.
    EXPECT_EQ(headless_input_pending(), 1u);
    EXPECT_EQ(msg_box_offset, 0);
    startup_logo_draw();
    EXPECT_TRUE(screen_matches_golden(std::string("listview/logo_80x25") + BUILD_SUFFIX));
}

TEST_F(StartupTest, TheLogoIsShownWithLogoOffToo)
{
    // *LOGO OFF only replaces the label line by the title: the logo still takes a key.
    headless_key_code(' ');
    ASSERT_EQ(init({"/*LOGO=OFF"}), 0);
    EXPECT_EQ(headless_input_pending(), 0u);
    EXPECT_EQ(settings.logo, -1);
}

TEST_F(StartupTest, LogoOffShowsTheCentredTitleLine)
{
    headless_key_code(' ');
    ASSERT_EQ(init({"/*LOGO=OFF"}), 0);
    list_main_reset();
    list_main_pass();
    EXPECT_TRUE(screen_matches_golden(std::string("listview/title_line_logo_off_80x25") + BUILD_SUFFIX));
    // The title is the first banner lines, centred: as many blanks on the left as the
    // width leaves, halved.
    std::string bottom = headless_screen_row(24);
    std::string title = startup_title_line(80);
    size_t lead = title.find_first_not_of(' ');
    ASSERT_NE(lead, std::string::npos);
    EXPECT_EQ(lead, (80 - title.size() + lead) / 2);
    EXPECT_EQ(bottom.find(title.substr(lead)), lead) << bottom;
}

} // namespace
