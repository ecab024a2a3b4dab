// The command window on the headless back end: opened with /EXE from a row, commands typed
// and run, the history paged with Page Up and Page Down, editing, Esc, the refusal of a
// line longer than the field, and the list in step afterwards; the history ring alone.
#include "base/start.h"
#include "commands/cmdrun.h"
#include "commands/cmdwindow.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "platform/build.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "support/app_fixture.h"
#include "support/cases.h"
#include "support/entries.h"
#include "support/screen_golden.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <strings.h>
#include <vector>

namespace {

// One step of a key script: a text typed, or a key code.
struct Key {
    std::string text;
    int code = 0;
};
Key T(const std::string &s) { return {s, 0}; }
Key K(int code) { return {"", code}; }

class CmdWindowTest : public AppTest {
protected:
    CmdWindowTest() { pass_bound = 400; pass_must_end = true; }
    void SetUp() override
    {
        AppTest::SetUp();
        // The window's colours come from the defaults, which a colour test may have changed.
        color_state.color_defaults = COLOR_BUILTIN;
    }
    // Opens the command window on the row of `name` and plays `keys` in it, ending with Esc
    // unless the keys do (the window waits for input as long as there is none).
    void in_window(const char *name, const std::vector<Key> &keys)
    {
        go(name);
        text("/EXE");
        headless_key_code(KEY_ENTER);
        for (const Key &k : keys) {
            if (k.code)
                headless_key_code(k.code);
            else
                text(k.text);
        }
        if (keys.empty() || keys.back().code != KEY_ESC)
            headless_key_code(KEY_ESC);
        run();
    }
    std::string log(const std::string &rel = "log") { return exists(rel) ? read_file(rel) : ""; }
    std::string command_of(const char *name)
    {
        int16_t i = test_index_of(name, NameMatch::CASE_BLIND);
        const char *c = i ? entry_list.entries[i].command : nullptr;
        return c ? c : "";
    }
};

TEST_F(CmdWindowTest, LinesRunAndTheHistoryPages)
{
    static const struct {
        const char *what;
        std::vector<Key> keys;
        const char *log;
    } cases[] = {
        {"two commands", {T("echo a >> log"), K(KEY_ENTER), T("echo b >> log"), K(KEY_ENTER)}, "a\nb\n"},
        {"Page Up gives the line before the current one",
         {T("echo a >> log"), K(KEY_ENTER), T("echo b >> log"), K(KEY_ENTER), K(KEY_PGUP), K(KEY_ENTER)},
         "a\nb\na\n"},
        {"Page Down wraps round the ring",
         {T("echo a >> log"), K(KEY_ENTER), T("echo b >> log"), K(KEY_ENTER), K(KEY_PGDN), K(KEY_PGDN),
          K(KEY_ENTER)},
         "a\nb\nb\n"},
        {"the same line twice is stored once",
         {T("echo a >> log"), K(KEY_ENTER), T("echo a >> log"), K(KEY_ENTER), T("echo b >> log"),
          K(KEY_ENTER), K(KEY_PGUP), K(KEY_PGUP), K(KEY_ENTER)},
         "a\na\nb\nb\n"},
        {"an empty history pages to nothing", {K(KEY_PGUP), K(KEY_PGDN), T("echo c >> log"), K(KEY_ENTER)},
         "c\n"},
        {"a recalled line can be edited",
         {T("echo a >> log"), K(KEY_ENTER), K(KEY_PGDN), K(KEY_HOME), K(KEY_RIGHT), K(KEY_RIGHT),
          K(KEY_RIGHT), K(KEY_RIGHT), K(KEY_RIGHT), T("b"), K(KEY_ENTER)},
         "a\nb\n"},
        {"Del", {T("xecho ab >> log"), K(KEY_HOME), K(KEY_DEL), K(KEY_ENTER)},
         "ab\n"},
        {"Backspace", {T("echo ab >> logx"), K(KEY_BACKSPACE), K(KEY_ENTER)}, "ab\n"},
        {"Esc leaves without running the line", {T("echo c >> log"), K(KEY_ESC)}, ""},
        // The built-in commands are not the window's: COPY goes to the processor.
        {"COPY is the processor's", {T("copy 2>/dev/null; echo $? >> log"), K(KEY_ENTER)}, "127\n"},
        {"a line longer than the field is refused, not cut",
         {T("echo " + std::string(130, 'a') + " >> log"), K(KEY_ENTER), T("echo ok >> log"), K(KEY_ENTER)},
         "ok\n"},
    };
    for (const auto &c : cases) {
        make_file("README.TXT");
        start();
        in_window("README.TXT", c.keys);
        EXPECT_EQ(log(), c.log) << c.what;
        list_free();
        std::remove(host("log").c_str());
    }
}

TEST_F(CmdWindowTest, TheLineStartsWithTheProgramName)
{
    // PR on PATH prints its words, so the line the window started with shows in the log.
    make_file("bin/PR", "#!/bin/sh\necho \"$@\"\n");
    chmod(host("bin/PR").c_str(), 0755);
    std::string saved_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (host("bin") + ":" + saved_path).c_str(), 1);
    static const struct {
        const char *row_file;
        const char *typed;
        const char *log;
    } cases[] = {
        {"PR.EXE", "hi >> log", "hi\n"},
        {"PR.CMD", "cmd >> log", "cmd\n"},
        {"PR.COM", "com >> log", "com\n"},
        {"PR.TXT", "PR txt >> log", "txt\n"},
        {"PR", "PR none >> log", "none\n"},
    };
    for (const auto &c : cases) {
        make_file(c.row_file);
        start();
        in_window(c.row_file, {T(c.typed), K(KEY_ENTER)});
        EXPECT_EQ(log(), c.log) << c.row_file;
        list_free();
        std::remove(host("log").c_str());
        std::remove(host(c.row_file).c_str());
    }
    setenv("PATH", saved_path.c_str(), 1);
}

