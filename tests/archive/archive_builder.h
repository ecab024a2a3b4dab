// Small archives written header by header in the tests: ZIP (with comments, ZIP64 records,
// UTF-8 names and extra fields), ARC, LZH of levels 0 to 3, and ZOO (deleted members, long names, directories).
// Member data is a run of filler bytes the readers must skip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct ZipMember {
    std::string name = {};
    uint64_t size = 10;
    uint16_t date = 0x5A21;   // 2025-01-01
    uint16_t time = 0x6000;   // 12:00:00
    bool utf8 = false;        // general-purpose flag bit 11
    bool zip64_size = false;  // size 0xFFFFFFFF with the real size in the ZIP64 extra field
    uint32_t packed = 4;      // bytes of filler stored as the member's data
    std::string extra = {};   // central-directory extra field bytes behind the ZIP64 field
    std::string comment = {}; // the member's comment in the central directory
    // Contents stored uncompressed, so that an extracting tool can write the member: when
    // set, the sizes are its length and the CRC-32 is its own (else the data is filler).
    std::string data = {};
};

// An Info-ZIP Unicode Path extra field (0x7075): version, CRC-32 and the UTF-8 name.
std::string zip_unicode_path(uint32_t crc, const std::string &utf8, uint8_t version = 1);
// The CRC-32 of ZIP (computed bit by bit, apart from the reader's own table).
uint32_t zip_crc32(const std::string &bytes);

struct ZipOptions {
    std::string comment = {};
    bool zip64_end = false;        // ZIP64 end record and locator, 32-bit fields saturated
    int64_t claimed_members = -1;  // members the end record claims (-1: the real count)
    int64_t cd_offset = -1;        // central-directory offset stored (-1: the real one)
    size_t stub = 0;               // bytes in front of the archive (a self-extractor's stub)
    bool stub_counted = false;     // the stored offsets count the stub (as "zip -A" leaves them)
};

// The stub a self-extracting archive starts with: "MZ" and bytes that hold the signatures
// of every ZIP record, so that a reader that searches the stub is misled.
Bytes zip_stub(size_t n);

Bytes zip_archive(const std::vector<ZipMember> &members, const ZipOptions &options = {});

struct ArcMemberDef {
    std::string name = {};
    uint32_t size = 10;
    uint32_t packed = 6;
    uint16_t date = 0x5A21;
    uint16_t time = 0x6000;
    uint8_t method = 2;
};
// The end header (0x1A 0x00) is written unless `end` is false.
Bytes arc_archive(const std::vector<ArcMemberDef> &members, bool end = true);

struct LzhMember {
    std::string name = {};
    std::string dir = {};              // stored with 0xFF between levels (and after the last)
    uint32_t size = 10;
    uint32_t packed = 5;          // data bytes (without extended headers)
    uint16_t date = 0x5A21;
    uint16_t time = 0x6000;
    uint32_t unix_time = 1700000000;  // levels 2 and 3
    int level = 0;
    // Extended headers put before the name and directory ones (type, data), levels 1 to 3.
    std::vector<std::pair<uint8_t, std::string>> extra_ext = {};
    bool name_in_ext = false;     // level 1: the name as an 0x01 header, none in the base
};
Bytes lzh_archive(const std::vector<LzhMember> &members, bool end = true);

struct ZooMember {
    std::string name = {};        // the short name (at most 12 characters)
    std::string long_name = {};   // empty, with `dir` empty too: an entry of type 1 without a
                                  // variable part
    std::string dir = {};         // the directory, levels split by '/'

    uint32_t size = 10;
    uint16_t date = 0x5A21;
    uint16_t time = 0x6000;
    bool deleted = false;
};
Bytes zoo_archive(const std::vector<ZooMember> &members);

// Little-endian writers.
void put16(Bytes &b, size_t at, uint16_t v);
void put32(Bytes &b, size_t at, uint32_t v);
void put64(Bytes &b, size_t at, uint64_t v);
