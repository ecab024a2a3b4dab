// The controlling terminal of the full-screen session: raw input, the alternate screen, one
// output buffer, and the restore of the terminal on exit, on fatal signals and on suspend.
// Everything a signal handler touches is fixed-size and set before the handlers are in place.
#include "platform/posix/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t MODE_MAX = 128;
// Entering: alternate screen, autowrap off (a cell in the last column must not scroll).
constexpr char ENTER[] = "\x1b[?1049h\x1b[?7l\x1b[H";
// Leaving: scroll region reset, colours reset, autowrap on, default cursor style, cursor shown, main screen.
// The scroll region a lent screen had is reset first.
constexpr char LEAVE[] = "\x1b[r\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1049l";

constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT,
                                 SIGBUS,  SIGFPE, SIGILL};
constexpr int FATAL_COUNT = sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0];

constexpr int NO_FD = -1; // no terminal, or no end of the wake-up pipe, is open

struct Tty {
    int fd = NO_FD;
    bool owned = false;            // opened here (closed by tty_close)
    volatile sig_atomic_t held = 0; // raw mode and alternate screen are on
    bool handlers = false;
    termios saved{};
    termios raw{};
    char on[TTY_MODE_COUNT][MODE_MAX] = {};
    char off[TTY_MODE_COUNT][MODE_MAX] = {};
    std::string out;
    struct sigaction old_fatal[FATAL_COUNT]{};
    struct sigaction old_tstp{}, old_cont{}, old_winch{};
    volatile sig_atomic_t resized = 0; // the window changed size (or the program continued)
    volatile sig_atomic_t repaint = 0; // the terminal may show anything: send every cell
    bool atexit_done = false;
    // Written by the signal handlers and polled beside the terminal; made once, kept open.
    int wake_pipe[2] = {NO_FD, NO_FD};
};

Tty tty;

// Writes everything, retrying after interrupts and waiting while the terminal is full.
// Safe in a signal handler.
void write_all(const char *p, size_t n)
{
    while (n > 0 && tty.fd >= 0) {
        ssize_t w = ::write(tty.fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd pfd = {tty.fd, POLLOUT, 0};
            if (::poll(&pfd, 1, 1000) <= 0)
                return;
        } else {
            return;
        }
    }
}

void write_str(const char *s) { write_all(s, std::strlen(s)); }

// Reads and drops input still arriving (mouse reports, key releases of the protocol) until
// the line has been quiet for a moment, so none of it spills into the shell.
void drain_input()
{
    char buf[256];
    for (int round = 0; round < 20; ++round) {
        pollfd pfd = {tty.fd, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0 || !(pfd.revents & POLLIN))
            break;
        if (::read(tty.fd, buf, sizeof buf) <= 0)
            break;
    }
    ::tcflush(tty.fd, TCIFLUSH);
}

// The restore itself: modes off in reverse order, main screen, saved modes. Signal-safe.
void give_back()
{
    if (!tty.held || tty.fd < 0)
        return;
    for (int s = TTY_MODE_COUNT - 1; s >= 0; --s)
        write_str(tty.off[s]);
    write_str(LEAVE);
    drain_input();
    ::tcsetattr(tty.fd, TCSANOW, &tty.saved);
    tty.held = 0;
}

void take()
{
    if (tty.held || tty.fd < 0)
        return;
    ::tcsetattr(tty.fd, TCSANOW, &tty.raw);
    write_str(ENTER);
    for (int s = 0; s < TTY_MODE_COUNT; ++s)
        write_str(tty.on[s]);
    tty.held = 1;
}

void on_fatal(int sig)
{
    give_back();
    // SA_RESETHAND has put the default action back: raise it again.
    ::raise(sig);
}

void on_tstp(int)
{
    int saved_errno = errno;
    bool was_held = tty.held;
    give_back();
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGTSTP, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTSTP);
    // Continued: take the terminal again and have the screen repainted.
    struct sigaction again{};
    again.sa_handler = on_tstp;
    sigemptyset(&again.sa_mask);
    again.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &again, nullptr);
    if (was_held) {
        take();
        tty.repaint = 1;
    }
    errno = saved_errno;
}

void on_cont(int)
{
    tty.repaint = 1;
    tty.resized = 1;
    tty_wake();
}

void on_winch(int)
{
    tty.resized = 1;
    tty_wake();
}

void at_exit() { tty_close(); }

void install_handlers()
{
    if (tty.handlers)
        return;
    if (tty.wake_pipe[0] < 0 && ::pipe2(tty.wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
        tty.wake_pipe[0] = tty.wake_pipe[1] = NO_FD;
    struct sigaction sa{};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_fatal;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int i = 0; i < FATAL_COUNT; ++i)
        ::sigaction(FATAL_SIGNALS[i], &sa, &tty.old_fatal[i]);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = on_tstp;
    ::sigaction(SIGTSTP, &sa, &tty.old_tstp);
    sa.sa_handler = on_cont;
    ::sigaction(SIGCONT, &sa, &tty.old_cont);
    sa.sa_handler = on_winch;
    ::sigaction(SIGWINCH, &sa, &tty.old_winch);
    tty.handlers = true;
}

void remove_handlers()
{
    if (!tty.handlers)
        return;
    for (int i = 0; i < FATAL_COUNT; ++i)
        ::sigaction(FATAL_SIGNALS[i], &tty.old_fatal[i], nullptr);
    ::sigaction(SIGTSTP, &tty.old_tstp, nullptr);
    ::sigaction(SIGCONT, &tty.old_cont, nullptr);
    ::sigaction(SIGWINCH, &tty.old_winch, nullptr);
    tty.handlers = false;
}

// Raw input keeps ISIG: Ctrl+C is the break key and Ctrl+Z suspends, through signals.
termios make_raw(const termios &t)
{
    termios r = t;
    r.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON);
    r.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    r.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    r.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    r.c_cflag |= CS8;
    r.c_cc[VMIN] = 1;
    r.c_cc[VTIME] = 0;
    return r;
}

