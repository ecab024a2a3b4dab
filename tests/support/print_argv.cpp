// Test helper: writes each argument after the program name followed by a NUL byte, then
// "END" and a NUL, so a test can see exactly which arguments a shell line produced.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, stdout);
    std::fwrite("END", 1, 4, stdout);
    return 0;
}
