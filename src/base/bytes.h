// Little-endian integers in byte buffers: the layouts of archives, MERVO.CNF and the tree
// log. Reads take a pointer the caller has checked holds enough bytes.
#pragma once

#include <cstdint>
#include <string>

inline uint16_t le_u16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t le_u32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t le_u64(const unsigned char *p)
{
    return static_cast<uint64_t>(le_u32(p)) | static_cast<uint64_t>(le_u32(p + 4)) << 32;
}
inline uint16_t le_u16(const char *p) { return le_u16(reinterpret_cast<const unsigned char *>(p)); }
inline uint32_t le_u32(const char *p) { return le_u32(reinterpret_cast<const unsigned char *>(p)); }
inline uint64_t le_u64(const char *p) { return le_u64(reinterpret_cast<const unsigned char *>(p)); }

inline void le_put16(unsigned char *p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void le_put32(unsigned char *p, uint32_t v)
{
    le_put16(p, static_cast<uint16_t>(v));
    le_put16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void le_put16(char *p, uint16_t v) { le_put16(reinterpret_cast<unsigned char *>(p), v); }
inline void le_put32(char *p, uint32_t v) { le_put32(reinterpret_cast<unsigned char *>(p), v); }

// Appends `v` to `out`.
inline void le_append16(std::string &out, uint16_t v)
{
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
}
