// Sustained input: 10,000 seeded random keys, terminal bytes, mouse events and a few window
// resizes into the list view on the headless back end, with the invariants of the entry
// store and the view checked after each. Any failure names the seed and the event.
#include "base/start.h"
#include "filelist/entry.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/mou.h"
#include "screen/mainmenu.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace {

int16_t exit_refused(int16_t &) { return 27; }

// Bytes a terminal sends, among them sequences the decoder must take apart.
const char *const TERMINAL_BYTES[] = {
    "\x1b[A", "\x1b[B", "\x1b[5~", "\x1b[6~", "\x1b[1;5A", "\x1b[1;3B", "\x1bOP", "\x1b[15;2~",
    "\x1b[<0;10;5M", "\x1b[<0;10;5m", "\x1b[<64;3;4M", "\x1b[<65;3;4M", "\x1b[M !!",
    "\x1b[200~pasted text\x1b[201~", "\x1b[97;5u", "\x1b", "\x1b[", "\xc3\xa9", "\xe2\x94",
    "\x1b[999;999H", "\x1b[<35;200;300M",
};

const struct {
    int rows, cols;
} SIZES[] = {{25, 80}, {15, 80}, {50, 132}, {10, 40}, {3, 20}, {25, 80}};

class FaultRandomInput : public AppTest {
protected:
    // A wait that never ends inside one pass cannot be bounded by passes: a real-time
    // alarm ends the test process instead, so the fault fails the test.
    void SetUp() override
    {
        AppTest::SetUp();
        ::alarm(120);
    }
    void TearDown() override
    {
        ::alarm(0);
        AppTest::TearDown();
    }

    // Runs main-loop passes until the input is used up, at most `bound` of them.
    bool run(int bound)
    {
        for (int i = 0; i < bound; ++i)
            if (static_cast<int>(list_main_pass()) == APP_SCRIPT_DONE && headless_input_pending() == 0)
                return true;
        return false;
    }

    // The invariants; the first that fails is described, or "" when all hold.
    std::string broken()
    {
        const EntryList &l = entry_list;
        std::ostringstream why;
        if (l.last < 0 || l.last > l.capacity)
            why << "last " << l.last << " outside 0.." << l.capacity;
        int live = 0;
        for (int i = 1; i <= l.last && why.str().empty(); ++i) {
            const FileEntry &e = l.entries[i];
            if (e.mark == MARK_REMOVED)
                continue;
            ++live;
            if (e.mark != MARK_TAGGED && e.mark != MARK_UNTAGGED)
                why << "entry " << i << " has mark " << e.mark;
            else if (!e.name)
                why << "entry " << i << " has no name";
            else if (e.command && std::strlen(e.command) > ENTRY_COMMAND_MAX)
                why << "entry " << i << " has a command of " << std::strlen(e.command);
        }
        if (why.str().empty() && live != l.live)
            why << "live " << l.live << " but " << live << " entries are not removed";
        if (why.str().empty() && (list_view.row < 1 || list_view.row > video.list_rows))
            why << "cursor row " << list_view.row << " outside 1.." << video.list_rows;
        if (why.str().empty() && list_view.top < 1)
            why << "top entry " << list_view.top;
        if (why.str().empty() && l.last > 0 && list_view.top > l.last)
            why << "top entry " << list_view.top << " past the last " << l.last;
        if (why.str().empty() && l.last > 0 && list_view.top + list_view.row - 1 > l.last)
            why << "cursor on entry " << list_view.top + list_view.row - 1 << " past the last " << l.last;
        if (why.str().empty() && (list_main.edit_col < 0 || list_main.edit_col >= video.list_cols))
            why << "text cursor column " << list_main.edit_col << " outside the screen of " << video.list_cols;
        if (why.str().empty() && std::strlen(list_main.edit_buffer) > static_cast<size_t>(EDIT_MAX))
            why << "edit buffer of " << std::strlen(list_main.edit_buffer);
        return why.str();
    }
};

