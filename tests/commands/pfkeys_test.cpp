// The function-key table and the label line: its text for every shift class at 80 and
// 132 columns, the flush indicator, and when it is rebuilt and drawn.
#include "commands/commands_state.h"
#include "commands/pfkeys.h"

#include <gtest/gtest.h>

#include <string>

// Fills a small global key table before each fixture test and checks what the label line makes of
// it. pf_define files each definition under a mode and a slot; slots run from 1 to 48, twelve each
// for plain, shift, ctrl and alt keys. pf_label_text turns the first ten slots of one group into
// text, and pf_label_line keeps that text in pf and draws it through the callbacks in pf_line_ops.
// Both globals outlive a test, so the fixture puts the callbacks back and empties the table
// afterwards.
class PfLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        commands_reset_state();
        saved = pf_line_ops;
        ASSERT_EQ(pf_define(0, "1 (HLP) HELP /"), 0);
        ASSERT_EQ(pf_define(0, "2 (ED) E /"), 0);
        ASSERT_EQ(pf_define(0, "10 X"), 0);
        ASSERT_EQ(pf_define(0, "11 (F11) NOT SHOWN"), 0);
        // The lower-case prefix is deliberate: "s1" must land in slot 13 just as "S1" would.
        ASSERT_EQ(pf_define(0, "s1 (S1) SHIFTED"), 0);
        ASSERT_EQ(pf_define(0, "C1 (C1) CTRL"), 0);
        ASSERT_EQ(pf_define(0, "A1 (A1) ALT"), 0);
        ASSERT_EQ(pf_define(0, "A10 (A10) ALT TEN"), 0);
        // Mode 2 has a table of its own. Its line shows ZIP for key 1 and blanks for the rest, so
        // undefined keys do not fall back to mode 0.
        ASSERT_EQ(pf_define(2, "1 (ZIP) UNZIP"), 0);
    }
    void TearDown() override
    {
        pf_line_ops = saved;
        pf_clear_all();
        pf.flush_mode = 1;
        pf.pf_set_shown = PF_SET_REFRESH;
    }
    PfLineOps saved{};
};

struct LabelCase {
    int shift_class;
    int mode;
    int columns;
    bool flush;
    const char *want;
};

// In the indicators \x18 means on and \x19 means off. Classes 1 and 4 both show the shift keys,
// and class 0 shows S: as off.
static const LabelCase LABEL_CASES[] = {
    {0, 0, 80, true, " 1=HLP  2= ED  3=     4=     5=     6=     7=     8=     9=     10=  X S:\x19 F:\x18"},
    {0, 0, 80, false, " 1=HLP  2= ED  3=     4=     5=     6=     7=     8=     9=     10=  X S:\x19 F:\x19"},
    {1, 0, 80, true, " 1= S1  2=     3=     4=     5=     6=     7=     8=     9=     10=    S:\x18 F:\x18"},
    {4, 0, 80, false, " 1= S1  2=     3=     4=     5=     6=     7=     8=     9=     10=    S:\x18 F:\x19"},
    {2, 0, 80, true, " 1= C1  2=     3=     4=     5=     6=     7=     8=     9=     10=    C:\x18 F:\x18"},
    {3, 0, 80, true, " 1= A1  2=     3=     4=     5=     6=     7=     8=     9=     10=A10 A:\x18 F:\x18"},
    {0, 2, 80, true, " 1=ZIP  2=     3=     4=     5=     6=     7=     8=     9=     10=    S:\x19 F:\x18"},
    {0, 0, 132, true, " 1=HLP       2= ED       3=          4=          5=          6=          7=   "
                      "       8=          9=          10=  X      S:\x19 F:\x18"},
    {3, 0, 132, false, " 1= A1       2=          3=          4=          5=          6=          7=   "
                       "       8=          9=          10=A10      A:\x18 F:\x19"},
};

TEST_F(PfLabelTest, LineTextForEachShiftClassAndWidth)
{
    for (const LabelCase &c : LABEL_CASES) {
        std::string got = pf_label_text(c.shift_class, c.mode, c.columns, c.flush);
        EXPECT_EQ(got, c.want) << "class " << c.shift_class << " mode " << c.mode << " cols "
                               << c.columns << " flush " << c.flush;
        // At 80 columns: 1 leading blank, nine cells of 5 plus a gap of 2 (63), "10=" with its
        // label (6), a gap less one (1) and the indicators (7) make 78. At 132 the gap is 7, so 1
        // + 108 + 6 + 6 + 7 = 128.
        EXPECT_EQ(got.size(), c.columns == 80 ? 78u : 128u);
    }
}

TEST_F(PfLabelTest, EveryShiftClassWidthAndFlushStateEndsInItsIndicators)
{
    static const char *const SET[] = {" S:\x19", " S:\x18", " C:\x18", " A:\x18", " S:\x18"};
    // First slot of each class's group, indexed by class; class 4 shares slot 13 with class 1.
    static const int FIRST_SLOT[] = {1, 13, 25, 37, 13};
    for (int cls = 0; cls <= 4; ++cls)
        for (int columns : {80, 132})
            for (bool flush : {true, false}) {
                std::string got = pf_label_text(cls, 0, columns, flush);
                std::string tail = std::string(SET[cls]) + (flush ? " F:\x18" : " F:\x19");
                EXPECT_EQ(got.size(), columns == 80 ? 78u : 128u) << cls << " " << columns;
                EXPECT_EQ(got.substr(got.size() - 8), tail) << cls << " " << columns << " " << flush;
                const PfKeySlot *first = pf_slot(0, FIRST_SLOT[cls]);
                std::string label = first ? first->label : "";
                // The padding counts bytes, which works because the fixture's labels are ASCII and
                // at most three long; a longer one would wrap the unsigned subtraction.
                EXPECT_EQ(got.substr(1, 5), "1=" + std::string(3 - label.size(), ' ') + label)
                    << cls;
            }
}