int start(int fd, bool owned)
{
    termios t;
    if (::tcgetattr(fd, &t) != 0)
        return -1;
    tty.fd = fd;
    tty.owned = owned;
    tty.saved = t;
    tty.raw = make_raw(t);
    tty.out.clear();
    tty.resized = 0;
    tty.repaint = 0;
    if (!tty.atexit_done) {
        std::atexit(at_exit);
        tty.atexit_done = true;
    }
    install_handlers();
    take();
    return 0;
}

} // namespace

int tty_open()
{
    if (tty.fd >= 0)
        return 0;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (start(fd, true) != 0) {
        ::close(fd);
        return -1;
    }
    return 0;
}

int tty_attach(int fd)
{
    if (tty.fd >= 0 || fd < 0 || !::isatty(fd))
        return -1;
    return start(fd, false);
}

bool tty_is_open() { return tty.fd >= 0; }

int tty_fd() { return tty.fd; }

void tty_write(const char *bytes, size_t n)
{
    if (tty.fd >= 0 && bytes)
        tty.out.append(bytes, n);
}

void tty_flush()
{
    if (tty.fd < 0 || tty.out.empty())
        return;
    write_all(tty.out.data(), tty.out.size());
    tty.out.clear();
}

void tty_set_modes(TtyModeSlot slot, const char *on, const char *off)
{
    if (slot < 0 || slot >= TTY_MODE_COUNT)
        return;
    // Copied into fixed buffers so the signal handlers can send them.
    std::strncpy(tty.on[slot], on ? on : "", MODE_MAX - 1);
    tty.on[slot][MODE_MAX - 1] = '\0';
    std::strncpy(tty.off[slot], off ? off : "", MODE_MAX - 1);
    tty.off[slot][MODE_MAX - 1] = '\0';
}

void tty_release()
{
    if (tty.fd < 0)
        return;
    tty_flush();
    give_back();
}

void tty_resume()
{
    if (tty.fd < 0)
        return;
    tty.out.clear();
    // Keys typed ahead for the program that had the terminal are not the list's.
    ::tcflush(tty.fd, TCIFLUSH);
    take();
}

void tty_close()
{
    if (tty.fd < 0)
        return;
    tty_flush();
    give_back();
    remove_handlers();
    if (tty.owned)
        ::close(tty.fd);
    tty.fd = NO_FD;
    tty.owned = false;
}

bool tty_size(int *rows, int *cols)
{
    if (tty.fd < 0 || !rows || !cols)
        return false;
    winsize ws{};
    if (::ioctl(tty.fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return false;
    *rows = ws.ws_row;
    *cols = ws.ws_col;
    return true;
}

bool tty_take_resized()
{
    bool r = tty.resized;
    tty.resized = 0;
    return r;
}

bool tty_resize_pending() { return tty.resized != 0; }

int tty_wake_fd() { return tty.handlers ? tty.wake_pipe[0] : NO_FD; }

void tty_take_wake()
{
    char buf[64];
    while (tty.wake_pipe[0] >= 0 && ::read(tty.wake_pipe[0], buf, sizeof buf) > 0) {
    }
}

void tty_wake()
{
    if (tty.wake_pipe[1] < 0)
        return;
    int saved_errno = errno;
    ssize_t r = ::write(tty.wake_pipe[1], "", 1);
    static_cast<void>(r); // a full pipe already wakes the next wait: the byte may be dropped
    errno = saved_errno;
}

bool tty_take_repaint()
{
    bool r = tty.repaint;
    tty.repaint = 0;
    return r;
}

void tty_lend(int top_row, int rows)
{
    if (tty.fd < 0 || !tty.held)
        return;
    tty_flush();
    for (int s = TTY_MODE_COUNT - 1; s >= 0; --s)
        write_str(tty.off[s]);
    // The rows below the kept part scroll on their own; the cursor waits at their top.
    char region[64];
    int n = std::snprintf(region, sizeof region, "\x1b[0m\x1b[?7h\x1b[0 q\x1b[%d;%dr\x1b[%d;1H\x1b[?25h",
                          top_row + 1, rows, top_row + 1);
    if (n > 0)
        write_all(region, static_cast<size_t>(n));
    drain_input();
    ::tcsetattr(tty.fd, TCSANOW, &tty.saved);
}

void tty_reclaim()
{
    if (tty.fd < 0 || !tty.held)
        return;
    // Keys typed ahead for the program are not the session's.
    ::tcflush(tty.fd, TCIFLUSH);
    ::tcsetattr(tty.fd, TCSANOW, &tty.raw);
    write_str("\x1b[r\x1b[?7l");
    for (int s = 0; s < TTY_MODE_COUNT; ++s)
        write_str(tty.on[s]);
}
