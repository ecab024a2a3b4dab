// The colour dialog on the headless screen: its look, editing the roles with + and -, the
// cursor keys and hex digits, the sample grid and its pages, the border colour, the mouse,
// and the three endings of the save question.
#include "screen/dialogs_fixture.h"

#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/dialogs.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/screen.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ColorDialogTest = DialogsTest;

// The screen row of role row r in the colour window of a 25-row screen.
constexpr int ROLE_TOP = 11;
// The row's text starts here: a blank, two hex digits and a blank make four cells (columns 29 to
// 32), and the name begins at column 33. The tests below rely on this split when they add 4 to
// reach the name.
constexpr int ROLE_LEFT = 29;

// Reads the border colour back from the platform, so a test can tell what reached the screen apart
// from what stands in the colour table.
uint16_t overscan()
{
    VioState st = {.type = VIO_STATE_OVERSCAN, .value = 0};
    EXPECT_EQ(vio_get_state(&st), 0);
    return st.value;
}

TEST_F(ColorDialogTest, LooksAsDesignedAndLeavesUnchangedWithoutAQuestion)
{
    // Taken before the dialog opens; the comparison at the end then shows that the dialog gave
    // back characters and attributes alike.
    std::string before = headless_screen_dump(true);
    keys({KEY_ESC});
    EXPECT_EQ(bounded(color_dialog), 0);
    // One wait for the one Esc: with nothing changed the dialog returns 0 and asks no question, so
    // no answer key is queued here.
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_TRUE(matches_dialog_golden("color_dialog", waits[0].dump));
    // rfind with position 0 can match at the very start of the row and nowhere else, so this is a
    // "starts with" check; what follows on the row is left open.
    EXPECT_EQ(waits[0].last_row().rfind("Use ↑↓ to position; (+/-) to change colors; <ESC> to EXIT", 0), 0u)
        << waits[0].last_row();
    // attr gives -1 when the cells differ, so this also requires one colour across all 80 cells.
    // Index 1 of a pair is the colour column, index 0 the monochrome one.
    EXPECT_EQ(waits[0].attr(24, 0, 80), COLOR_BUILTIN.pair[CLR_BOTTOM_STATUS][1]);
    // Both counters only count up, so a sum of 0 means that neither a save nor a reload was asked
    // for.
    EXPECT_EQ(saves + reloads, 0);
    EXPECT_EQ(headless_screen_dump(true), before);
    EXPECT_EQ(headless_input_pending(), 0u);
}

// One script and the attribute it must leave in one slot. The high hex digit of an attribute is
// the background, the low one the foreground, and the cursor starts on the background digit of the
// border row.
struct EditCase {
    const char *what;
    std::vector<int> keys;   // typed before Esc
    uint8_t slot;
    uint8_t want;
};

// Built-in colour attributes: border 00h, Default 07h, Windows 17h, Tag 0Eh.
static const EditCase EDIT_CASES[] = {
    {"plus on the border steps by one", {'+'}, CLR_SCREEN_BORDER, 0x01},
    {"fifteen plus on the border", std::vector<int>(15, '+'), CLR_SCREEN_BORDER, 0x0F},
    {"the border wraps from 15 to 0", std::vector<int>(17, '+'), CLR_SCREEN_BORDER, 0x01},
    {"minus on the border wraps to 15", {'-'}, CLR_SCREEN_BORDER, 0x0F},
    {"border foreground digit too steps by one", {KEY_RIGHT, '+', '+'}, CLR_SCREEN_BORDER, 0x02},
    {"hex digits on the border keep four bits", {'1', 'E'}, CLR_SCREEN_BORDER, 0x0E},
    {"plus in the background digit", {KEY_DOWN, '+'}, CLR_DEFAULT, 0x17},
    {"background carries into the blink bit",
     {KEY_DOWN, '+', '+', '+', '+', '+', '+', '+', '+'}, CLR_DEFAULT, 0x87},
    {"background wraps within the byte", {KEY_DOWN, '-'}, CLR_DEFAULT, 0xF7},
    {"plus in the foreground digit", {KEY_DOWN, KEY_RIGHT, '+'}, CLR_DEFAULT, 0x08},
    {"foreground carries into the background", {KEY_DOWN, KEY_RIGHT, '+', '+', '+', '+', '+', '+', '+', '+', '+'},
     CLR_DEFAULT, 0x10},
    {"left goes back to the background digit", {KEY_DOWN, KEY_RIGHT, KEY_LEFT, '+'}, CLR_DEFAULT, 0x17},
    {"1 then E gives 1Eh", {KEY_DOWN, '1', 'E'}, CLR_DEFAULT, 0x1E},
    {"after two digits the cursor is on the background again", {KEY_DOWN, '1', 'E', '4'},
     CLR_DEFAULT, 0x4E},
    {"lowercase digits", {KEY_DOWN, 'a', 'b'}, CLR_DEFAULT, 0xAB},
    {"other characters are ignored", {KEY_DOWN, 'g', 'G', 'z', '+'}, CLR_DEFAULT, 0x17},
    {"up from the first row is the last", {KEY_UP, '+'}, CLR_TAG, 0x1E},
    {"down from the last row is the first", {KEY_UP, KEY_DOWN, '+'}, CLR_SCREEN_BORDER, 0x01},
    {"fourth row is Windows", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_RIGHT, '0'}, CLR_WINDOWS, 0x10},
};