TEST(PfLabelGap, FollowsTheScreenWidth)
{
    // A screen of 40 columns still gets the gap of 2 that 80 columns get.
    static const int CASES[][2] = {{80, 2}, {100, 4}, {132, 7}, {40, 2}};
    for (const auto &c : CASES)
        EXPECT_EQ(pf_label_gap(c[0]), c[1]) << c[0] << " columns";
}

static int fake_class = 0;
static int draws = 0;
// The raw byte is separate from the class: class 1 reports 0x02, and pf_label_line must hand back
// that byte, not the class.
static int fake_shift(uint8_t *raw)
{
    *raw = fake_class == 1 ? 0x02 : fake_class == 2 ? 0x04 : 0;
    return fake_class;
}
static int wide() { return 132; }
static void count_draw(const std::string &) { ++draws; }

TEST_F(PfLabelTest, RebuiltAndDrawnOnlyWhenTheShiftClassChanges)
{
    pf_line_ops = {.shift_state = fake_shift, .columns = wide, .draw = count_draw};
    fake_class = 0;
    draws = 0;
    pf.pf_set_shown = PF_SET_REFRESH;
    // Start-up builds the line without drawing it.
    EXPECT_EQ(pf_label_line(0, 0), 0);
    EXPECT_EQ(draws, 0);
    // The refresh marker has been replaced by the class the line was built for, which later calls
    // compare against.
    EXPECT_EQ(pf.pf_set_shown, 0);
    EXPECT_EQ(pf.pf_gap, 7);
    EXPECT_EQ(pf.pf_line, pf_label_text(0, 0, 132, true));

    // Class 0 is already shown, so even a call that may draw does nothing.
    pf_label_line(1, 0);
    EXPECT_EQ(draws, 0);
    fake_class = 1;
    EXPECT_EQ(pf_label_line(1, 0), 0x02);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(pf.pf_line, pf_label_text(1, 0, 132, true));

    // A refresh request rebuilds with the new flush state although the class is the same.
    pf.flush_mode = 0;
    // Without this marker the changed flush_mode would go unnoticed, since the class is still 1.
    pf.pf_set_shown = PF_SET_REFRESH;
    pf_label_line(1, 0);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(pf.pf_line, pf_label_text(1, 0, 132, false));
}

TEST_F(PfLabelTest, DefinitionsReplaceAndEmptySlots)
{
    // Slot 11 is stored although the label line stops at key 10.
    EXPECT_EQ(pf_slot(0, 11)->text, "NOT SHOWN");
    ASSERT_EQ(pf_define(0, "2 (NEW)   NEW TEXT"), 0);
    EXPECT_STREQ(pf_slot(0, 2)->label, "NEW");
    EXPECT_EQ(pf_slot(0, 2)->text, "NEW TEXT");
    // A key number followed only by blanks empties the slot, and pf_slot reports an empty slot as
    // null.
    ASSERT_EQ(pf_define(0, "2   "), 0);
    EXPECT_EQ(pf_slot(0, 2), nullptr);
    // A failed definition leaves the slot as it was.
    EXPECT_EQ(pf_define(0, "1 (UNCLOSED"), 1);
    EXPECT_STREQ(pf_slot(0, 1)->label, "HLP");
    EXPECT_EQ(pf_slot(0, 0), nullptr);
    EXPECT_EQ(pf_slot(0, 49), nullptr);
    EXPECT_EQ(pf_slot(5, 1), nullptr);
}

// A label is three columns of whole characters: a wide character counts two, a combining
// mark stays with its letter, and a shorter label is right-aligned by columns.
TEST_F(PfLabelTest, UnicodeLabelsTakeThreeColumnsOfWholeCharacters)
{
    // 日本語 keeps just its first character, because a second would make four columns. The split
    // literals, as in "\xC3\x9C" "be", stop the hex escape from swallowing the letters b and e as
    // further digits.
    static const struct {
        const char *definition;
        const char *label;
        const char *cell;
    } CASES[] = {
        {"3 (\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E) X", "\xE6\x97\xA5", " \xE6\x97\xA5"},
        {"3 (\xCE\xA9mega) X", "\xCE\xA9me", "\xCE\xA9me"},
        {"3 (\xC3\x9C" "bersicht) X", "\xC3\x9C" "be", "\xC3\x9C" "be"},
        {"3 (\xE2\x96\xA0) X", "\xE2\x96\xA0", "  \xE2\x96\xA0"},
        {"3 (e\xCC\x81x) X", "e\xCC\x81x", " e\xCC\x81x"},
        {"3 (a\xF0\x9F\x98\x80" "b) X", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
    };
    for (const auto &c : CASES) {
        ASSERT_EQ(pf_define(0, c.definition), 0) << c.definition;
        EXPECT_STREQ(pf_slot(0, 3)->label, c.label) << c.definition;
        std::string line = pf_label_text(0, 0, 80, true);
        // Including the gap and "4=" in the search proves that the cell is exactly three columns
        // wide, with nothing spilling over.
        std::string want = "3=" + std::string(c.cell) + "  4=";
        EXPECT_NE(line.find(want), std::string::npos) << c.definition << "\n" << line;
    }
}
