// Video modes on the headless screen: the geometry clamping, the 25/43-line toggle and its
// rebuild of the screen model, font files and their modes, the hand-back of the start mode
// and its resumption, and a resized terminal taken up at the next wait.
#include "app/app.h"
#include "app/profile.h"
#include "filelist/layout.h"
#include "filelist/view.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/screen.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/mainmenu.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "screen/video.h"
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The preset 9 is neither of the two values the tests expect, so a call that left the field
// untouched could not pass for a 0 or a 1.
uint16_t intensity()
{
    VioState s{.type = VIO_STATE_INTENSITY, .value = 9};
    EXPECT_EQ(vio_get_state(&s), 0);
    return s.value;
}

VioModeInfo mode()
{
    VioModeInfo m{};
    EXPECT_EQ(vio_get_mode(&m), 0);
    return m;
}

class VideoTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        // The list above the screen follows its mode changes, as in the program.
        app_install_ops();
        start(25, 80);
    }
    // The video state and the stale flag are globals that outlive the fixture. They are put back
    // here so that a toggle, a hand-over or a font list of one test does not reach the next.
    void TearDown() override
    {
        vid_reset_state();
        list_layout_state.list_screen_stale = 0;
        TempDriveTest::TearDown();
    }

    // A fresh screen of rows x cols in the blink state, started as the program starts.
    void start(int rows, int cols)
    {
        // The order matters. Intensity goes to 0 before vid_record_startup, so 0 is the recorded
        // start state, while the vid_apply at the end brings the program's own value of 1. Release
        // and resume are told apart by that difference. The list view is cleared because a test
        // may call this again on a screen of another size.
        vio_use_headless(rows, cols);
        vid_set_intensity(0);
        screen_reset_state();
        scr_init();
        list_view = ListView{};
        vid_record_startup();
        static_cast<void>(vid_apply(-1, 0, nullptr)); // The first size is the terminal's.
    }

    // A font file holds 256 glyphs of one byte per scan line, so a height of 14 makes 3584 bytes.
    // The order of the calls is the order in which vid_toggle steps through the fonts.
    void add_font(const std::string &file, int height)
    {
        make_file(file, std::string(static_cast<size_t>(256 * height), '\x55'));
        video.vga_fonts.push_back(VgaFont{.name = file, .path = "C:\\" + file});
    }
};

TEST_F(VideoTest, GeometryIsClampedForTheList)
{
    // Rows are held to 12 to 60 and columns to 80 to 132, each on its own: 10 x 70 is raised to 12
    // x 80, and 61 x 133 is cut to 60 x 132. The limits themselves pass unchanged.
    static const struct {
        int rows, cols, list_rows_total, list_cols;
    } cases[] = {
        {25, 80, 25, 80}, {10, 70, 12, 80}, {12, 80, 12, 80}, {70, 200, 60, 132},
        {43, 132, 43, 132}, {50, 100, 50, 100}, {61, 133, 60, 132},
    };
    for (const auto &c : cases) {
        vio_use_headless(c.rows, c.cols);
        vid_read_geometry();
        EXPECT_EQ(video.list_rows_total, c.list_rows_total) << c.rows << "x" << c.cols;
        EXPECT_EQ(video.list_cols, c.list_cols) << c.rows << "x" << c.cols;
    }
}

TEST_F(VideoTest, StartBuildsTheScreenModelInTheProgramsState)
{
    EXPECT_EQ(video.startup_rows, 25);
    EXPECT_EQ(video.startup_intensity, 0);
    // Two of the 25 rows are not list rows. The same difference holds after every change of size:
    // 43 gives 41 and 50 gives 48.
    EXPECT_EQ(video.list_rows, 23);
    EXPECT_EQ(scr.screen_window.color, CLR_DEFAULT);
    EXPECT_EQ(intensity(), 1) << "bit 7 means a bright background";
}