TEST_F(FaultRandomInput, AMenuOpenWhenTheInputEndsIsLeft)
{
    static const struct {
        const char *what;
        bool button_held;
    } CASES[] = {
        {"no button held", false},
        {"the left button held", true},
    };
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.what);
        make_file("A.TXT");
        headless_key_code(' ');
        ASSERT_EQ(init({}), 0);
        list_main_reset();
        main_menu_ops.exit = exit_refused;
        ASSERT_TRUE(run(50));
        // Esc at the root opens the main menu; then the script ends, maybe mid-press.
        headless_key_code(27);
        if (c.button_held)
            headless_mouse(MOUSE_BN1_DOWN, 12, 40);
        EXPECT_TRUE(run(50));
        list_free();
    }
}

TEST_F(FaultRandomInput, TenThousandEventsKeepTheStoreAndTheViewWhole)
{
    for (int i = 1; i <= 40; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, i % 7 ? "F%02d.TXT" : "a long name number %02d.text", i);
        make_file(name, std::string(static_cast<size_t>(i * 37), 'x'));
    }
    make_file("SUB/INNER.TXT", "in");
    make_file("SUB/DEEPER/LAST.TXT", "last");
    make_dir("EMPTY");

    headless_key_code(' ');
    ASSERT_EQ(init({}), 0);
    list_main_reset();
    // The exit item (and the shell) would end or leave the test process.
    main_menu_ops.exit = exit_refused;
    main_menu_ops.shell = exit_refused;
    ASSERT_TRUE(run(50));

    constexpr uint32_t SEED = 20261220;
    std::mt19937 rng(SEED);
    uint64_t now = 0;
    for (int event = 0; event < 10000; ++event) {
        uint32_t kind = rng() % 100;
        std::string what;
        now += rng() % 400;
        if (kind < 40) {
            // A character, a control character or any scan code.
            int code = kind < 20 ? 32 + static_cast<int>(rng() % 95)
                       : kind < 28 ? 1 + static_cast<int>(rng() % 31)
                                   : -static_cast<int>(1 + rng() % 140);
            what = "key " + std::to_string(code);
            headless_key_code(code, now);
        } else if (kind < 60) {
            static const int COMMON[] = {-80, -72, -81, -73, -71, -79, -75, -77, 13, 27, 9, -15,
                                         8, -83, -82, -117, -118, -132, -31, -30, -20};
            int code = COMMON[rng() % std::size(COMMON)];
            what = "key " + std::to_string(code);
            headless_key_code(code, now);
        } else if (kind < 75) {
            const char *bytes = TERMINAL_BYTES[rng() % std::size(TERMINAL_BYTES)];
            what = "bytes " + ::testing::PrintToString(std::string(bytes));
            headless_bytes(bytes, now);
        } else if (kind < 99) {
            static const uint16_t STATES[] = {
                0, MOUSE_BN1_DOWN, MOUSE_BN2_DOWN, MOUSE_BN3_DOWN, MOUSE_MOTION,
                MOUSE_MOTION_WITH_BN1_DOWN, MOUSE_BN1_DOWN | MOUSE_BN2_DOWN};
            uint16_t fs = STATES[rng() % std::size(STATES)];
            int row = static_cast<int>(rng() % 27) - 1;
            int col = static_cast<int>(rng() % 82) - 1;
            what = "mouse " + std::to_string(fs) + " at " + std::to_string(row) + "," +
                   std::to_string(col);
            headless_mouse(fs, row < 0 ? 0 : row, col < 0 ? 0 : col, now);
        } else {
            const auto &sz = SIZES[rng() % std::size(SIZES)];
            what = "resize to " + std::to_string(sz.rows) + "x" + std::to_string(sz.cols);
            vio_use_headless(sz.rows, sz.cols);
            headless_key_code(-80, now);
        }
        ASSERT_TRUE(run(100)) << "seed " << SEED << ", event " << event << " (" << what
                              << "): the input was not used up";
        std::string why = broken();
        ASSERT_EQ(why, "") << "seed " << SEED << ", event " << event << " (" << what
                           << ") in " << start_state.listed_dir << "\n"
                           << headless_screen_dump();
    }
}

} // namespace
