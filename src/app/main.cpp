// The executable: everything lives in the core library; this only hands over to it.
#include "app/app.h"

int main(int argc, char **argv)
{
    return app_main(argc, argv);
}
