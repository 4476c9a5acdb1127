// The bytes of an NTX index file: the header page and the key pages (doc/file-formats.md).
//
// Header page (offset 0, 1024 bytes, little-endian):
//    0 u16 signature (6; 3 from older writers)    2 u16 version counter
//    4 u32 root page offset                       8 u32 first free page offset (0 = none)
//   12 u16 item size (key size + 8)              14 u16 key size
//   16 u16 decimals                              18 u16 maximum keys per page
//   20 u16 half of the maximum                   22 key expression, 256 bytes, NUL-terminated
//  278 u8 unique flag; the rest zero, except while an update that spans table and index is
//      under way: 551 "UPDATING", 559 u32 process id of the copy making it (the "being
//      updated" mark; other xBase tools leave bytes 551..1023 alone)
// Key page (1024 bytes at a multiple of 1024):
//    0 u16 key count n, then a u16 table of (maximum + 1) item offsets within the page,
//    then the item slots. Item i (i < n): u32 child page offset (0 in leaves), u32 record
//    number, key bytes. Item n carries only the rightmost child. A free page has n = 0 and
//    the next free page's offset in item 0's child field.
// Decoding checks everything a later step relies on: a decoded page never has more keys than
// the maximum, item offsets inside the page, and children either all zero (leaf) or none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/ntx.h"

namespace xbase::ntx {

inline constexpr int kPageSize = 1024;
inline constexpr int kMaxKeySize = 256;
inline constexpr int kExpressionOffset = 22;
inline constexpr int kExpressionSize = 256;
inline constexpr int kUniqueOffset = 278;
inline constexpr int kMarkOffset = 551;
inline constexpr std::string_view kMarkTag = "UPDATING";
inline constexpr int kMarkSize = 12;  // the tag and the process id
inline constexpr std::uint16_t kSignature = 6;
inline constexpr std::uint16_t kOldSignature = 3;

struct Header {
    std::uint16_t signature = kSignature;
    std::uint16_t version = 0;
    std::uint32_t root = 0;
    std::uint32_t free_page = 0;
    int item_size = 0;
    int key_size = 0;
    int decimals = 0;
    int max_keys = 0;
    int half = 0;
    std::string expression;
    bool unique = false;
    bool updating = false;           // the "being updated" mark is set
    std::uint32_t updating_pid = 0;  // by this process
};

// The mark's bytes (at kMarkOffset): the tag and the process id, or zeros to clear it.
std::string encode_mark(bool updating, std::uint32_t pid);

// The maximum keys per page the NTX writers use for a key size:
// (1024 - 2) / (key size + 10) - 1, made even when odd and above 2.
int max_keys_for(int key_size);

// A header for a new index (signature 6, version 1, no free pages).
Header new_header(std::string_view expression, int key_size, int decimals, bool unique);

// Parses page 0. Throws Error(Format) naming `file` when the page is not an NTX header or
// describes a layout that does not fit a page.
Header decode_header(std::string_view page, const std::string& file);
std::string encode_header(const Header& h);  // exactly kPageSize bytes

// One key page. children.size() == entries.size() + 1; all zero in a leaf.
struct Page {
    std::vector<NtxEntry> entries;
    std::vector<std::uint32_t> children;

    int count() const { return static_cast<int>(entries.size()); }
    bool leaf() const { return children.back() == 0; }
};

// Throws Error(Corrupt) naming `file` and the page offset.
Page decode_page(std::string_view bytes, const Header& h, std::uint32_t offset,
                 const std::string& file);
std::string encode_page(const Page& p, const Header& h);  // exactly kPageSize bytes

// Little-endian helpers.
std::uint16_t get16(std::string_view b, size_t at);
std::uint32_t get32(std::string_view b, size_t at);
void put16(std::string& b, size_t at, std::uint16_t v);
void put32(std::string& b, size_t at, std::uint32_t v);
// The same on raw bytes, for code that lays pages and items out in buffers of its own.
inline std::uint32_t load32(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}
inline void store16(char* out, std::uint16_t v) {
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>(v >> 8);
}
inline void store32(char* out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Entry order: key bytes, then record number.
inline bool entry_less(const NtxEntry& a, const NtxEntry& b) {
    int c = a.key.compare(b.key);
    return c < 0 || (c == 0 && a.recno < b.recno);
}

}  // namespace xbase::ntx
