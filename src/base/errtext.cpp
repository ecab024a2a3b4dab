// Error texts: one table of the program's own codes, the C library for the others.
#include "base/errtext.h"

#include "platform/dos.h"

namespace {

struct ErrorText {
    ErrorCode code;
    const char *text;
};

// Indexed by -code; the spellings are the program's own and stay as users know them.
constexpr ErrorText ERROR_TEXTS[] = {
    {.code = ERR_NONE, .text = "Unknown Error"},
    {.code = ERR_NO_MEMORY, .text = "Out of Memory"},
    {.code = ERR_ILLEGAL_ARGUMENT, .text = "Illegal Argument"},
    {.code = ERR_SOURCE_OPEN, .text = "Source OPEN Error"},
    {.code = ERR_TARGET_OPEN, .text = "Target OPEN Error"},
    {.code = ERR_USER_INTERRUPT, .text = "User Interrupted"},
    {.code = ERR_SOURCE_READ, .text = "Source READ Error"},
    {.code = ERR_TARGET_WRITE, .text = "Target WRITE Error"},
    {.code = ERR_SOURCE_NOT_FOUND, .text = "Source Not Found"},
    {.code = ERR_UNDEFINED_FKEY, .text = "Undefined Function Key"},
    {.code = ERR_FKEY_RANGE, .text = "Out of Range Funct. Key"},
    {.code = ERR_COMMAND_UNAVAILABLE, .text = "Command Unavailable"},
    {.code = ERR_COMMAND_TOO_LARGE, .text = "Command to Large"},
    {.code = ERR_NO_COMSPEC, .text = "COMSPEC not Found"},
    {.code = ERR_BAD_MEMORY_BLOCK, .text = "Invalid Memory Block"},
    {.code = ERR_TEMP_CREATE, .text = "Temporary Create Error"},
    {.code = ERR_TEMP_WRITE, .text = "Temporary Write Error"},
    {.code = ERR_NO_PATHS, .text = "No Paths Available"},
    {.code = ERR_BAD_DRIVE, .text = "Invalid Drive Specified"},
    {.code = ERR_BAD_ARCHIVE, .text = "Invalid Archive"},
    {.code = ERR_CORRUPT_ARCHIVE, .text = "Corrupted Archive"},
    {.code = ERR_BAD_FORMAT, .text = "Invalid Format"},
    {.code = ERR_SEPARATOR, .text = "Use Valid Separator"},
    {.code = ERR_SORT_MODIFIER, .text = "Invalid Sort Modifier"},
    {.code = ERR_NOT_EXECUTABLE, .text = "Not Executable"},
    {.code = ERR_GET_ATTRIBUTE, .text = "Get Attribute Failure"},
    {.code = ERR_MAKE_DIR, .text = "Make Directory Error"},
    {.code = ERR_REMOVE_DIR, .text = "Remove Directory Error"},
    {.code = ERR_CHANGE_DIR, .text = "Change Directory Error"},
    {.code = ERR_INVALID_COMMAND, .text = "Invalid Command"},
    {.code = ERR_ENTRIES_LIMIT, .text = "Past *ENTRIES Limit"},
};
constexpr int ERROR_COUNT = sizeof ERROR_TEXTS / sizeof ERROR_TEXTS[0];
static_assert(ERROR_COUNT == 1 - ERR_LAST, "one text for every code");

// Runs at compile time for the static_assert below, so a misplaced row stops the build instead of
// giving a code its neighbour's text.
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
    // The bound is exclusive: -29 passes because it is greater than -30 and reads element 29, the
    // last one.
    if (code <= 0 && code > -ERROR_COUNT)
        return ERROR_TEXTS[-code].text;
    if (code >= 1 && code <= CRT_ERROR_LAST)
        return crt_strerror(code);
    // Callers must test for null; cmd_report, for one, then leaves the row unchanged.
    return nullptr;
}