// On the background digit + adds 10h to the whole byte: 07h becomes 17h, eight of them give 87h,
// and - wraps to F7h. On the foreground digit it adds 1 and carries, so nine of them take 07h to
// 10h. The border keeps four bits and steps by 1 on either digit: 17 steps end at 1, and typing 1
// then E leaves 0Eh.
TEST_F(ColorDialogTest, KeysEditTheRolesAndTheColourColumn)
{
    for (const EditCase &c : EDIT_CASES) {
        // Edits outlive the dialog, so each case starts again from the built-in values. The
        // defaults must be set first, because color_load fills the colour table from them.
        color_state.color_defaults = COLOR_BUILTIN;
        color_load(1);
        ColorDefaults before = color_state.color_defaults;
        std::vector<int> script = c.keys;
        // The case's edit makes Esc raise the save question; N then keeps the edit in memory
        // without writing or reloading anything.
        script.push_back(KEY_ESC);
        script.push_back('N');
        keys(script);
        EXPECT_EQ(bounded(color_dialog), 1) << c.what;
        // The colour table and the defaults are separate copies of the value, and the dialog has
        // to change both: an edit missing from the defaults would be lost at the next color_load.
        EXPECT_EQ(color_attr(c.slot), c.want) << c.what;
        EXPECT_EQ(color_state.color_defaults.pair[c.slot][1], c.want) << c.what;
        // The monochrome column and the other slots stay as they were.
        ColorDefaults expect = before;
        // Changing the one expected byte in the old copy and comparing the whole structure catches
        // a stray write to another slot or to the monochrome column.
        expect.pair[c.slot][1] = c.want;
        EXPECT_EQ(std::memcmp(&expect, &color_state.color_defaults, sizeof expect), 0) << c.what;
        // A dialog that ended early would leave keys behind, and they would run into the next
        // case's script.
        EXPECT_EQ(headless_input_pending(), 0u) << c.what;
    }
    EXPECT_EQ(saves + reloads, 0);
}

TEST_F(ColorDialogTest, ChangedAndChangedBackAsksNothing)
{
    // The + takes Default from 07h to 17h and the - takes it back. The dialog must therefore judge
    // by the values at the end and not by whether an editing key was pressed.
    keys({KEY_DOWN, '+', '-', KEY_ESC});
    EXPECT_EQ(bounded(color_dialog), 0);
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x07);
    EXPECT_EQ(headless_input_pending(), 0u);
}

TEST_F(ColorDialogTest, EachRoleRowShowsItsValueAndItsNameInItsColour)
{
    keys({KEY_DOWN, '4', 'E', KEY_ESC, 'N'});
    ASSERT_EQ(bounded(color_dialog), 1);
    // Down, 4, E and Esc are read at one wait apiece, and the answer N adds none, so the last
    // snapshot is the screen with both digits already entered.
    ASSERT_EQ(waits.size(), 4u);
    const Snapshot &s = waits[3];
    EXPECT_TRUE(matches_dialog_golden("color_dialog_edited", s.dump));
    // The digits in the window colour, the name and the rest of the row in the role's own.
    EXPECT_EQ(s.text(ROLE_TOP + 1, ROLE_LEFT, 19), " 4E Default        ");
    EXPECT_EQ(s.attr(ROLE_TOP + 1, ROLE_LEFT, 4), 0x17);
    EXPECT_EQ(s.attr(ROLE_TOP + 1, ROLE_LEFT + 4, 18), 0x4E);
    // The loop starts at 2 because row 1 was edited above and row 0, the border, follows a rule of
    // its own tested further down. The text comparison needs names that fill exactly 15 cells,
    // blanks included.
    for (int r = 2; r < COLOR_ROLE_COUNT; ++r) {
        uint8_t slot = color_roles[r].slot;
        EXPECT_EQ(s.text(ROLE_TOP + r, ROLE_LEFT + 4, 15), color_roles[r].name) << r;
        EXPECT_EQ(s.attr(ROLE_TOP + r, ROLE_LEFT + 4, 18), COLOR_BUILTIN.pair[slot][1]) << r;
    }
}

