// Prints the key code of every key it reads from the real terminal, one line each, until
// "q" is typed: the end-to-end check of the terminal keyboard.
#include "platform/kbd.h"
#include "platform/posix/tty.h"
#include "screen/keyboard.h"

#include <cstdio>
#include <cstring>

static void say(const char *text)
{
    tty_write(text, std::strlen(text));
    tty_flush();
}

int main()
{
    if (tty_open() != 0 || kbd_open() != 0) {
        std::fprintf(stderr, "keys_demo: no terminal\n");
        return 2;
    }
    say("ready\r\n");
    int count = 0;
    for (;;) {
        int code = keyboard_get();
        if (code == 'q')
            break;
        char line[32];
        std::snprintf(line, sizeof line, "%d: key %d\r\n", ++count, code);
        say(line);
    }
    kbd_close();
    tty_close();
    return 0;
}
