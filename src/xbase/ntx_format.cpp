/*
 * Converts between 1024-byte page images and the Header and Page values the rest of the index code
 * works with, without touching a file itself. A header has to be decoded or made first, because
 * its key size, item size and key maximum fix the layout that decode_page and encode_page use.
 * Decoding checks sizes and offsets before relying on them and throws Format for a bad header,
 * Corrupt for a bad key page. Encoding takes its input as already within those limits.
 */
#include "xbase/ntx_format.h"

#include <cstring>

#include "base/coding.h"
#include "xbase/error.h"

namespace xbase::ntx {

using base::get_u16;
using base::get_u32;
using base::put_u16;
using base::put_u32;

// A key costs key_size + 8 bytes of item and 2 of offset table, after a 2-byte count; one slot is
// given up for the last child. An odd result above 2 drops by one, so half is exact. Key size 20:
// 1022 / 30 = 34, less 1 is 33, made 32.
int max_keys_for(int key_size) {
    int m = (kPageSize - 2) / (key_size + 10) - 1;
    if (m % 2 == 1 && m > 2) --m;
    return m;
}

// root is not set here: it is known only once the tree is written, and the bulk builder fills it
// in then. The 8 bytes added to the key size are the child offset and the record number.
Header new_header(std::string_view expression, int key_size, int decimals, bool unique) {
    Header h;
    h.version = 1;
    h.item_size = key_size + 8;
    h.key_size = key_size;
    h.decimals = decimals;
    h.max_keys = max_keys_for(key_size);
    h.half = h.max_keys / 2;
    h.expression = std::string(expression);
    h.unique = unique;
    return h;
}

namespace {

// First byte of the item slots: after the count and the offset table.
int items_start(int max_keys) {
    // The table has one entry more than the key maximum, for the item holding only the last child.
    // With 32 keys the items start at 2 + 2 * 33 = 68.
    return 2 + 2 * (max_keys + 1);
}

}  // namespace

Header decode_header(std::string_view page, const std::string& file) {
    auto fail = [&](const std::string& what) { throw Error(ErrorKind::Format, file, what); };
    // Tested first because the reads below use fixed offsets within a full page.
    if (page.size() < static_cast<size_t>(kPageSize))
        fail("file too short for an index header (" + std::to_string(page.size()) + " bytes)");
    Header h;
    h.signature = get_u16(page, 0);
    if (h.signature != kSignature && h.signature != kOldSignature)
        fail("not an NTX index (signature " + std::to_string(h.signature) + ")");
    h.version = get_u16(page, 2);
    h.root = get_u32(page, 4);
    h.free_page = get_u32(page, 8);
    h.item_size = get_u16(page, 12);
    h.key_size = get_u16(page, 14);
    h.decimals = get_u16(page, 16);
    h.max_keys = get_u16(page, 18);
    h.half = get_u16(page, 20);
    if (h.key_size < 1 || h.key_size > kMaxKeySize)
        fail("key size " + std::to_string(h.key_size) + " out of range 1.." +
             std::to_string(kMaxKeySize));
    if (h.item_size != h.key_size + 8)
        fail("item size " + std::to_string(h.item_size) + " does not match key size " +
             std::to_string(h.key_size));
    // Guarantees that the offset table and all max_keys + 1 items fit in a page, which the page
    // functions rely on. For 32 keys with 28-byte items, 68 + 33 * 28 = 992 fits; for 34 keys, 72
    // + 35 * 28 = 1052 does not.
    if (h.max_keys < 2 || items_start(h.max_keys) + (h.max_keys + 1) * h.item_size > kPageSize)
        fail("maximum of " + std::to_string(h.max_keys) + " keys per page does not fit key size " +
             std::to_string(h.key_size));
    std::string_view expr = page.substr(kExpressionOffset, kExpressionSize);
    size_t nul = expr.find('\0');
    if (nul == std::string_view::npos) fail("key expression is not NUL-terminated");
    h.expression = std::string(expr.substr(0, nul));
    h.unique = page[kUniqueOffset] != 0;
    h.updating = page.substr(kMarkOffset, kMarkTag.size()) == kMarkTag;
    if (h.updating) h.updating_pid = get_u32(page, kMarkOffset + kMarkTag.size());
    return h;
}

// Both states have the same length, so writing the cleared form over a mark wipes the tag and the
// process number together.
std::string encode_mark(bool updating, std::uint32_t pid) {
    std::string b(kMarkSize, '\0');
    if (!updating) return b;
    b.replace(0, kMarkTag.size(), kMarkTag);
    put_u32(b, kMarkTag.size(), pid);
    return b;
}

std::string encode_header(const Header& h) {
    // The zero filling also terminates the expression, which must therefore be shorter than its
    // field; decode_header refuses one without a NUL.
    std::string b(kPageSize, '\0');
    put_u16(b, 0, h.signature);
    put_u16(b, 2, h.version);
    put_u32(b, 4, h.root);
    put_u32(b, 8, h.free_page);
    put_u16(b, 12, static_cast<std::uint16_t>(h.item_size));
    put_u16(b, 14, static_cast<std::uint16_t>(h.key_size));
    put_u16(b, 16, static_cast<std::uint16_t>(h.decimals));
    put_u16(b, 18, static_cast<std::uint16_t>(h.max_keys));
    put_u16(b, 20, static_cast<std::uint16_t>(h.half));
    b.replace(kExpressionOffset, h.expression.size(), h.expression);
    b[kUniqueOffset] = h.unique ? 1 : 0;
    b.replace(kMarkOffset, kMarkSize, encode_mark(h.updating, h.updating_pid));
    return b;
}

// Trims spare capacity but leaves room for one more entry, so a following insert need not
// reallocate. Each buffer is reserved at the wanted size before copying, then swapped in; the old
// one is freed with the local variable.
void Page::fit() {
    if (keys_.capacity() > at(count() + 1)) {
        std::string k;
        k.reserve(at(count() + 1));
        k = keys_;
        keys_.swap(k);
    }
    auto fit_vector = [](std::vector<std::uint32_t>& v, size_t n) {
        if (v.capacity() <= n) return;
        std::vector<std::uint32_t> out;
        out.reserve(n);
        out.assign(v.begin(), v.end());
        v.swap(out);
    };
    fit_vector(recnos_, recnos_.size() + 1);
    fit_vector(children, children.size() + 1);
}

Page decode_page(std::string_view bytes, const Header& h, std::uint32_t offset,
                 const std::string& file) {
    auto fail = [&](const std::string& what) {
        throw Error(ErrorKind::Corrupt, file, "index page " + std::to_string(offset) + ": " + what);
    };
    int n = get_u16(bytes, 0);
    if (n > h.max_keys)
        fail("key count " + std::to_string(n) + " above the maximum " + std::to_string(h.max_keys));
    const int lo = items_start(h.max_keys);
    // The last byte offset at which a whole item still ends inside the page: 1024 - 28 = 996 for
    // 28-byte items.
    const int hi = kPageSize - h.item_size;
    const size_t ks = static_cast<size_t>(h.key_size);
    Page p(h.key_size);
    p.reserve(n + 1);  // room for the one entry an insert adds (see Page::fit)
    // Runs one past the keys: a page of n keys has n + 1 children, and the last item gives only
    // its child. Items are found through the offset table, so they may lie in any order in the
    // page.
    for (int i = 0; i <= n; ++i) {
        int at = get_u16(bytes, 2 + 2 * static_cast<size_t>(i));
        if (at < lo || at > hi)
            fail("item " + std::to_string(i) + " at byte " + std::to_string(at) +
                 " outside the item area");
        const size_t a = static_cast<size_t>(at);
        p.children.push_back(get_u32(bytes, a));
        if (i < n) p.push_back({bytes.substr(a + 8, ks), get_u32(bytes, a + 4)});
    }
    // Offset 0 is the header page, so a child of 0 means no child. The last item decides what the
    // page is, and every other must agree.
    const bool leaf = p.children.back() == 0;
    for (std::uint32_t c : p.children)
        if ((c == 0) != leaf) fail("mixes leaf and branch items");
    return p;
}

// Items are laid out in key order whatever their places were when the page was read. The page must
// hold at most max_keys keys, and one child more than keys.
std::string encode_page(const Page& p, const Header& h) {
    std::string b(kPageSize, '\0');
    char* out = b.data();
    base::store_u16(out, static_cast<std::uint16_t>(p.count()));
    const int start = items_start(h.max_keys);
    // The table is filled for every possible slot, including those past the current count.
    for (int i = 0; i <= h.max_keys; ++i)
        base::store_u16(out + 2 + 2 * i, static_cast<std::uint16_t>(start + i * h.item_size));
    // Written straight into the page: this runs for every page an update writes.
    for (int i = 0; i <= p.count(); ++i) {
        char* item = out + start + i * h.item_size;
        base::store_u32(item, p.children[static_cast<size_t>(i)]);
        if (i < p.count()) {
            base::store_u32(item + 4, p.recno(i));
            const std::string_view key = p.key(i);
            std::memcpy(item + 8, key.data(), key.size());
        }
    }
    return b;
}

}  // namespace xbase::ntx
