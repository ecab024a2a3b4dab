// The start-up sequence on the headless screen: the logo screen shown at every start and
// left with one key, and the title line that stands in the bottom line with *LOGO OFF.
#include "app/app.h"
#include "app/startup.h"
#include "base/settings.h"
#include "commands/history.h"
#include "commands/pfkeys.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "platform/build.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/utext.h"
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
    EXPECT_EQ(msg.msg_box_offset, 0);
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
    size_t at = bottom.find(title.substr(lead));
    ASSERT_NE(at, std::string::npos) << bottom;
    EXPECT_EQ(static_cast<size_t>(utext_width(bottom.substr(0, at))), lead) << bottom;
}

// The start-up looks for MERVO.CNF and then MERVO.PRO in the start directory with one read
// of it: the profile is still found in any case, and two spellings of it are still
// ambiguous (the profile of the home directory is read instead), except in the FAT build,
// where the first in byte order is MERVO.PRO itself.
TEST_F(AppTest, TheStartDirectoryProfileIsFoundInAnyCase)
{
    static const struct {
        std::vector<std::string> names;
        char sort;  // the *SORT letter read, 0 when the start directory's profile is not
    } CASES[] = {
        {{"MERVO.PRO"}, 'E'},
        {{"mervo.pro"}, 'E'},
        {{"Mervo.Pro", "mervo.cnf.txt"}, 'E'},
        {{"mervo.pro", "MERVO.pro"}, FAT_BUILD ? 'E' : '\0'},
    };
    for (const auto &c : CASES) {
        for (const auto &n : c.names)
            make_file(n, "*SORT E\n");
        settings = Settings{};
        headless_key_code(' ');
        ASSERT_EQ(init({}), 0);
        std::string what;
        for (const auto &n : c.names)
            what += n + " ";
        EXPECT_EQ(settings.sort_key[0], c.sort) << what;
        list_free();
        for (const auto &n : c.names)
            std::filesystem::remove(host(n));
    }
}

} // namespace
