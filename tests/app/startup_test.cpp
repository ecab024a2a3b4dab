// The start-up sequence on the headless screen: the logo screen shown at every start and
// left with one key, and the title line that stands in the bottom line with *LOGO OFF.
#include "app/app.h"
#include "app/startup.h"
#include "base/build.h"
#include "base/settings.h"
#include "commands/history.h"
#include "commands/pfkeys.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/message.h"
#include "support/app_fixture.h"
#include "support/screen_golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The two programs show their own names: one golden file per build.
constexpr const char *BUILD_SUFFIX = FAT_BUILD ? "_fat" : "_hpfs";

// Starts on an empty drive C: (the profile lives on drive D:, so that the screens hold
// nothing that changes from run to run).
class StartupTest : public AppTest {
protected:
    bool home_on_own_drive() const override { return true; }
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