TEST_F(ColorDialogTest, YesSavesWithTheDialogStillShown)
{
    // Down and + give Default 17h. The first Up returns to the border row and the second wraps to
    // the last row, Tag, where 3 replaces the background digit of 0Eh and makes 3Eh.
    keys({KEY_DOWN, '+', KEY_UP, KEY_UP, '3', KEY_ESC, 'Y'});
    EXPECT_EQ(bounded(color_dialog), 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x17);
    EXPECT_EQ(color_attr(CLR_TAG), 0x3E);
    // The fixture clears the last message before the test, so empty text here means that a
    // successful save brought up no message box.
    EXPECT_EQ(msg_box_last_text(), "");
    EXPECT_TRUE(matches_dialog_golden("color_dialog_save", screen_at_save));
}

TEST_F(ColorDialogTest, AFailedSaveShowsTheBoxAndKeepsTheEdits)
{
    save_error = EACCES;
    keys({KEY_DOWN, '+', KEY_ESC, 'y'});
    EXPECT_EQ(bounded(color_dialog), 1);
    EXPECT_EQ(saves, 1);
    // The expected text is built with strerror as well, so the test does not depend on one
    // platform's wording of the error.
    EXPECT_EQ(msg_box_last_text(), std::string("MERVO.CNF error! (") + std::strerror(EACCES) + ")");
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x17);
    // A failed save leaves the edit in the defaults too, so the new colour still holds for this
    // session.
    EXPECT_EQ(color_state.color_defaults.pair[CLR_DEFAULT][1], 0x17);
}

TEST_F(ColorDialogTest, ResetGoesBackToTheStartThenReloadsTheFile)
{
    // Two different rows are changed, so a reset that put back just the row under the cursor would
    // fail the comparison below.
    keys({KEY_DOWN, '+', KEY_DOWN, '5', KEY_ESC, 'R'});
    EXPECT_EQ(bounded(color_dialog), 1);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(std::memcmp(&color_state.color_defaults, &COLOR_BUILTIN, sizeof color_state.color_defaults), 0);
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x07);
    EXPECT_EQ(color_attr(CLR_TOP_STATUS), COLOR_BUILTIN.pair[CLR_TOP_STATUS][1]);
}

TEST_F(ColorDialogTest, QuestionAnsweredOnlyByYNOrR)
{
    // x and Enter are no answers and cost one beep each, which makes the two beeps expected; n in
    // lower case then counts as N.
    keys({KEY_DOWN, '+', KEY_ESC, 'x', KEY_ENTER, 'n'});
    mark_beeps();
    EXPECT_EQ(bounded(color_dialog), 1);
    EXPECT_EQ(beeps(), 2u);
    EXPECT_EQ(saves + reloads, 0);
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x17);
}

TEST_F(ColorDialogTest, TheGridShowsEitherHalfAndKeepsItsPage)
{
    keys({KEY_PGDN, KEY_ESC});
    EXPECT_EQ(bounded(color_dialog), 0);
    ASSERT_EQ(waits.size(), 2u);
    // Grid rows 1-8 of the screen, 48 columns from column 16.
    EXPECT_EQ(waits[0].text(1, 16, 48), " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    // Row k of page p starts at (8 * p + k) * 16: the last row of page 0 is 7 * 16 = 70h, and that
    // of page 1 is 15 * 16 = F0h.
    EXPECT_EQ(waits[0].text(8, 16, 48), " 70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F");
    EXPECT_EQ(waits[1].text(1, 16, 48), " 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F");
    EXPECT_EQ(waits[1].text(8, 16, 48), " F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF");
    // The page lives in dialog_state and not in the dialog call, which is why the next run opens
    // on the upper half without another PgDn.
    EXPECT_EQ(dialog_state.color_grid_page, 1);
    keys({KEY_ESC});
    // The snapshots of the first run are dropped so that the count and waits[0] below speak of the
    // second run alone.
    waits.clear();
    EXPECT_EQ(bounded(color_dialog), 0);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].text(1, 16, 48), " 80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F");
    keys({KEY_PGUP, KEY_ESC});
    EXPECT_EQ(bounded(color_dialog), 0);
    EXPECT_EQ(dialog_state.color_grid_page, 0);
}

