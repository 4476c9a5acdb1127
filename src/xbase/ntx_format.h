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
//      updated" mark; other xBase tools leave bytes 551..1023 alone), and from 564 the change
//      journal that this program's copies keep (ntx_journal.h)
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

// One entry as a page holds it: the key bytes stay in the page.
struct EntryView {
    std::string_view key;
    std::uint32_t recno = 0;
    NtxEntry copy() const { return {std::string(key), recno}; }
    friend bool operator==(const EntryView& a, const EntryView& b) {
        return a.recno == b.recno && a.key == b.key;
    }
};
inline EntryView view(const NtxEntry& e) {
    return {e.key, e.recno};
}

// Entry order: key bytes, then record number.
inline bool view_less(EntryView a, EntryView b) {
    const int c = a.key.compare(b.key);
    return c < 0 || (c == 0 && a.recno < b.recno);
}
inline bool entry_less(const NtxEntry& a, const NtxEntry& b) {
    return view_less(view(a), view(b));
}

// One key page, its keys side by side in one buffer (a binary search reads them from one
// place, and a page is copied or written without a key apart). Invariants: keys holds
// count() keys of key_size bytes; children.size() == count() + 1, all zero in a leaf.
class Page {
  public:
    Page() = default;
    explicit Page(int key_size) : ks_(static_cast<size_t>(key_size)) {}

    std::vector<std::uint32_t> children;

    int count() const { return static_cast<int>(recnos_.size()); }
    bool leaf() const { return children.back() == 0; }
    int key_size() const { return static_cast<int>(ks_); }

    std::string_view key(int i) const { return {keys_.data() + at(i), ks_}; }
    std::uint32_t recno(int i) const { return recnos_[static_cast<size_t>(i)]; }
    EntryView entry(int i) const { return {key(i), recno(i)}; }
    EntryView back() const { return entry(count() - 1); }

    // The entry operations (children are changed by the caller). A view of this very page may
    // be passed: the key buffer's own operations allow for that.
    void insert(int i, EntryView e) {
        keys_.insert(at(i), e.key.data(), ks_);
        recnos_.insert(recnos_.begin() + i, e.recno);
    }
    void push_back(EntryView e) { insert(count(), e); }
    void set(int i, EntryView e) {
        keys_.replace(at(i), ks_, e.key.data(), ks_);
        recnos_[static_cast<size_t>(i)] = e.recno;
    }
    void erase(int i) {
        keys_.erase(at(i), ks_);
        recnos_.erase(recnos_.begin() + i);
    }
    void pop_back() { erase(count() - 1); }
    void truncate(int n) {
        keys_.resize(at(n));
        recnos_.resize(static_cast<size_t>(n));
    }
    // Appends entries [from, to) of `other` (another page of the same key size).
    void append(const Page& other, int from, int to) {
        keys_.append(other.keys_, other.at(from), other.at(to) - other.at(from));
        recnos_.insert(recnos_.end(), other.recnos_.begin() + from, other.recnos_.begin() + to);
    }
    // Room for `n` entries without a new allocation.
    void reserve(int n) {
        keys_.reserve(at(n));
        recnos_.reserve(static_cast<size_t>(n));
        children.reserve(static_cast<size_t>(n) + 1);
    }
    // Room for one more entry than it holds, and no more: a page grown by an insert doubled
    // its capacity, one halved by a split kept it, and a cache holds many pages.
    void fit();

    friend bool operator==(const Page&, const Page&) = default;

  private:
    size_t at(int i) const { return static_cast<size_t>(i) * ks_; }

    size_t ks_ = 0;
    std::string keys_;
    std::vector<std::uint32_t> recnos_;
};

// Throws Error(Corrupt) naming `file` and the page offset.
Page decode_page(std::string_view bytes, const Header& h, std::uint32_t offset,
                 const std::string& file);
std::string encode_page(const Page& p, const Header& h);  // exactly kPageSize bytes

}  // namespace xbase::ntx
