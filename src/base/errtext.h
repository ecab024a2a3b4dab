// The program's numbered error texts: its own codes 0 to -30 and the C library's error
// numbers 1 to 36.
#pragma once

// The text of `code`: the program's own text for 0 to -30, the C library's for 1 to 36,
// null for any other code.
const char *err_text(int code);
