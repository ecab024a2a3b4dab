// Reading what the terminal renderer sent to a pseudo-terminal in tests.
#pragma once

#include <string>

// Everything sent to the pty since the last call: a marker written behind it on the slave
// side tells where the output ends, so no timing is involved. A missing end fails the test.
std::string pty_take_output(int master, int slave);
