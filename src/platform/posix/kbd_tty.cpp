// The terminal's keyboard: reads the session terminal with poll, feeds the key decoder,
// asks for the kitty keyboard protocol and reads the Linux console's shift state. Ctrl+C
// arrives as SIGINT and only sets the break flag.
#include "platform/kbd.h"

#include "platform/dos.h"
#include "platform/posix/tty.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Alt sends ESC before the key (xterm's metaSendsEscape) and bracketed paste.
constexpr char KEYS_ON[] = "\x1b[?1036h";
constexpr char KEYS_OFF[] = "\x1b[?1036l";
// The kitty protocol: disambiguate, report event types, alternate keys, all keys as escape
// codes (1+2+4+8), pushed on the terminal's stack and popped again.
constexpr char KITTY_ON[] = "\x1b[?1036h\x1b[>15u";
constexpr char KITTY_OFF[] = "\x1b[<u\x1b[?1036l";
constexpr char PASTE_ON[] = "\x1b[?2004h";
constexpr char PASTE_OFF[] = "\x1b[?2004l";
// The protocol query, with a device-attributes request that every terminal answers.
constexpr char KITTY_QUERY[] = "\x1b[?u\x1b[c";

struct KbdTty {
    bool active = false;
    bool dead = false;
    bool console = false;          // the Linux console answers the shift-state query
    struct sigaction old_int{};
};

KbdTty kt;

void on_interrupt(int)
{
    kbd_set_break();
    tty_wake();
}

void send(const char *s)
{
    tty_write(s, std::strlen(s));
}

// Subcode 6 of TIOCLINUX: the console's shift state (KG_* bits).
bool console_shift(int fd, uint16_t *state)
{
    char arg = TIOCL_GETSHIFTSTATE;
    if (::ioctl(fd, TIOCLINUX, &arg) != 0)
        return false;
    unsigned char sh = static_cast<unsigned char>(arg);
    uint16_t s = 0;
    // KG_SHIFTL / KG_SHIFTR tell the sides apart where the keymap uses them.
    if (sh & (1 << KG_SHIFTR)) s |= KBD_RIGHT_SHIFT;
    if (sh & (1 << KG_SHIFTL)) s |= KBD_LEFT_SHIFT;
    if ((sh & (1 << KG_SHIFT)) && !(s & (KBD_RIGHT_SHIFT | KBD_LEFT_SHIFT))) s |= KBD_LEFT_SHIFT;
    if (sh & ((1 << KG_CTRL) | (1 << KG_CTRLL) | (1 << KG_CTRLR))) s |= KBD_CTRL;
    if (sh & (1 << KG_ALT)) s |= KBD_ALT;
    char leds = 0;
    if (::ioctl(fd, KDGKBLED, &leds) == 0) {
        if (leds & K_CAPSLOCK) s |= KBD_CAPS_LOCK;
        if (leds & K_NUMLOCK) s |= KBD_NUM_LOCK;
        if (leds & K_SCROLLLOCK) s |= KBD_SCROLL_LOCK;
    }
    *state = s;
    return true;
}

} // namespace

int kbd_open()
{
    if (kt.active)
        return 0;
    if (!tty_is_open() || tty_fd() < 0)
        return -1;
    kbd_reset_state();
    kt = KbdTty{};
    kt.active = true;
    uint16_t s = 0;
    kt.console = console_shift(tty_fd(), &s);
    tty_set_modes(TTY_MODE_KEYBOARD, KEYS_ON, KEYS_OFF);
    tty_set_modes(TTY_MODE_PASTE, PASTE_ON, PASTE_OFF);
    send(KEYS_ON);
    send(PASTE_ON);
    // The Linux console knows no kitty protocol; its shift state is asked directly.
    if (!kt.console)
        send(KITTY_QUERY);
    tty_flush();
    struct sigaction sa{};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, &kt.old_int);
    return 0;
}

void kbd_close()
{
    if (!kt.active)
        return;
    if (tty_is_open()) {
        send(kbd_kitty_active() ? KITTY_OFF : KEYS_OFF);
        send(PASTE_OFF);
        tty_flush();
        tty_set_modes(TTY_MODE_KEYBOARD, "", "");
        tty_set_modes(TTY_MODE_PASTE, "", "");
    }
    ::sigaction(SIGINT, &kt.old_int, nullptr);
    kt = KbdTty{};
    kbd_reset_state();
}

bool kbd_tty_active() { return kt.active && tty_is_open(); }
bool kbd_tty_dead() { return kt.dead; }

int kbd_tty_console_key()
{
    if (!::isatty(0))
        return -1;
    termios saved{};
    if (::tcgetattr(0, &saved) != 0)
        return -1;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(0, TCSANOW, &raw);
    unsigned char c = 0;
    ssize_t n;
    do
        n = ::read(0, &c, 1);
    while (n < 0 && errno == EINTR);
    // The rest of a function key's sequence follows at once; it must not reach the shell.
    pollfd p{.fd = 0, .events = POLLIN, .revents = 0};
    unsigned char rest[64];
    while (n == 1 && ::poll(&p, 1, 30) > 0 && ::read(0, rest, sizeof rest) > 0) {
    }
    ::tcsetattr(0, TCSANOW, &saved);
    return n == 1 ? c : -1;
}

void kbd_tty_kitty_found()
{
    tty_set_modes(TTY_MODE_KEYBOARD, KITTY_ON, KITTY_OFF);
    send("\x1b[>15u");
    tty_flush();
}

bool kbd_tty_shift_polled() { return kbd_tty_active() && kt.console && tty_fd() >= 0; }

bool kbd_tty_console_shift(uint16_t *state)
{
    if (!kt.console || tty_fd() < 0)
        return false;
    return console_shift(tty_fd(), state);
}

int kbd_tty_pump(int timeout_ms)
{
    int fd = tty_fd();
    if (fd < 0 || kt.dead) {
        if (timeout_ms > 0)
            dos_sleep(static_cast<uint32_t>(timeout_ms));
        return -1;
    }
    uint64_t now = dos_clock_ms();
    int esc = kbd_feed_timeout(now);
    int t = timeout_ms;
    if (esc > 0 && (t < 0 || esc < t))
        t = esc;
    // The signal pipe beside the terminal: a signal that came just before the poll ends it
    // too, where the interrupted call alone would miss it.
    pollfd fds[2] = {{fd, POLLIN, 0}, {tty_wake_fd(), POLLIN, 0}};
    nfds_t nfds = fds[1].fd >= 0 ? 2 : 1;
    int r = ::poll(fds, nfds, t);
    if (r < 0)
        return errno == EINTR ? -1 : 0;
    if (r == 0) {
        kbd_feed_timeout(dos_clock_ms());
        return 0;
    }
    const pollfd &pfd = fds[0];
    if (nfds == 2 && (fds[1].revents & POLLIN)) {
        tty_take_wake();
        if (pfd.revents == 0)
            return -1;
    }
    if (pfd.revents & POLLIN) {
        uint8_t buf[512];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            kbd_feed_bytes(buf, static_cast<size_t>(n), dos_clock_ms());
            return 0;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return n < 0 && errno == EINTR ? -1 : 0;
    }
    // End of input or an error on the terminal: it hung up.
    kt.dead = true;
    return -1;
}
