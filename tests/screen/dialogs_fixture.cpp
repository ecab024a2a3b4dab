// The colour and key dialog fixture.
#include "screen/dialogs_fixture.h"

#include "platform/headless/screen.h"
#include "platform/utext.h"
#include "platform/headless/hooks.h"
#include "screen/dialogs.h"
#include "screen/message.h"
#include "screen/screen.h"
#include "support/screen_golden.h"

std::vector<DialogsTest::Snapshot> DialogsTest::waits;
int DialogsTest::saves = 0;
int DialogsTest::reloads = 0;
int DialogsTest::save_error = 0;
std::string DialogsTest::screen_at_save;

// Runs at each input wait, before the dialog gets its key, so a snapshot shows the effect of the
// keys read so far. The exception unwinds through the dialog to bounded, which turns it into a
// test failure.
void DialogsTest::note_wait()
{
    if (waits.size() >= MAX_WAITS)
        throw DialogSpun{};
    Snapshot s;
    s.dump = headless_screen_dump(true);
    for (int r = 0; r < scr.rows; ++r) {
        s.rows.push_back(headless_screen_row(r));
        std::vector<uint8_t> a;
        for (int c = 0; c < scr.cols; ++c)
            a.push_back(headless_screen_attr(r, c));
        s.attrs.push_back(a);
    }
    waits.push_back(s);
}

std::string DialogsTest::Snapshot::text(int row, int col, int width) const
{
    // The row holds UTF-8: the columns are counted, not the bytes.
    const std::string &r = rows.at(static_cast<size_t>(row));
    // Column positions become byte offsets here: a box-drawing character takes one column but
    // three bytes, so col and width cannot go to substr directly.
    size_t from = utext_offset_at_col(r.data(), r.size(), col);
    size_t to = utext_offset_at_col(r.data(), r.size(), col + width);
    return r.substr(from, to - from);
}

int DialogsTest::Snapshot::attr(int row, int col, int width) const
{
    // at() throws for a row or column off the screen, so a wrong position in a test ends in an
    // exception and not in a stray read. A width of 0 returns the attribute of the first cell.
    const std::vector<uint8_t> &a = attrs.at(static_cast<size_t>(row));
    int first = a.at(static_cast<size_t>(col));
    for (int c = col; c < col + width; ++c)
        if (a.at(static_cast<size_t>(c)) != first)
            return -1;
    return first;
}

int DialogsTest::fake_save(int)
{
    ++saves;
    // Captured during the call, while whatever the dialog shows is still on the screen.
    screen_at_save = headless_screen_dump(true);
    return save_error;
}

// Dialogs have to be run through here while the hook is installed, since nothing else in the
// fixture catches DialogSpun.
int DialogsTest::bounded(int (*dialog)())
{
    try {
        return dialog();
    } catch (const DialogSpun &) {
        ADD_FAILURE() << "the dialog did not end within " << MAX_WAITS << " input waits";
        return -1;
    }
}

void DialogsTest::fake_reload()
{
    ++reloads;
}

void DialogsTest::SetUp()
{
    // What the tests that follow had before, given back at the end.
    saved_table = color_state.color_table;
    saved_defaults = color_state.color_defaults;
    saved_keys = keymap.key_map;
    DialogTest::SetUp();
    // DialogTest::SetUp put the screen's state back to the start: the colour table from
    // the built-in colour defaults.
    color_load(1);
    waits.clear();
    // These members are static and shared by all tests of the fixture, so what one test left must
    // be cleared here.
    saves = reloads = save_error = 0;
    screen_at_save.clear();
    msg_box_clear_last();
    dialog_ops = {.save = fake_save, .reload = fake_reload};
    headless_wait_hook_set(WaitPoint::DIALOG_INPUT, [] {
        note_wait();
        return 0;
    });
}

void DialogsTest::TearDown()
{
    // The hook goes first, so no later wait is recorded; the base class, which resets the
    // platform, comes last.
    headless_wait_hook_set(WaitPoint::DIALOG_INPUT, nullptr);
    dialog_ops = {};
    color_state.color_table = saved_table;
    color_state.color_defaults = saved_defaults;
    keymap.key_map = saved_keys;
    DialogTest::TearDown();
}

::testing::AssertionResult matches_dialog_golden(const std::string &name, const std::string &actual)
{
    return text_matches_golden("dialogs/" + name, actual);
}
