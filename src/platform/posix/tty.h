// The controlling terminal of the full-screen session: /dev/tty in raw mode on the
// alternate screen, one output buffer, and the restore that runs on exit, on fatal signals
// and on suspend. The video and keyboard back ends share it; nothing else writes to it.
#pragma once

#include <cstddef>

// Opens /dev/tty (close-on-exec), saves its modes, switches to raw input and the alternate
// screen. Returns 0, or -1 when there is no terminal. Calling it again while open does
// nothing.
int tty_open();

// The same on a terminal the caller opened and keeps (a pseudo-terminal in a test): the
// modes are saved and set, and the descriptor is not closed by tty_close. Returns 0, or -1
// when fd is no terminal or a terminal is already held.
int tty_attach(int fd);

// True while the session holds the terminal.
bool tty_is_open();

// The terminal's file number for reading and polling, or -1.
int tty_fd();

// Appends bytes to the output buffer (nothing is sent until tty_flush).
void tty_write(const char *bytes, size_t n);

// Sends the output buffer to the terminal.
void tty_flush();

// Sequences another back end switched on (mouse reporting, keyboard protocol, bracketed
// paste): `off` is sent whenever the terminal is given back, `on` when it is taken again.
// Each slot is one back end's; a later call with the same slot replaces it.
enum TtyModeSlot { TTY_MODE_MOUSE, TTY_MODE_KEYBOARD, TTY_MODE_PASTE, TTY_MODE_COUNT };
void tty_set_modes(TtyModeSlot slot, const char *on, const char *off);

// Gives the terminal back (vid_release, exit, signals): switches the recorded modes off,
// leaves the alternate screen, shows the cursor, restores the saved modes and drains input
// still in flight.
void tty_release();

// Takes the terminal again after tty_release: raw mode, alternate screen, modes on. The
// caller repaints everything. Input typed meanwhile (keys meant for that program) is dropped.
void tty_resume();

// Lends the rows from `top_row` (0-based) to the bottom of a `rows`-row screen to a child
// program while the session keeps the alternate screen and the rows above: the modes of
// the back ends off, a scroll region over the lent rows with the cursor at their top, the
// terminal's own modes. Nothing while the terminal is not held.
void tty_lend(int top_row, int rows);
// Takes the lent rows back: raw mode, the whole screen as scroll region, the modes on;
// input typed meanwhile is dropped. What the program wrote stays on the screen.
void tty_reclaim();

// Final restore and close at exit.
void tty_close();

// The terminal's size in rows and columns; false when it cannot be read.
bool tty_size(int *rows, int *cols);

// Set by SIGWINCH and by SIGCONT (after a suspend the whole screen must be repainted);
// reading clears it.
bool tty_take_resized();
bool tty_take_repaint();
// Whether a resize (or continue) is waiting to be taken, without clearing it.
bool tty_resize_pending();

// A descriptor that turns readable when a signal of the session (resize, continue, the
// interrupt) has come, so a wait that polls it cannot sleep through a signal that came just
// before the wait began; -1 while the session's signal handlers are not in place.
int tty_wake_fd();
// Empties tty_wake_fd once its readiness has been seen.
void tty_take_wake();
// Makes tty_wake_fd readable. Safe in a signal handler.
void tty_wake();
