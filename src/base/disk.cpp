// Disk queries: free space from the allocation data, the file-system type from the
// attachment data of the drive.
#include "base/disk.h"

#include "base/bytes.h"
#include "platform/build.h"
#include "platform/dos.h"

#include <cstring>

int64_t disk_free_bytes(int drive)
{
    if (drive < 0 || drive > 25)
        return DISK_FREE_UNKNOWN;
    FsAllocate alloc{};
    if (dos_q_fs_info(static_cast<uint16_t>(drive + 1), 1, &alloc, sizeof alloc) != 0)
        return DISK_FREE_UNKNOWN;
    return static_cast<int64_t>(alloc.cUnitAvail * alloc.cSectorUnit * alloc.cbSector);
}

int16_t disk_fs_name(int drive, char *name, size_t size)
{
    if (FAT_BUILD)
        return 0;
    if (name && size)
        name[0] = '\0';
    if (drive < 1 || drive > 26)
        return 0;
    const char device[3] = {static_cast<char>('A' + drive - 1), ':', '\0'};
    uint8_t buf[FSQBUFFER_SIZE] = {};
    uint16_t len = sizeof buf;
    if (dos_q_fs_attach(device, static_cast<uint16_t>(drive), 3, buf, &len) != 0)
        return 0;
    if (len > sizeof buf)
        len = sizeof buf;
    // The driver name follows the item type, the device name length, the device name with
    // its NUL and the driver name length.
    size_t device_len = le_u16(buf + 2);
    size_t at = device_len + 7;
    if (name && size && at < len) {
        size_t n = 0;
        while (at + n < len && buf[at + n] && n + 1 < size) {
            name[n] = static_cast<char>(buf[at + n]);
            ++n;
        }
        name[n] = '\0';
    }
    return dos_fs_keeps_long_names(static_cast<uint16_t>(drive)) ? 1 : 0;
}