TEST_F(ColorDialogTest, SampleCellsAreInTheirOwnAttribute)
{
    keys({KEY_PGDN, KEY_ESC});
    EXPECT_EQ(bounded(color_dialog), 0);
    ASSERT_EQ(waits.size(), 2u);
    for (int page = 0; page < 2; ++page)
        for (int k = 0; k < 8; ++k)
            for (int j = 0; j < 16; ++j) {
                // The attribute a cell must show. For page 1, k = 2, j = 5 it is (8 + 2) * 16 + 5
                // = 165, or A5h, in the three cells from column 31 of screen row 3.
                int a = (8 * page + k) * 16 + j;
                // A sample whose three cells differ yields -1, which no value from 0 to 255 can
                // equal, so mixed cells fail too.
                EXPECT_EQ(waits[page].attr(1 + k, 16 + 3 * j, 3), a) << page << " " << k << " " << j;
            }
}

TEST_F(ColorDialogTest, TwelveRowsLeaveNoRoomForTheGrid)
{
    use_screen(12, 80);
    // PgDn comes first to show that it does not disturb the dialog when there is no grid to flip:
    // Down and + after it must still take Default to 17h.
    keys({KEY_PGDN, KEY_DOWN, '+', KEY_ESC, 'N'});
    EXPECT_EQ(bounded(color_dialog), 1);
    ASSERT_FALSE(waits.empty());
    // The last snapshot is the one in which the + already shows.
    EXPECT_TRUE(matches_dialog_golden("color_dialog_12_rows", waits.back().dump));
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x17);
}

TEST_F(ColorDialogTest, NarrowScreensShowNoGridAndTinyOnesNoDialog)
{
    // The sizes stand on both sides of each limit: the dialog opens from 12 rows and 24 columns,
    // and the grid, 48 cells wide, appears at 50 columns but not at 49.
    struct Size {
        int rows, cols;
        int result;      // 0: refused with a beep
        bool grid;
    };
    static const Size SIZES[] = {{25, 50, 1, true}, {25, 49, 1, false}, {25, 24, 1, false},
                                 {12, 24, 1, false}, {11, 80, 0, false}, {25, 23, 0, false}};
    for (const Size &z : SIZES) {
        use_screen(z.rows, z.cols);
        // Without this the + of the previous size would still be in force, and the next one would
        // give 27h where 17h is expected.
        color_state.color_defaults = COLOR_BUILTIN;
        color_load(1);
        waits.clear();
        // Taken anew for each size, since the dump depends on it. Both outcomes are held to it: a
        // refusal must draw nothing, and a finished dialog must restore what it covered.
        std::string screen = headless_screen_dump(true);
        if (z.result)
            keys({KEY_DOWN, '+', KEY_ESC, 'N'});
        else
            keys({KEY_ESC});
        mark_beeps();
        EXPECT_EQ(bounded(color_dialog), z.result) << z.rows << "x" << z.cols;
        // A refusal beeps once and returns before any input wait, so the Esc is still in the queue
        // afterwards.
        if (!z.result) {
            EXPECT_EQ(beeps(), 1u) << z.rows << "x" << z.cols;
            EXPECT_TRUE(waits.empty()) << z.rows << "x" << z.cols;
            EXPECT_EQ(headless_input_pending(), 1u) << z.rows << "x" << z.cols;
            EXPECT_EQ(headless_screen_dump(true), screen) << z.rows << "x" << z.cols;
            // The Esc nobody read goes with the script.
            headless_input_disable();
            // Left in the queue, the Esc would be the first key of the next size's dialog and end
            // it before any edit.
            headless_input_enable();
            continue;
        }
        ASSERT_FALSE(waits.empty()) << z.rows << "x" << z.cols;
        // The start of the first sample row stands for the whole grid. It would be on either
        // page's screen only if page 0 is the one in view, and no PgDn is sent here.
        bool grid = waits[0].dump.find(" 00 01 02 03") != std::string::npos;
        EXPECT_EQ(grid, z.grid) << z.rows << "x" << z.cols;
        EXPECT_NE(waits[0].dump.find("Screen Colors"), std::string::npos) << z.rows << "x" << z.cols;
        EXPECT_EQ(color_attr(CLR_DEFAULT), 0x17) << z.rows << "x" << z.cols;
        EXPECT_EQ(headless_screen_dump(true), screen) << z.rows << "x" << z.cols;
    }
}

