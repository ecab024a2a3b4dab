// The progress box: counts what a long read has read and, once it is long enough to be
// worth showing, draws the counters and offers Esc to abort.
#include "screen/progress.h"

#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <cstdio>
#include <cstring>

ProgressState progress_state;

void progress_reset_state()
{
    progress_state = ProgressState{};
}

// Height and width of the frame, and the client column the counters end in.
constexpr int BOX_HEIGHT = 6;
constexpr int BOX_WIDTH = 40;
constexpr int COUNTER_LAST_COL = 30;

std::string progress_digits(uint32_t value)
{
    char plain[16];
    int n = std::snprintf(plain, sizeof plain, "%u", static_cast<unsigned>(value));
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += plain[i];
    }
    return out;
}

void progress_open(uint8_t color, const char *message)
{
    if (progress_state.drawn)
        progress_close();
    progress_state = ProgressState{};
    progress_state.message = message ? message : "";
    progress_state.open = true;
    progress_state.progress_color = color;
}

static void draw_box()
{
    scr_ensure_init();
    int top = (scr.rows - 1 - BOX_HEIGHT) / 2;
    int left = (scr.cols - (BOX_WIDTH - 1)) / 2;
    win_define_box(top, left, BOX_HEIGHT, BOX_WIDTH, BORDER_SINGLE, progress_state.progress_window);
    progress_state.progress_window.color = progress_state.progress_color;
    progress_state.progress_window.border_color = progress_state.progress_color;
    progress_state.progress_window.write_flags = WF_NO_PAD;
    progress_state.progress_window.restore_on_close = 1;
    if (!win_open(progress_state.progress_window))
        return;
    progress_state.drawn = true;
    progress_state.shown = true;
    win_set_client_mode(1, progress_state.progress_window);
    win_goto(0, 0, progress_state.progress_window);
    // The message was copied in; it is cut to the box like any other text.
    win_printf(progress_state.progress_window, "   %.100s\n\n   Files Read:\n   Directories Read:",
               progress_state.message.c_str());
    win_set_client_mode(0, progress_state.progress_window);
    win_write_at(BOX_HEIGHT - 1, -1, progress_state.progress_window, " Esc to Abort ");
    win_set_client_mode(1, progress_state.progress_window);
}

static void draw_counter(int row, uint32_t value)
{
    std::string text = progress_digits(value);
    int col = COUNTER_LAST_COL - static_cast<int>(text.size()) + 1;
    if (col < 0)
        col = 0;
    win_write_at(row, col, progress_state.progress_window, text.c_str());
}

int progress_count(uint8_t attr)
{
    if (attr & 0x10)
        ++progress_state.directories;
    else
        ++progress_state.files;
    // Zero counts as a step too: directories counted before the first file look at once.
    if (progress_state.files % PROGRESS_STEP != 0)
        return 0;
    if (keyboard_peek() == 27) {
        keyboard_get();
        return 1;
    }
    if (!progress_state.drawn)
        draw_box();
    if (progress_state.drawn) {
        draw_counter(2, progress_state.files);
        draw_counter(3, progress_state.directories);
    }
    return 0;
}

void progress_close()
{
    if (progress_state.drawn)
        win_close(progress_state.progress_window);
    progress_state.drawn = false;
    progress_state.open = false;
    progress_state.message.clear();
}
