// Draws a pop-up window with a shadow on the real terminal, waits for one key and leaves:
// the end-to-end check of the terminal back end.
#include "platform/posix/tty.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

int main()
{
    if (vio_open() != 0) {
        std::fprintf(stderr, "screen_demo: no terminal\n");
        return 1;
    }
    scr_init();
    // A patterned background shows where the shadow darkens the screen.
    VioCell cell = {0x2591, 0x17};
    for (int r = 0; r < scr.rows; ++r)
        static_cast<void>(vio_wrt_n_cell(&cell, static_cast<uint16_t>(scr.cols),
                                         static_cast<uint16_t>(r), 0)); // a demo background
    Window w;
    win_define(5, 12, 20, 49, 0, 0, BORDER_DOUBLE, w);
    w.color = w.border_color = CLR_MESSAGES;
    w.title = " Demo ";
    w.restore_on_close = 1;
    Popup *p = popup_open(CLR_SHADOW, w);
    win_write("Shadowed pop-up", w);
    cur_hide();
    vio_flush();
    // Wait for one key without spending processor time.
    pollfd pfd = {tty_fd(), POLLIN, 0};
    while (poll(&pfd, 1, -1) <= 0) {
    }
    char c;
    if (read(tty_fd(), &c, 1) < 0) {
    }
    popup_close(w, p);
    vio_close();
    return 0;
}
