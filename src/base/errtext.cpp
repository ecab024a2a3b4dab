// Error texts: one table of the program's own codes, the C library for the others.
#include "base/errtext.h"

#include "platform/dos.h"

namespace {

struct ErrorText {
    int code;
    const char *text;
};

// Indexed by -code; the spellings are the program's own and stay as users know them.
constexpr ErrorText ERROR_TEXTS[] = {
    {.code = 0, .text = "Unknown Error"},
    {.code = -1, .text = "Out of Memory"},
    {.code = -2, .text = "Illegal Argument"},
    {.code = -3, .text = "Source OPEN Error"},
    {.code = -4, .text = "Target OPEN Error"},
    {.code = -5, .text = "User Interrupted"},
    {.code = -6, .text = "Source READ Error"},
    {.code = -7, .text = "Target WRITE Error"},
    {.code = -8, .text = "Source Not Found"},
    {.code = -9, .text = "Undefined Function Key"},
    {.code = -10, .text = "Out of Range Funct. Key"},
    {.code = -11, .text = "Command Unavailable"},
    {.code = -12, .text = "Command to Large"},
    {.code = -13, .text = "COMSPEC not Found"},
    {.code = -14, .text = "Invalid Memory Block"},
    {.code = -15, .text = "Temporary Create Error"},
    {.code = -16, .text = "Temporary Write Error"},
    {.code = -17, .text = "No Paths Available"},
    {.code = -18, .text = "Invalid Drive Specified"},
    {.code = -19, .text = "Invalid Archive"},
    {.code = -20, .text = "Corrupted Archive"},
    {.code = -21, .text = "Invalid Format"},
    {.code = -22, .text = "Use Valid Separator"},
    {.code = -23, .text = "Invalid Sort Modifier"},
    {.code = -24, .text = "Not Executable"},
    {.code = -25, .text = "Get Attribute Failure"},
    {.code = -26, .text = "Make Directory Error"},
    {.code = -27, .text = "Remove Directory Error"},
    {.code = -28, .text = "Change Directory Error"},
    {.code = -29, .text = "Invalid Command"},
    {.code = -30, .text = "Past *ENTRIES Limit"},
};
constexpr int ERROR_COUNT = sizeof ERROR_TEXTS / sizeof ERROR_TEXTS[0];
static_assert(ERROR_COUNT == 31);

constexpr bool table_in_order()
{
    for (int i = 0; i < ERROR_COUNT; ++i)
        if (ERROR_TEXTS[i].code != -i)
            return false;
    return true;
}
static_assert(table_in_order(), "ERROR_TEXTS is indexed by -code");

constexpr int CRT_ERROR_LAST = 36;

}  // namespace

const char *err_text(int code)
{
    if (code <= 0 && code > -ERROR_COUNT)
        return ERROR_TEXTS[-code].text;
    if (code >= 1 && code <= CRT_ERROR_LAST)
        return crt_strerror(code);
    return nullptr;
}
