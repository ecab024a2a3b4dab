// The disk-full prompt of a copy: a box with the system version, the drive and its free
// space, and the choices Abort, Retry and DOS (a command shell, to make room first).
#include "fileops/fileops.h"

#include "base/start.h"
#include "base/disk.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/video.h"
#include "screen/window.h"

#include <cinttypes>
#include <cstdio>

// What read_key gives once input has ended for good (no key can come any more).
constexpr int INPUT_ENDED = -1;

// A key code, or INPUT_ENDED.
static int read_key()
{
    KeyInfo key;
    if (kbd_char_in(&key, IO_WAIT) != 0 || !(key.fbStatus & KBD_FINAL_CHAR))
        return INPUT_ENDED;
    return keyboard_key_of(key);
}

// A line of 0xC4 across the client area.
static void rule(int row, Window &w)
{
    win_goto(row, 0, w);
    win_put_run(0xC4, w.right - w.left + 1, w);
}

int disk_full_prompt(const char *target)
{
    scr_ensure_init();
    char letter = target && target[0] && target[1] == ':' ? target[0]
                                                          : start_state.listed_dir[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    cur_hide();
    mouse_hide();
    int64_t free_bytes = disk_free_bytes((letter & 0x1F) - 1);

    Window w = {};
    win_define_box((scr.screen_window.bottom + msg.msg_box_offset - 10) / 2,
                   (scr.screen_window.right - scr.screen_window.left - 50) / 2, 10, 51, BORDER_SINGLE,
                   w);
    w.color = w.border_color = CLR_MESSAGES;
    w.restore_on_close = 1;
    Popup *popup = popup_open(CLR_SHADOW, w);
    if (popup && w.client_mode == 1) {
        uint16_t major = 0, minor = 0;
        // Without an answer the version shows as 0.0.
        static_cast<void>(dos_get_version(&major, &minor));
        char text[64];
        std::snprintf(text, sizeof text, "<<< DOS %d.%02d ERROR >>>", major, minor);
        win_write_at(0, WIN_CENTRED, w, text);
        rule(1, w);
        std::snprintf(text, sizeof text, "Disk (%c:) out of space", letter);
        win_write_at(2, WIN_CENTRED, w, text);
        std::snprintf(text, sizeof text, "(%" PRId64 " bytes left free)", free_bytes);
        win_write_at(3, WIN_CENTRED, w, text);
        rule(4, w);
        win_write_at(5, WIN_CENTRED, w, "A(bort)   R(etry)   D(os)");
    }
    scr_beep();

    int result = DISK_FULL_ABORT;
    for (;;) {
        int key = read_key();
        // Without input the copy is aborted: an existing target stays as it was.
        if (key == INPUT_ENDED)
            break;
        int c = key > 0 && key < 256 ? key : 0;
        if (c >= 'a' && c <= 'z')
            c -= 'a' - 'A';
        if (c == 'R' || c == 'A') {
            result = c == 'R' ? DISK_FULL_RETRY : DISK_FULL_ABORT;
            break;
        }
        if (c == 'D' && fop_ops.shell) {
            win_save(scr.screen_window);
            fop_ops.shell();
            static_cast<void>(vid_resume(0)); // The prompt is drawn again at any size.
            win_restore_keep(scr.screen_window);
            cur_hide();
            continue;
        }
        // Until the command window exists, D beeps like any other key.
        scr_beep();
    }
    if (popup)
        popup_close(w, popup);
    cur_normal();
    mouse_show();
    return result;
}
