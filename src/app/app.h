// The program's entry and end: start-up, the main loop and the hand-back at exit.
#pragma once

// The program's entry: runs the start-up sequence and the main loop. Returns the exit code.
int app_main(int argc, char **argv);
