// Fuzz target of the MERVO_DRIVES reader: any bytes as the variable's value. Every drive it
// maps has an absolute root.
#include "platform/dos_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string map(reinterpret_cast<const char *>(data), size);
    // The environment never hands over a NUL inside a value.
    map = map.c_str();
    DosDrive drives[26];
    dos_parse_drive_map(map, drives);
    for (const DosDrive &d : drives)
        if (d.mapped && (d.root.empty() || d.root[0] != '/'))
            std::abort();
    return 0;
}
