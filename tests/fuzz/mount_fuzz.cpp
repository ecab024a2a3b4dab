// Fuzz target of the mount table reader: any bytes as lines of /proc/self/mountinfo. A line
// that parses gives a mount point that is not empty.
#include "platform/dos_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        DosMount m;
        if (dos_parse_mount_line(all.substr(start, end - start), &m) && m.point.empty())
            std::abort();
        start = end + 1;
    }
    return 0;
}
