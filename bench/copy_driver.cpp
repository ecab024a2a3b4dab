// Copy driver for the benchmark harness: copies one file, or the plain files of one
// directory, into a target directory through the COPY request of the build it is linked
// with, and prints the time it took. Usage: copy_driver SOURCE TARGET-DIRECTORY (host
// paths; the whole host file system is drive C:). With --tree first, SOURCE is a directory
// copied whole, as the copy dialog copies one, to the new path TARGET.
#include "fileops/fileops.h"
#include "platform/dos.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    bool tree = argc == 4 && std::string(argv[1]) == "--tree";
    if (tree) {
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s [--tree] SOURCE TARGET-DIRECTORY\n", argv[0]);
        return 2;
    }
    if (dos_init("C=/") != 0)
        return 2;
    std::string source, target;
    if (dos_internal_path(argv[1], source) != 0 || dos_internal_path(argv[2], target) != 0) {
        std::fprintf(stderr, "%s: the paths must be absolute host paths\n", argv[0]);
        return 2;
    }
    char request[PATH_BUF * 2 + 2] = "";
    if (fop_append_word(request, sizeof request, source.c_str()) != 0 ||
        fop_append_word(request, sizeof request, target.c_str()) != 0)
        return 2;
    auto start = std::chrono::steady_clock::now();
    int16_t rc = 0;
    if (tree) {
        // One run, as the dialog's: each directory is read once for all its files.
        fop.fop_tree_box = false;
        dos_copy_batch(true);
        rc = fop_copy_tree(source.c_str(), target.c_str(), false);
        dos_copy_batch(false);
    } else {
        rc = fop_copy_command(request);
    }
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    std::printf("copy rc=%d %.1f ms\n", rc, ms.count());
    return rc == 0 ? 0 : 1;
}
