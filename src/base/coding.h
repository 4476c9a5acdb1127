// Little-endian integers in byte buffers: the one place the engine's file formats turn
// 16- and 32-bit numbers into bytes and back. Every byte is taken as unsigned; `at` is the
// offset of the first (lowest) byte, and the buffer must hold the whole number there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline std::uint16_t get_u16(std::string_view b, size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

inline std::uint32_t get_u32(std::string_view b, size_t at) {
    return static_cast<std::uint32_t>(get_u16(b, at)) |
           static_cast<std::uint32_t>(get_u16(b, at + 2)) << 16;
}

inline void put_u16(std::string& b, size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

inline void put_u32(std::string& b, size_t at, std::uint32_t v) {
    put_u16(b, at, static_cast<std::uint16_t>(v & 0xFFFF));
    put_u16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// The same on raw bytes, for code that lays pages and items out in buffers of its own.
inline std::uint32_t load_u32(const char* p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

inline void store_u16(char* out, std::uint16_t v) {
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>(v >> 8);
}

inline void store_u32(char* out, std::uint32_t v) {
    store_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    store_u16(out + 2, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace base
