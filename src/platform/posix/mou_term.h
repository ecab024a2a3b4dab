// The terminal's side of the mouse: switching xterm mouse reporting on and off, and telling
// whether the session's terminal can report the mouse at all.
#pragma once

// True when the session holds a terminal that sends mouse reports: any but the Linux
// console (gpm is not spoken here) and a terminal of unknown type.
bool mou_term_available();

// Switches reporting on: presses, drags and SGR coordinates, and any motion as well with
// `motion`. The modes are switched off whenever the terminal is given back. Does nothing
// while no terminal is held.
void mou_term_report(bool motion);

// Switches every mouse mode off and forgets them. Does nothing while no terminal is held.
void mou_term_off();
