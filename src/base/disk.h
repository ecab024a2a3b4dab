// Disk queries shared by the list, the start-up and the disk-full prompt: free space and
// the file-system name of a drive.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of a buffer that takes any file-system name disk_fs_name copies.
constexpr size_t DISK_FS_NAME_SIZE = 32;

// The free space of a drive that cannot be queried.
constexpr int64_t DISK_FREE_UNKNOWN = -1;

// Free bytes of a drive (0 = A): available units x sectors per unit x bytes per sector,
// or DISK_FREE_UNKNOWN when the drive cannot be queried.
[[nodiscard]] int64_t disk_free_bytes(int drive);

// 1 when the drive (1 = A) keeps long names (HPFS build only; the FAT build always says
// 0 and leaves `name` alone), else 0. When `name` is given, the file-system type is copied
// into it (`size` bytes); it is left empty when the drive cannot be queried.
int16_t disk_fs_name(int drive, char *name, size_t size = DISK_FS_NAME_SIZE);
