// Standard output for the text printed outside the full-screen session: written through
// the C library's stream and flushed at once, so it keeps its order with what child
// programs and the shell print.
#include "platform/dos.h"

#include <cstdarg>
#include <cstdio>
#include <string>

uint16_t dos_write_stdout(const char *text, size_t n)
{
    if (n > 0 && std::fwrite(text, 1, n, stdout) != n)
        return ERROR_WRITE_FAULT;
    return std::fflush(stdout) == 0 ? NO_ERROR : ERROR_WRITE_FAULT;
}

uint16_t dos_print(const char *text)
{
    std::string s = text ? text : "";
    return dos_write_stdout(s.data(), s.size());
}

uint16_t dos_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<size_t>(n));
    }
    va_end(again);
    if (n < 0)
        return ERROR_WRITE_FAULT;
    return dos_write_stdout(out.data(), out.size());
}
