// Tagging on the headless screen: the tag-menu rules over one fixture listing with the
// totals after each step, Tag Entry, the menu and its by-Name dialog, exclusion and its
// effect on the counts and the status line, and the mouse.
#include "base/settings.h"
#include "commands/cmdrun.h"
#include "commands/pfkeys.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/tag.h"
#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/mou.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mainmenu.h"
#include "support/app_fixture.h"
#include "support/entries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint16_t TODAY = fdate_pack(2024, 5, 17);
constexpr uint16_t OLD = fdate_pack(2019, 1, 2);

class TagTest : public AppTest {
protected:
    // A listing of plain files, a directory and a volume label that the rules must see
    // apart: sizes are powers of two so that every total names its entries.
    void SetUp() override
    {
        AppTest::SetUp();
        pass_bound = 100;
        headless_date_time_set(2024, 5, 17, 12, 0, 0);
        make_file("A.TXT", std::string(1, 'a'));
        make_file("B.TXT", std::string(2, 'b'));
        make_file("C.DOC", std::string(4, 'c'));
        make_file("D.TXT", std::string(8, 'd'));
        make_file("LABEL.TXT", std::string(16, 'l'));
        make_dir("X.TXT");
        headless_key_code(' ');
        ASSERT_EQ(init({}), 0);
        list_main_reset();
        // Marks the fixture does not get from the disk: archive bits, dates, the label.
        set("A.TXT", FILE_ARCHIVED, TODAY);
        set("B.TXT", 0, OLD);
        set("C.DOC", FILE_ARCHIVED, OLD);
        set("D.TXT", 0, TODAY);
        set("LABEL.TXT", FILE_VOLUME | FILE_ARCHIVED, TODAY);
        set("X.TXT", FILE_DIRECTORY | FILE_ARCHIVED, TODAY);
        tag_update_total();
    }

    void set(const char *name, uint8_t attr, uint16_t date)
    {
        FileEntry *e = test_entry(name);
        ASSERT_NE(e, nullptr) << name;
        e->attr = attr;
        e->date = date;
    }
    std::set<std::string> tagged()
    {
        std::set<std::string> out;
        for (int16_t i = 1; i <= entry_list.last; ++i)
            if (entry_list.entries[i].name && entry_list.entries[i].mark == MARK_TAGGED)
                out.insert(entry_list.entries[i].name);
        return out;
    }
    // Puts the cursor on `name` (the listing fits in the window).
    void cursor_to(const char *name)
    {
        list_view.top = 1;
        list_view.row = static_cast<int16_t>(test_index_of(name));
        ASSERT_GT(list_view.row, 0) << name;
    }
    // The screen row showing `name` (its stem and extension in their columns), 0 for none.
    int screen_row_of(const char *name)
    {
        std::string n = name;
        size_t dot = n.find('.');
        std::string stem = n.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : n.substr(dot + 1);
        for (int r = 1; r <= video.list_rows; ++r) {
            std::string text = row(r);
            if (text.rfind(stem + " ", 0) == 0 && text.find(" " + ext + " ") != std::string::npos)
                return r;
        }
        return 0;
    }
};

// What a rule hands its menu for a list code.
constexpr int16_t REDRAW_ITEM = main_menu_code(ListCode::REDRAW);
constexpr int16_t TOP_ITEM = main_menu_code(ListCode::TOP);

constexpr int64_t ALL = 1 + 2 + 4 + 8 + 16;  // every listed entry; the directory has size 0

struct RuleStep {
    char letter;
    const char *pattern;                 // typed into the by-Name dialog
    std::vector<std::string> tagged;     // the tagged entries afterwards
    int16_t code;
    int64_t total;
    int16_t active;
};