TEST_F(ColorDialogTest, TheBorderColourFollowsTheFirstRow)
{
    // The border starts at 9, which the colour table knows nothing of. Two steps from the table's
    // 00h give 2, so the final value shows that the dialog set the border from the table and did
    // not count on from 9.
    VioState st = {.type = VIO_STATE_OVERSCAN, .value = 9};
    EXPECT_EQ(vio_set_state(&st), 0);
    // The third + falls on the Default row and must leave the border alone.
    keys({'+', '+', KEY_DOWN, '+', KEY_ESC, 'N'});
    EXPECT_EQ(bounded(color_dialog), 1);
    EXPECT_EQ(overscan(), 2u);
    EXPECT_EQ(color_attr(CLR_SCREEN_BORDER), 0x02);
}

// One kind of screen, with or without a visible border, and the colour in which it must show the
// border row's name.
struct BorderLook {
    bool shown;
    int name_attr;   // attribute of the border row's name cells with border colour 0Ch
};

TEST_F(ColorDialogTest, TheBorderRowPreviewsOnlyWhereTheScreenShowsABorder)
{
    // Without a border on the screen the row's name keeps the window colour: it would
    // show a colour nothing on the screen takes.
    static const BorderLook CASES[] = {{false, 0x17}, {true, 0x0C}};
    for (const BorderLook &c : CASES) {
        use_screen(25, 80);
        // Set after use_screen, which rebuilds the screen model, so that the flag applies to the
        // new one.
        headless_screen_set_overscan(c.shown);
        color_state.color_defaults = COLOR_BUILTIN;
        color_load(1);
        waits.clear();
        keys({KEY_RIGHT, 'C', KEY_ESC, 'N'});
        EXPECT_EQ(bounded(color_dialog), 1) << c.shown;
        // Right, C and Esc make three waits; the last snapshot is the first with 0Ch in it.
        ASSERT_EQ(waits.size(), 3u) << c.shown;
        EXPECT_EQ(waits[2].text(ROLE_TOP, ROLE_LEFT, 19), " 0C Screen Border  ") << c.shown;
        EXPECT_EQ(waits[2].attr(ROLE_TOP, ROLE_LEFT + 4, 18), c.name_attr) << c.shown;
        // The border colour goes to the platform in both cases; what differs is the preview in the
        // row.
        EXPECT_EQ(overscan(), 0x0C) << c.shown;
    }
}

TEST_F(ColorDialogTest, MouseButtonsFlipTheGridAndLeave)
{
    open_mouse();
    uint64_t t0 = headless_clock_now();
    // 04h is a left press and 10h a right press, with a report of no buttons as the release after
    // each. The left one flips the page, and the right one leaves the dialog as Esc does.
    headless_mouse(0x04, 3, 3, t0 + 10);
    headless_mouse(0x00, 3, 3, t0 + 20);
    headless_mouse(0x10, 3, 3, t0 + 30);
    headless_mouse(0x00, 3, 3, t0 + 40);
    EXPECT_EQ(bounded(color_dialog), 0);
    EXPECT_EQ(dialog_state.color_grid_page, 1);
    // The release that follows the right press has to be taken from the queue as well.
    EXPECT_EQ(headless_input_pending(), 0u);
}

TEST_F(ColorDialogTest, AHeldButtonFlipsThePageOnce)
{
    open_mouse();
    uint64_t t0 = headless_clock_now();
    // Pressed, dragged while held, then released: one flip.
    headless_mouse(0x04, 3, 3, t0 + 10);
    // 02h reports movement with the button still down, which must not be taken for a new press.
    headless_mouse(0x02, 3, 4, t0 + 20);
    headless_mouse(0x02, 3, 5, t0 + 30);
    headless_mouse(0x00, 3, 5, t0 + 40);
    // A step of 100 ms puts the Esc behind the release at 40 ms; the usual 10 ms would let it
    // arrive together with the press.
    keys({KEY_ESC}, 100);
    EXPECT_EQ(bounded(color_dialog), 0);
    EXPECT_EQ(dialog_state.color_grid_page, 1);
}

