// Entry of the program: start-up steps, the main loop and the end of the process.
#include "app/app.h"

int app_main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    return 0;
}