// The window's rows at its second wait for a line (the first line is drawn by then).
std::vector<std::string> window_rows;
int window_waits = 0;
void take_window_rows()
{
    if (++window_waits == 2)
        for (int r = 0; r < 5; ++r)
            window_rows.push_back(headless_screen_row(r));
}

TEST_F(CmdWindowTest, TheWindowHasItsPromptAtTheTopAndGivesTheScreenBack)
{
    make_file("SETUP.EXE");
    make_file("README.TXT");
    start();
    go("SETUP.EXE");
    std::vector<std::string> list_screen;
    for (int r = 0; r < 25; ++r)
        list_screen.push_back(headless_screen_row(r));
    window_rows.clear();
    window_waits = 0;
    headless_wait_hook_set(WaitPoint::CMD_WINDOW, [] {
        take_window_rows();
        return 0;
    });
    // Page Up with an empty history changes nothing and waits again.
    in_window("SETUP.EXE", {K(KEY_PGUP)});
    headless_wait_hook_set(WaitPoint::CMD_WINDOW, nullptr);
    ASSERT_EQ(window_rows.size(), 5u);
    EXPECT_NE(window_rows[0].find(" OS/2 Commands "), std::string::npos) << window_rows[0];
    // Positions are columns: the frame's line characters take three bytes each.
    size_t press = window_rows[0].find(" Press ESC to return to MERVO ");
    ASSERT_NE(press, std::string::npos) << window_rows[0];
    EXPECT_EQ(utext_width(window_rows[0].substr(0, press)), 47) << window_rows[0];
    size_t body = utext_offset_at_col(window_rows[1].data(), window_rows[1].size(), 1);
    EXPECT_EQ(window_rows[1].substr(body, 11), " C:\\> SETUP") << window_rows[1];
    EXPECT_EQ(window_rows[3].find_first_not_of(' '), std::string::npos) << "output area: " << window_rows[3];
    // Esc gives the list its screen back (the row's field shows the command's result).
    for (int r = 0; r < 25; ++r) {
        std::string now = headless_screen_row(r);
        if (r != list_view.row) {
            EXPECT_EQ(now, list_screen[static_cast<size_t>(r)]) << "row " << r;
        }
    }
}

std::string window_dump;
void take_window_dump()
{
    if (window_dump.empty())
        window_dump = headless_screen_dump(true);
}

// The frame is whole at every width: the hint in its top border ends short of the corner.
TEST_F(CmdWindowTest, TheFrameKeepsItsCornersAtEveryWidth)
{
    static const struct {
        int rows, cols;
        const char *golden;
    } sizes[] = {
        {25, 80, "commands/cmdwindow_80x25"},
        {25, 100, "commands/cmdwindow_100x25"},
        {43, 132, "commands/cmdwindow_132x43"},
    };
    for (const auto &size : sizes) {
        vio_use_headless(size.rows, size.cols);
        make_file("SETUP.EXE");
        start();
        window_dump.clear();
        headless_wait_hook_set(WaitPoint::CMD_WINDOW, [] {
            take_window_dump();
            return 0;
        });
        in_window("SETUP.EXE", {});
        headless_wait_hook_set(WaitPoint::CMD_WINDOW, nullptr);
        ASSERT_FALSE(window_dump.empty()) << size.cols;
        std::string top = window_dump.substr(0, window_dump.find('\n'));
        EXPECT_EQ(top.rfind("\u250C", 0), 0u) << top;
        EXPECT_EQ(top.substr(top.size() - 3), "\u2510") << top;
        EXPECT_TRUE(text_matches_golden(size.golden, window_dump)) << size.cols;
    }
}