TEST_F(ColorDialogTest, EndedInputEndsTheDialog)
{
    // With or without a mouse, a script that runs out ends the dialog like Esc.
    open_mouse();
    // The script has no Esc and no answer. The change is still reported and kept, and the question
    // ends with neither a save nor a reload.
    keys({KEY_DOWN, '+'});
    EXPECT_EQ(bounded(color_dialog), 1);
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x17);
    EXPECT_EQ(saves + reloads, 0);
}

TEST_F(ColorDialogTest, AMonochromeScreenEditsTheMonochromeColumn)
{
    headless_screen_set_mono(true);
    // The screen has to be initialised again for scr.color_display to follow the switch to
    // monochrome; the assertion makes sure of it before any key is sent.
    scr_init();
    ASSERT_FALSE(scr.color_display);
    keys({KEY_DOWN, KEY_RIGHT, 'F', KEY_ESC, 'N'});
    EXPECT_EQ(bounded(color_dialog), 1);
    EXPECT_EQ(color_attr(CLR_DEFAULT), 0x0F);
    // Here the edit belongs in column 0 of the pair, and column 1 must keep its built-in value.
    EXPECT_EQ(color_state.color_defaults.pair[CLR_DEFAULT][0], 0x0F);
    EXPECT_EQ(color_state.color_defaults.pair[CLR_DEFAULT][1], COLOR_BUILTIN.pair[CLR_DEFAULT][1]);
}

}  // namespace

namespace {

// Any run of keys changes only the nine roles, keeps the border colour to four bits and
// leaves the colour table and its defaults in step; fixed seeds, so each run repeats.
TEST_F(ColorDialogTest, AnyKeysKeepTheTablesInStep)
{
    // The + stands twice and so comes up twice as often. Esc is not in the pool, so a script
    // cannot close the dialog before the Esc appended to it.
    static const int POOL[] = {'+', '-', '+', KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_PGUP,
                               KEY_PGDN, '0', '7', '9', 'a', 'F', 'g', ' ', KEY_ENTER, KEY_HOME};
    static const unsigned SEEDS[] = {3, 17, 256, 4242, 65521};
    for (unsigned seed : SEEDS) {
        color_state.color_defaults = COLOR_BUILTIN;
        color_load(1);
        ColorTable table_before = color_state.color_table;
        unsigned x = seed;
        std::vector<int> script;
        for (int i = 0; i < 300; ++i) {
            // A linear congruential step whose unsigned overflow is well defined. The upper bits
            // choose the key because the low bits of such a sequence repeat quickly. Seed 3 gives
            // 3310558080, whose upper half is 50515, and 50515 % 18 = 7 picks KEY_PGUP.
            x = x * 1103515245u + 12345u;
            script.push_back(POOL[(x >> 16) % (sizeof POOL / sizeof POOL[0])]);
        }
        script.insert(script.end(), {KEY_ESC, 'N'});
        keys(script);
        // The result is not checked: random keys may end on the starting colours, and then the
        // dialog returns 0 without a question. The N would stay queued in that case, so the input
        // is switched off and on before the next seed.
        bounded(color_dialog);
        headless_input_disable();
        headless_input_enable();
        EXPECT_LE(color_attr(CLR_SCREEN_BORDER), 0x0F) << seed;
        for (int s = 0; s < CLR_SLOTS; ++s) {
            bool role = false;
            for (const ColorRole &r : color_roles)
                role = role || r.slot == s;
            // These two slots are held to none of the rules below.
            if (s == CLR_SAMPLE || s == CLR_STARTUP)
                continue;
            // A slot that no role row names must come through the whole script untouched.
            if (!role) {
                EXPECT_EQ(color_state.color_table.slot[s], table_before.slot[s]) << seed << " slot " << s;
            }
            // Holds for role slots and the others alike: after any edit the colour column of the
            // defaults equals the table in use.
            EXPECT_EQ(color_state.color_defaults.pair[s][1], color_state.color_table.slot[s]) << seed << " slot " << s;
            EXPECT_EQ(color_state.color_defaults.pair[s][0], COLOR_BUILTIN.pair[s][0]) << seed << " slot " << s;
        }
    }
}

}  // namespace