// One sequence over the same listing: each rule starts from what the one before left.
static const RuleStep RULE_STEPS[] = {
    {'M', nullptr, {"A.TXT", "C.DOC"}, REDRAW_ITEM, 1 + 4, 1},
    {'U', nullptr, {}, REDRAW_ITEM, ALL, 0},
    {'T', nullptr, {"A.TXT", "D.TXT"}, REDRAW_ITEM, 1 + 8, 1},
    // Rules only add: Modified keeps what Today tagged.
    {'M', nullptr, {"A.TXT", "C.DOC", "D.TXT"}, REDRAW_ITEM, 1 + 4 + 8, 1},
    {'U', nullptr, {}, REDRAW_ITEM, ALL, 0},
    {'N', "*.TXT", {"A.TXT", "B.TXT", "D.TXT"}, REDRAW_ITEM, 1 + 2 + 8, 1},
    {'I', nullptr, {"C.DOC"}, REDRAW_ITEM, 4, 1},
    {'I', nullptr, {"A.TXT", "B.TXT", "D.TXT"}, REDRAW_ITEM, 1 + 2 + 8, 1},
    {'U', nullptr, {}, REDRAW_ITEM, ALL, 0},
    // Invert with nothing tagged tags every file: the total is then all file sizes.
    {'I', nullptr, {"A.TXT", "B.TXT", "C.DOC", "D.TXT"}, REDRAW_ITEM, 1 + 2 + 4 + 8, 1},
    {'U', nullptr, {}, REDRAW_ITEM, ALL, 0},
    // The program's matcher: a star never spans the dot, letter case never counts.
    {'N', "b*", {}, REDRAW_ITEM, ALL, 0},
    {'N', "b*.*", {"B.TXT"}, REDRAW_ITEM, 2, 1},
    {'N', "*.DOC", {"B.TXT", "C.DOC"}, REDRAW_ITEM, 2 + 4, 1},
    {'S', nullptr, {}, TOP_ITEM, 2 + 4, 0},
};

TEST_F(TagTest, RulesTagPlainFilesOnlyAndKeepTheTotalsRight)
{
    for (const RuleStep &s : RULE_STEPS) {
        std::string what = std::string("rule ") + s.letter + (s.pattern ? std::string(" ") + s.pattern : "");
        if (s.pattern) {
            for (const char *p = s.pattern; *p; ++p)
                headless_key_code(*p);
            headless_key_code(KEY_ENTER);
        }
        EXPECT_EQ(tag_rule(s.letter), s.code) << what;
        std::set<std::string> want(s.tagged.begin(), s.tagged.end());
        EXPECT_EQ(tagged(), want) << what;
        EXPECT_EQ(list_layout_state.displayed_total, s.total) << what;
        EXPECT_EQ(list_main.tag_total_active, s.active) << what;
        EXPECT_EQ(headless_input_pending(), 0u) << what;
    }
    // Select Tagged left the two tagged files, none tagged.
    ASSERT_EQ(entry_list.last, 2);
    EXPECT_EQ(entry_list.live, 2);
    EXPECT_STREQ(entry_list.entries[1].name, "B.TXT");
    EXPECT_STREQ(entry_list.entries[2].name, "C.DOC");
}

TEST_F(TagTest, UntagAllUntagsADirectoryTaggedByKeyAndCurrentFileTagsTheCursorEntry)
{
    cursor_to("X.TXT");
    EXPECT_EQ(tag_rule('C'), REDRAW_ITEM);
    EXPECT_EQ(test_entry("X.TXT")->mark, MARK_TAGGED) << "Current File does not look at the kind";
    EXPECT_EQ(list_main.tag_total_active, 1);
    EXPECT_EQ(list_layout_state.displayed_total, 0) << "only the directory is tagged";
    // Current File on a tagged entry leaves it tagged.
    EXPECT_EQ(tag_rule('C'), REDRAW_ITEM);
    EXPECT_EQ(test_entry("X.TXT")->mark, MARK_TAGGED);
    EXPECT_EQ(tag_rule('U'), REDRAW_ITEM);
    EXPECT_TRUE(tagged().empty());
    EXPECT_EQ(list_layout_state.displayed_total, ALL);
    EXPECT_EQ(list_main.tag_total_active, 0);
}

TEST_F(TagTest, ByNameLeftWithEscChangesNothingAndKeepsTheMenuOpen)
{
    tag_rule('M');
    headless_key_code('*');
    headless_key_code(KEY_ESC);
    EXPECT_EQ(tag_rule('N'), 27);
    EXPECT_EQ(tagged(), (std::set<std::string>{"A.TXT", "C.DOC"}));
    EXPECT_EQ(list_layout_state.displayed_total, 1 + 4);
}

