// The usage text of --help and the version line of --version.
#include "app/usage.h"

#include "app/start.h"
#include "platform/build.h"
#include "platform/dos.h"

#include <cstring>

#ifndef MERVO_VERSION
// Stands in only when the build defines no version of its own. A value given by the build must be
// a string literal too, because --version prints it through %s.
#define MERVO_VERSION "0"
#endif

// The usage line and the version line both take the name from here, so they agree within one
// build.
static const char *program_name() { return FAT_BUILD ? "mervo" : "mervo-hpfs"; }

void app_print_usage()
{
    dos_printf("Usage: %s [OPTION]... [FILESPEC]...\n", program_name());
    // The adjacent literals join into one string, so each row needs its own \n. The program name
    // goes through the formatted call above, and this text holds no placeholders.
    dos_print("A full-screen disk manager for the text terminal: a list of files in which every\n"
              "row is also a command field.\n"
              "\n"
              "  /A                list every file of every directory of the drive\n"
              "  /*KEYWORD=value   a profile setting, as the line *KEYWORD value of MERVO.PRO\n"
              "                    (for example /*SORT=N); -*KEYWORD=value works too\n"
              "  /H, -h            show the program's banner and end with exit status 1\n"
              "  /L, -l            show the build line and end with exit status 1\n"
              "      --cd-file FILE  when ending with CAN (Alt+F2), write the listed\n"
              "                    directory to FILE, for a shell function (man mervo)\n"
              "      --help        show this text and end\n"
              "      --version     show the version and end\n"
              "\n"
              "FILESPEC is a drive path (C:\\DOCS\\*.TXT), a name relative to the current\n"
              "directory, or a host path under a mapped drive; without one the current\n"
              "directory is listed. MERVO_DRIVES maps drive letters onto host directories,\n"
              "for example MERVO_DRIVES='C=/;H=/home/me' (without it C: is /).\n"
              "\n"
              "In the list: arrow keys move, Enter opens a directory, type a command into a\n"
              "row and press Enter to run it on that row's file; the function keys run the\n"
              "commands their labels name (hold Shift, Ctrl or Alt for the other sets).\n"
              "Esc goes up a directory; at a drive's root it opens the main menu with \"Exit\"\n"
              "highlighted: press Enter to quit. In the shipped profile F12 opens the main\n"
              "menu in any directory, F11 shows the programs' output, Shift+F9 hidden files.\n"
              "\n"
              "The profile MERVO.PRO is read from the current directory, PATH,\n"
              "$XDG_CONFIG_HOME/mervo (~/.config/mervo), $XDG_CONFIG_DIRS/mervo (/etc/xdg/mervo),\n"
              "then the profile installed with the program.\n"
              "\n"
              "Exit status: 0 after Exit, 1 after a fatal error, /H or /L.\n"
              "Full documentation: man mervo\n");
}

// Scans from left to right and stops at the first match: for "mervo A.TXT --version --help", i = 1
// matches nothing and i = 2 prints the version, so --help is never reached. Since 0 means that a
// text was printed, a caller has to compare the result with APP_NO_LONG_OPTION, not with zero.
int app_long_options(int argc, char **argv)
{
    // Starts behind the program's name in argv[0]. The null tests come before strcmp, which needs
    // a real string.
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        // Only the whole argument in this exact case matches, so "--HELP" and "--help=x" are
        // passed over. Values of other options are not recognised as such: in "--cd-file --help"
        // the second word still prints the usage text.
        if (std::strcmp(argv[i], "--help") == 0) {
            app_print_usage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            // The real version and build, not the build line of /L, whose date is fixed.
            dos_printf("%s %s\n", program_name(), MERVO_VERSION);
            dos_print(FAT_BUILD ? "FAT build: 8.3 names, own buffered copy.\n"
                                : "Long-name build: long names, system copy.\n");
            return 0;
        }
    }
    // Nothing has been printed and argv is unchanged.
    return APP_NO_LONG_OPTION;
}