TEST_F(VideoTest, FirstApplyBuildsTheModelAfterAnEarlyGeometryRead)
{
    vio_use_headless(50, 80);
    scr_reset_state();
    scr_init();
    // Reading the geometry first means video already holds the 50 rows when vid_apply runs. The
    // first apply must still report a changed size and build the screen model, or the list would
    // keep the old row count.
    vid_read_geometry();
    vid_record_startup();
    EXPECT_EQ(vid_apply(-1, 0, nullptr) & VID_SIZE_CHANGED, VID_SIZE_CHANGED);
    EXPECT_EQ(video.list_rows, 48);
    EXPECT_EQ(scr.screen_window.color, CLR_DEFAULT);
    EXPECT_EQ(vid_apply(-1, 0, nullptr), 0) << "nothing changed the second time";
}

TEST_F(VideoTest, ToggleGoesTo43LinesAndBack)
{
    // Row 20 fits both sizes, so growing to 43 lines needs no correction. Going back does: row 40
    // is set below, the list shrinks to 23 rows, and the cursor must land on 23. The return code
    // differs too, TOP when growing and ROW_ONE when shrinking.
    list_view.row = 20;
    EXPECT_EQ(vid_toggle(), ListCode::TOP);
    EXPECT_EQ(mode().row, 43);
    EXPECT_EQ(mode().col, 80);
    EXPECT_EQ(video.list_rows_total, 43);
    EXPECT_EQ(video.list_rows, 41);
    EXPECT_EQ(list_view.rows, 41);
    EXPECT_EQ(scr.screen_window.bottom, 42);
    EXPECT_EQ(scr.screen_window.color, CLR_DEFAULT);
    list_view.row = 40;
    EXPECT_EQ(vid_toggle(), ListCode::ROW_ONE);
    EXPECT_EQ(mode().row, 25);
    EXPECT_EQ(video.list_rows, 23);
    EXPECT_EQ(list_view.row, 23) << "the cursor row is clamped to the list";
    EXPECT_EQ(scr.screen_window.bottom, 24);
}

TEST_F(VideoTest, ToggleFromFiftyLinesGoesTo25)
{
    // Without fonts the toggle leads to 43 lines only from 25; from 50, as from 43, it leads to
    // 25.
    start(50, 80);
    EXPECT_EQ(vid_toggle(), ListCode::ROW_ONE);
    EXPECT_EQ(mode().row, 25);
}

TEST_F(VideoTest, ToggleKeepsAWideTerminalsWidth)
{
    start(25, 160);
    // The list is cut to 132 columns but the mode stays at 160. The toggle has to take its width
    // from the mode, since using list_cols would narrow the terminal.
    EXPECT_EQ(video.list_cols, 132);
    vid_toggle();
    EXPECT_EQ(mode().col, 160);
    EXPECT_EQ(mode().row, 43);
}

TEST_F(VideoTest, FontCellHeightGivesTheRows)
{
    // The rows are 400 scan lines divided by the cell height, rounded down: 400 / 8 = 50, 400 / 16
    // = 25, and 400 / 14 = 28 with a remainder.
    static const struct {
        int height, rows;
    } cases[] = {{8, 50}, {16, 25}, {14, 28}};
    for (const auto &c : cases) {
        std::string file = "F";
        file += std::to_string(c.height);
        file += ".FNT";
        make_file(file, std::string(static_cast<size_t>(256 * c.height), '\0'));
        EXPECT_EQ(vid_load_font(0, ("C:\\" + file).c_str()), 0) << file;
        EXPECT_EQ(mode().row, c.rows) << file;
    }
}