TEST_F(TagTest, TagEntryTogglesAndMovesDownAndStaysOnTheLastEntry)
{
    cursor_to("A.TXT");
    headless_key_code('`');
    run();
    EXPECT_EQ(test_entry("A.TXT")->mark, MARK_TAGGED);
    EXPECT_EQ(list_view.top + list_view.row - 1, test_index_of("A.TXT") + 1) << "the cursor went down";
    EXPECT_EQ(list_layout_state.displayed_total, 1);
    EXPECT_EQ(list_main.tag_total_active, 1);
    EXPECT_NE(row(0).find("1"), std::string::npos) << row(0);

    cursor_to("A.TXT");
    headless_key_code('`');
    run();
    EXPECT_EQ(test_entry("A.TXT")->mark, MARK_UNTAGGED) << "a second Tag Entry untags";
    EXPECT_EQ(list_main.tag_total_active, 0);
    EXPECT_EQ(list_layout_state.displayed_total, ALL);

    int16_t last = entry_list.last;
    list_view.top = 1;
    list_view.row = last;
    const char *name = entry_list.entries[last].name;
    headless_key_code('`');
    run();
    EXPECT_EQ(list_view.row, last) << "the cursor stays on the last entry";
    EXPECT_EQ(entry_list.entries[last].mark, MARK_TAGGED) << name;
    int r = screen_row_of(name);
    ASSERT_GT(r, 0) << headless_screen_dump();
    EXPECT_EQ(headless_screen_attr(r, 0), list_cursor_tag_attr()) << "the cursor shows on the tag";
    EXPECT_NE(list_cursor_tag_attr(), color_attr(CLR_TAG));
}

// A run that stops on a row clears the tags after it; the tags before it stay, and the
// status total goes on counting them instead of falling to zero.
TEST_F(TagTest, ClearingCommandsAfterARowKeepsTheTotalOfTheTagsBeforeIt)
{
    static const struct {
        const char *what;
        std::vector<const char *> tags;
        const char *from;          // the first entry cleared
        int64_t total;
        int16_t active;
    } cases[] = {
        {"a tag before the cleared rows", {"A.TXT"}, "C.DOC", 1, 1},
        {"tags on both sides", {"A.TXT", "B.TXT", "D.TXT"}, "C.DOC", 1 + 2, 1},
        {"every tag cleared", {"C.DOC", "D.TXT"}, "B.TXT", ALL, 0},
        {"nothing tagged", {}, "A.TXT", ALL, 0},
    };
    for (const auto &c : cases) {
        for (int16_t i = 1; i <= entry_list.last; ++i)
            entry_list.entries[i].mark = MARK_UNTAGGED;
        for (const char *name : c.tags)
            test_entry(name)->mark = MARK_TAGGED;
        tag_update_total();
        int16_t from = static_cast<int16_t>(test_index_of(c.from));
        list_clear_commands(from, from);
        EXPECT_EQ(list_layout_state.displayed_total, c.total) << c.what;
        EXPECT_EQ(list_main.tag_total_active, c.active) << c.what;
        status_show_total();
        EXPECT_EQ(list_layout_state.displayed_total, c.total) << c.what;
    }
}

// With flush on, Enter with nothing typed stops the run at a tagged row when no command
// has run yet (it has none to repeat); the tag stays and so does its total on the status
// line. A function key on a row below the tagged file instead runs its own command on it.
TEST_F(TagTest, AStoppedRunKeepsTheTaggedTotal)
{
    ASSERT_EQ(pf_define(0, "2 (RD) /RD"), 0);
    cmd_state.last_command.clear();
    pf.flush_mode = 1;
    cursor_to("B.TXT");
    headless_key_code('`');
    run();
    ASSERT_EQ(list_layout_state.displayed_total, 2);
    cursor_to("D.TXT");
    headless_key_code(KEY_ENTER);
    run();
    EXPECT_EQ(test_entry("B.TXT")->mark, MARK_TAGGED);
    EXPECT_EQ(list_main.tag_total_active, 1);
    EXPECT_EQ(list_layout_state.displayed_total, 2);
    int r = screen_row_of("B.TXT");
    EXPECT_NE(row(r).find("*rc=-11"), std::string::npos) << row(r);
    EXPECT_NE(row(0).find("          2 ("), std::string::npos) << row(0);
    // F2 reads the directory again for the tagged row, which consumes its tag.
    headless_key_code(KEY_F1 - 1);
    run();
    EXPECT_EQ(test_entry("B.TXT")->mark, MARK_UNTAGGED);
    EXPECT_EQ(list_main.tag_total_active, 0);
    EXPECT_EQ(cmd_state.last_command, "/F2");
}

TEST_F(TagTest, TagMenuFromItsKeyRunsTheChosenRuleAndRedrawsTheTaggedRows)
{
    // Alt+T, then N for by Name, the pattern and Enter.
    for (int c : {static_cast<int>(KEY_ALT_T), static_cast<int>('N'), static_cast<int>('*'),
                  static_cast<int>('.'), static_cast<int>('D'), static_cast<int>('O'),
                  static_cast<int>('C'), static_cast<int>(KEY_ENTER), static_cast<int>(KEY_DOWN)})
        headless_key_code(c);
    run();
    EXPECT_EQ(tagged(), (std::set<std::string>{"C.DOC"}));
    int r = screen_row_of("C.DOC");
    ASSERT_GT(r, 0) << headless_screen_dump();
    EXPECT_EQ(headless_screen_attr(r, 0), color_attr(CLR_TAG)) << headless_screen_dump();
    EXPECT_EQ(list_layout_state.displayed_total, 4);
}