TEST(CmdWindowLine, ProgramsGiveTheirNameAndABlank)
{
    // The file's name and the line the window starts with.
    static const Case<const char *, const char *> cases[] = {
        {"SETUP.EXE", "SETUP "},
        {"setup.exe", "setup "},
        {"TOOL.COMMAND", "TOOL "},
        {"RUN.CMD", "RUN "},
        {"a.b.COM", "a.b "},
        {"README.TXT", ""},
        {"EX.EX", ""},
        {"NOEXT", ""},
        {"C:\\DIR\\PROG.EXE", "PROG "},
    };
    for_each_case(cases, [](const auto &c) {
        std::optional<std::string> got = cmd_window_initial_line(c.in);
        EXPECT_EQ(got ? *got : "(refused)", c.want ? c.want : "(refused)") << c.in;
    });
    std::string fits = std::string(123, 'p') + ".EXE";
    std::string too_long = std::string(124, 'p') + ".EXE";
    EXPECT_TRUE(cmd_window_initial_line(fits.c_str())) << "123 characters and the blank fit";
    EXPECT_FALSE(cmd_window_initial_line(too_long.c_str()));
}

TEST_F(CmdWindowTest, TheListIsInStepAfterwards)
{
    make_file("README.TXT");
    make_dir("sub");
    start();
    in_window("README.TXT", {T("echo > made.txt"), K(KEY_ENTER)});
    EXPECT_GE(test_index_of("made.txt", NameMatch::CASE_BLIND), 1) << "the file the command made is not listed";
    EXPECT_EQ(command_of("README.TXT"), "");

    // A directory change in the window is the list's afterwards.
    in_window("README.TXT", {T("cd sub"), K(KEY_ENTER), T("echo in >> log"), K(KEY_ENTER)});
    EXPECT_EQ(log("sub/log"), "in\n");
    // The FAT build spells the directory in upper case.
    EXPECT_EQ(strcasecmp(start_state.listed_dir, "C:\\sub"), 0) << start_state.listed_dir;
}

TEST_F(CmdWindowTest, AnInitialLineTooLongForTheFieldFailsInTheRow)
{
    if (FAT_BUILD)
        GTEST_SKIP() << "the FAT build lists 8.3 names, which always fit";
    std::string name = std::string(130, 'p') + ".EXE";
    make_file(name);
    start();
    go(name.c_str());
    text("/EXE");
    headless_key_code(KEY_ENTER);
    run();
    EXPECT_EQ(command_of(name.c_str()), "*rc=-12 Command to Large");
}

TEST(CmdHistory, TheRingKeepsThirtyAndNeverGrows)
{
    CmdHistory h;
    cmd_history_clear(h);
    for (int i = 0; i < 40; ++i)
        cmd_history_store(h, "line " + std::to_string(i));
    int used = 0;
    for (const auto &s : h.slot)
        used += s ? 1 : 0;
    EXPECT_EQ(used, CMD_HISTORY_SLOTS);
    // Once full, a new line replaces the current slot: lines 0..28 and then 39.
    ASSERT_TRUE(h.slot[h.current]);
    EXPECT_EQ(*h.slot[h.current], "line 39");
    const std::string *prev = cmd_history_step(h, -1);
    ASSERT_NE(prev, nullptr);
    EXPECT_EQ(*prev, "line 28");

    static const struct {
        std::vector<const char *> stored;
        std::vector<int> steps;
        const char *want;
    } cases[] = {
        {{}, {1}, nullptr},
        {{"a"}, {1}, "a"},
        {{"a"}, {-1}, "a"},
        {{"a", "b"}, {-1}, "a"},
        {{"a", "b"}, {1}, "a"},
        {{"a", "b"}, {-1, -1}, "b"},
        {{"a", "a", "b"}, {-1, -1}, "b"},
        {{"a", "", "b"}, {-1}, "a"},
    };
    for (const auto &c : cases) {
        CmdHistory r;
        cmd_history_clear(r);
        std::string what;
        for (const char *s : c.stored) {
            cmd_history_store(r, s);
            what += std::string("[") + s + "]";
        }
        const std::string *got = nullptr;
        for (int step : c.steps) {
            got = cmd_history_step(r, step);
            what += step > 0 ? " down" : " up";
        }
        EXPECT_EQ(got ? *got : "(none)", c.want ? c.want : "(none)") << what;
    }
}

}  // namespace
