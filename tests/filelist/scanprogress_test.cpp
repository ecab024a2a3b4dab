// The progress box of a long directory listing, driven as the directory search drives it:
// the counts it shows, drawing only what changed, Esc without waiting for a key, and the
// messages of a listing cut short.
#include "filelist/scan.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/keyboard.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class ScanProgressTest : public AppTest {
protected:
    void TearDown() override
    {
        scan_read_box_close();
        AppTest::TearDown();
    }
    // The rows of the box (frame rows 9 to 14 of 80 x 25) as one text.
    std::string box_rows() const
    {
        std::string out;
        for (int r = 9; r <= 14; ++r)
            out += row(r) + "\n";
        return out;
    }
};

TEST_F(ScanProgressTest, TheBoxShowsTheCountsAndLeavesTheScreenAsItWas)
{
    launch();
    run();
    const std::string before = headless_screen_dump();
    static const struct {
        uint32_t done, total;
        const char *read, *found;  // the counters shown, null for a row without one
    } steps[] = {
        {1000, 0, "Entries Read:          1,000", nullptr},
        {250000, 0, "Entries Read:        250,000", nullptr},
        {250000, 1000000, "Entries Read:        250,000", "Entries Found:     1,000,000"},
        {999999, 1000000, "Entries Read:        999,999", "Entries Found:     1,000,000"},
    };
    for (const auto &s : steps) {
        EXPECT_TRUE(scan_read_progress(s.done, s.total)) << s.done;
        std::string shown = box_rows();
        EXPECT_NE(shown.find("Reading Directory . . ."), std::string::npos) << shown;
        EXPECT_NE(shown.find(" Esc to Stop "), std::string::npos) << shown;
        EXPECT_NE(shown.find(s.read), std::string::npos) << s.done << "\n" << shown;
        if (s.found) {
            EXPECT_NE(shown.find(s.found), std::string::npos) << s.total << "\n" << shown;
        }
    }
    // The same counts again draw nothing new.
    const std::string drawn = headless_screen_dump();
    EXPECT_TRUE(scan_read_progress(999999, 1000000));
    EXPECT_EQ(headless_screen_dump(), drawn);
    scan_read_box_close();
    EXPECT_EQ(headless_screen_dump(), before);
}

TEST_F(ScanProgressTest, EscStopsTheSearchAndIsTakenOtherKeysWait)
{
    launch();
    run();
    // A key other than Esc is left for the list; the search goes on.
    headless_key_code('x');
    EXPECT_TRUE(scan_read_progress(10, 0));
    EXPECT_EQ(headless_input_pending(), 1u);
    EXPECT_EQ(keyboard_get(), 'x');
    // Esc stops it, and no key is left behind.
    headless_key_code(KEY_ESC);
    EXPECT_FALSE(scan_read_progress(20, 0));
    EXPECT_EQ(headless_input_pending(), 0u);
    // Without a key the callback never waits: it returns at once.
    EXPECT_TRUE(scan_read_progress(30, 0));
}

TEST_F(ScanProgressTest, EscDuringASlowListingShowsWhatWasReadAndSaysSo)
{
    for (int i = 0; i < 3000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.DAT", i);
        make_file(name);
    }
    launch();
    run();
    ASSERT_EQ(entry_list.last, 3000);
    static const struct {
        uint64_t ms_per_read;  // the fake clock's step at each read: how slow the disk is
        bool esc;              // Esc is waiting when the listing starts
        bool stopped;
    } cases[] = {
        {0, true, false},      // a quick listing never shows the box nor looks at the keys
        {100, false, false},   // a slow one shows it and runs to the end
        {100, true, true},     // Esc in it stops the listing
    };
    for (const auto &c : cases) {
        const std::string before = headless_screen_dump();
        headless_clock_step(c.ms_per_read);
        if (c.esc)
            headless_key_code(KEY_ESC);
        scan_listing(SCAN_RESET_SPEC);
        headless_clock_step(0);
        EXPECT_EQ(scan_state.stopped, c.stopped ? 1 : 0) << c.ms_per_read << c.esc;
        if (c.stopped) {
            EXPECT_LT(entry_list.last, 3000);
            EXPECT_EQ(headless_input_pending(), 0u) << "the Esc was taken";
            EXPECT_EQ(scan_state.message, scan_stopped_text(entry_list.last));
            // The list shows what was read, the message line says how much.
            run();
            EXPECT_NE(row(24).find(scan_state.message), std::string::npos) << headless_screen_dump();
        } else {
            EXPECT_EQ(entry_list.last, 3000) << c.ms_per_read;
            EXPECT_EQ(scan_state.message, "");
            // The box is gone again, whether it was drawn or not.
            EXPECT_EQ(headless_screen_dump(), before) << c.ms_per_read;
            if (c.esc) {
                EXPECT_EQ(headless_input_pending(), 1u) << "the quick listing left the key";
                run();
            }
        }
    }
}

TEST(ScanStoppedText, SaysHowManyEntriesWereRead)
{
    static const struct {
        int32_t read;
        const char *text;
    } cases[] = {
        {0, "Listing stopped with Esc: 0 entries read"},
        {12345, "Listing stopped with Esc: 12,345 entries read"},
        {1000000, "Listing stopped with Esc: 1,000,000 entries read"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scan_stopped_text(c.read), c.text) << c.read;
}

}  // namespace