TEST_F(VideoTest, BadFontFilesLeaveTheMode)
{
    // Each file fails differently: no data at all, 1000 bytes that do not divide by 256, and a
    // length that does divide but gives cells of 33 lines. All are refused before the mode is
    // touched, so it stays at 25 rows.
    make_file("EMPTY.FNT", "");
    make_file("ODD.FNT", std::string(1000, 'x'));
    make_file("HUGE.FNT", std::string(256 * 33, 'x'));
    static const struct {
        const char *path;
        int result;
    } cases[] = {
        {"C:\\MISSING.FNT", ERR_SOURCE_NOT_FOUND},
        {"C:\\EMPTY.FNT", ERR_BAD_FORMAT},
        {"C:\\ODD.FNT", ERR_BAD_FORMAT},
        {"C:\\HUGE.FNT", ERR_BAD_FORMAT},
        {"", ERR_SOURCE_NOT_FOUND},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vid_load_font(0, c.path), c.result) << c.path;
        EXPECT_EQ(mode().row, 25) << c.path;
    }
    EXPECT_EQ(vid_load_font(0, nullptr), ERR_SOURCE_NOT_FOUND);
}

TEST_F(VideoTest, ToggleStepsThroughTheFonts)
{
    add_font("F8.FNT", 8);
    add_font("F14.FNT", 14);
    add_font("F16.FNT", 16);
    // Stepping begins after the current font, so the first toggle loads index 1 (14 lines, 28
    // rows), then index 2 (25 rows), wraps to index 0 (50 rows) and ends at index 1 again.
    video.current_font = 0;
    static const int expected_rows[] = {28, 25, 50, 28};
    for (int rows : expected_rows) {
        EXPECT_EQ(vid_toggle(), ListCode::TOP);
        EXPECT_EQ(mode().row, rows) << "font " << video.current_font;
        EXPECT_EQ(video.list_rows, std::min(rows, 60) - 2);
    }
    EXPECT_EQ(video.current_font, 1);
}

// The beep hook is a plain function without a context argument, so the count has to live outside
// the test. It is set to zero before use, and the hook is taken out again before the checks.
int beeps_heard = 0;
void count_beep(uint16_t, uint16_t) { ++beeps_heard; }

TEST_F(VideoTest, OneFontOnlyBeeps)
{
    // With a single font there is no other to step to. The toggle does not fall back to the
    // 43-line switch either: it beeps, returns NONE and keeps the mode.
    add_font("F8.FNT", 8);
    video.current_font = 0;
    beeps_heard = 0;
    headless_beep_hook_set(count_beep);
    EXPECT_EQ(vid_toggle(), ListCode::NONE);
    headless_beep_hook_set(nullptr);
    EXPECT_EQ(beeps_heard, 1);
    EXPECT_EQ(mode().row, 25);
}

TEST_F(VideoTest, ReleaseRestoresTheStartModeAndResumeTheProgramsMode)
{
    vid_toggle();
    ASSERT_EQ(mode().row, 43);
    vid_release(1);
    EXPECT_EQ(mode().row, 25);
    EXPECT_EQ(intensity(), 0) << "the start blink state";
    EXPECT_EQ(video.vid_handed_over, 1);
    EXPECT_EQ(list_layout_state.list_screen_stale, 1);
    // One newline for each of the 25 rows and nothing else: the start mode is handed back with an
    // empty screen.
    EXPECT_EQ(headless_screen_dump(), std::string(25, '\n'));
    int flags = vid_resume(0);
    EXPECT_EQ(mode().row, 43);
    EXPECT_EQ(flags & VID_SIZE_CHANGED, VID_SIZE_CHANGED);
    EXPECT_EQ(video.list_rows, 41);
    EXPECT_EQ(intensity(), 1);
    EXPECT_EQ(video.vid_handed_over, 0);
}

TEST_F(VideoTest, ReleaseWithoutRestoreKeepsTheWorkingMode)
{
    // An argument of 0 gives the screen away without changing the mode. Resuming then finds the 43
    // rows it left and reports no change of size.
    vid_toggle();
    vid_release(0);
    EXPECT_EQ(mode().row, 43);
    EXPECT_EQ(vid_resume(0) & VID_SIZE_CHANGED, 0);
}