TEST_F(TagTest, EscOnTheTagMenuRunsNoCommand)
{
    tag_rule('M');
    entry_list.entries[1].command = entry_copy_text("*");
    for (int c : {static_cast<int>(KEY_ALT_T), static_cast<int>(KEY_ESC)})
        headless_key_code(c);
    run();
    EXPECT_EQ(tagged(), (std::set<std::string>{"A.TXT", "C.DOC"})) << "the tags are kept";
    EXPECT_EQ(headless_beeps(), 0u);
}

TEST_F(TagTest, ExcludeEntryTakesTheRowOutAndKeepsTheOtherTags)
{
    cursor_to("B.TXT");
    tag_rule('C');
    cursor_to("A.TXT");
    int16_t before = entry_list.live;
    headless_key_code(KEY_ALT_X);
    run();
    EXPECT_EQ(test_entry("A.TXT"), nullptr) << "the entry is gone";
    EXPECT_EQ(entry_list.live, before - 1);
    EXPECT_EQ(entry_list.last, before - 1);
    EXPECT_EQ(screen_row_of("A.TXT"), 0) << headless_screen_dump();
    EXPECT_EQ(test_entry("B.TXT")->mark, MARK_TAGGED) << "another entry's tag survives";
    EXPECT_EQ(list_layout_state.displayed_total, 2);
    EXPECT_STREQ(entry_list.entries[list_view.top + list_view.row - 1].name, "B.TXT")
        << "the cursor is on the entry that followed";
    char count[16];
    std::snprintf(count, sizeof count, "OF %4d", before - 1);
    EXPECT_NE(row(0).find(count), std::string::npos) << row(0);

    // Excluding the tagged entry brings the total back to the whole list.
    headless_key_code(KEY_ALT_X);
    run();
    EXPECT_EQ(test_entry("B.TXT"), nullptr);
    EXPECT_EQ(list_main.tag_total_active, 0);
    EXPECT_EQ(list_layout_state.displayed_total, 4 + 8 + 16);
    std::snprintf(count, sizeof count, "OF %4d", before - 2);
    EXPECT_NE(row(0).find(count), std::string::npos) << row(0);
}

TEST_F(TagTest, ExcludingEveryEntryLeavesAnEmptyList)
{
    int16_t n = entry_list.last;
    for (int16_t i = 0; i < n + 1; ++i)
        headless_key_code(KEY_ALT_X);
    run();
    EXPECT_EQ(entry_list.live, 0);
    EXPECT_EQ(list_layout_state.displayed_total, 0);
    EXPECT_EQ(headless_beeps(), 1u) << "the one Alt+X too many beeps";
}

struct MouseStep {
    uint16_t buttons;
    const char *name;
    bool tagged_after;
    int64_t total;
    int16_t active;
};

// The right button tags, the middle one untags; the last untag brings back the whole total,
// and a tagged empty file keeps the total on the tags.
static const MouseStep MOUSE_STEPS[] = {
    {MOUSE_BN3_DOWN, "B.TXT", true, 2, 1},
    {MOUSE_BN3_DOWN, "D.TXT", true, 2 + 8, 1},
    {MOUSE_BN2_DOWN, "B.TXT", false, 8, 1},
    {MOUSE_BN2_DOWN, "D.TXT", false, ALL, 0},
    {MOUSE_BN3_DOWN, "X.TXT", true, 0, 1},
    {MOUSE_BN2_DOWN, "X.TXT", false, ALL, 0},
};

TEST_F(TagTest, MouseButtonsTagAndUntagWithTheTotalsOfTheMarks)
{
    run();
    for (const MouseStep &s : MOUSE_STEPS) {
        int r = screen_row_of(s.name);
        ASSERT_GT(r, 0) << s.name << "\n" << headless_screen_dump();
        headless_mouse(s.buttons, r, 3);
        headless_mouse(0, r, 3);
        run();
        EXPECT_EQ(test_entry(s.name)->mark == MARK_TAGGED, s.tagged_after) << s.name;
        EXPECT_EQ(list_layout_state.displayed_total, s.total) << s.name;
        EXPECT_EQ(list_main.tag_total_active, s.active) << s.name;
    }
}

}  // namespace