TEST_F(VideoTest, ResizedWindowIsTakenUpAtTheNextWait)
{
    EXPECT_EQ(vid_check_resize(), ListCode::NONE);
    // Row 23 is the last one of the 25-line list. At 20 lines only 18 list rows remain, so the
    // cursor is pulled up to 18.
    list_view.row = 23;
    // The user makes the window smaller; the headless screen takes the size at once.
    VioModeInfo m = mode();
    m.row = 20;
    m.col = 100;
    EXPECT_EQ(vio_set_mode(&m), 0);
    EXPECT_EQ(vid_check_resize(), ListCode::REDRAW);
    EXPECT_EQ(video.list_rows_total, 20);
    EXPECT_EQ(video.list_cols, 100);
    EXPECT_EQ(video.list_rows, 18);
    EXPECT_EQ(list_view.row, 18);
    EXPECT_EQ(list_layout_state.cmd_width, 100 - list_layout_state.list_name_width - 35);
    EXPECT_EQ(scr.screen_window.bottom, 19);
    EXPECT_EQ(scr.screen_window.right, 99);
    EXPECT_EQ(vid_check_resize(), ListCode::NONE);
    // Past the list's limits the list keeps its size but the screen model follows.
    m.row = 80;
    EXPECT_EQ(vio_set_mode(&m), 0);
    EXPECT_EQ(vid_check_resize(), ListCode::REDRAW);
    // The two sizes part here: the list stops at its limit of 60, while scr covers all 80 rows, so
    // its window ends at row 79.
    EXPECT_EQ(video.list_rows_total, 60);
    EXPECT_EQ(scr.rows, 80);
    EXPECT_EQ(scr.screen_window.bottom, 79);
}

TEST_F(VideoTest, SizeTheUserGaveTheWindowSurvivesHandOverAndExit)
{
    static const struct {
        bool toggle_first;   // the program switched to 43 lines before the user resized
    } cases[] = {{false}, {true}};
    for (const auto &c : cases) {
        start(25, 80);
        if (c.toggle_first)
            vid_toggle();
        // The mode is read after the optional toggle, so m starts from the mode in force. Setting
        // 30 x 100 behind the program's back stands for the user, and vid_check_resize makes that
        // size the one to give back, replacing the 25 x 80 recorded at the start.
        VioModeInfo m = mode();
        m.row = 30;
        m.col = 100;
        EXPECT_EQ(vio_set_mode(&m), 0);
        ASSERT_EQ(vid_check_resize(), ListCode::REDRAW);
        vid_release(1);
        EXPECT_EQ(mode().row, 30) << "toggle first " << c.toggle_first;
        EXPECT_EQ(mode().col, 100) << "toggle first " << c.toggle_first;
        static_cast<void>(vid_resume(0)); // The size is checked below.
        EXPECT_EQ(mode().row, 30) << "toggle first " << c.toggle_first;
        EXPECT_EQ(video.list_rows_total, 30) << "toggle first " << c.toggle_first;
        // A later switch is the program's own again and is given back at the user's size.
        EXPECT_EQ(vid_toggle(), ListCode::TOP);
        EXPECT_EQ(mode().row, 43);
        vid_release(1);
        EXPECT_EQ(mode().row, 30) << "toggle first " << c.toggle_first;
        EXPECT_EQ(mode().col, 100) << "toggle first " << c.toggle_first;
    }
}

TEST_F(VideoTest, LineModeMenuItemSwitchesAndClosesTheMenu)
{
    vid_install_menu();
    int16_t close_flag = 1;
    // The item clears the flag passed to it and returns -3, which together close the menu. No font
    // is listed yet, so it makes the plain switch from 25 to 43 lines.
    EXPECT_EQ(main_menu_ops.line_mode(close_flag), -3);
    EXPECT_EQ(close_flag, 0);
    EXPECT_EQ(mode().row, 43);
    EXPECT_EQ(main_menu_ops.font_count(), 0);
    add_font("F8.FNT", 8);
    add_font("F16.FNT", 16);
    video.current_font = 0;
    // The text names the font after the current one, so index 0 gives the second entry.
    EXPECT_STREQ(main_menu_ops.next_font_text(), "F16.FNT");
}

} // namespace
