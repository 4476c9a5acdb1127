// A table file made of the input: its header decoded from the bytes alone, with no file; then
// the file opened shared, every record read one by one and in blocks and every field decoded;
// when it opens, opened exclusively, packed and opened again. Every failure must be an
// xbase::Error; a table that opened must keep its promises: the structure the bytes alone
// decode to, whole records, and after a pack only the live records.
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_util.h"
#include "xbase/dbf.h"
#include "xbase/dbf_format.h"
#include "xbase/error.h"

namespace {

using namespace xbase;

// Reads everything; returns the number of live records.
std::uint32_t read_all(DbfFile& t) {
    const std::uint32_t n = t.record_count();
    FUZZ_CHECK(t.record_length() >= 2 && t.header_length() >= 65);
    int offset = 1;
    for (const Field& f : t.fields()) {
        FUZZ_CHECK(f.offset == offset && f.length >= 1);
        FUZZ_CHECK(t.field(f.name) == &f || t.field(f.name)->name == f.name);
        offset += f.length;
    }
    FUZZ_CHECK(offset == t.record_length());
    std::string rec;
    std::uint32_t live = 0;
    for (std::uint32_t r = 1; r <= n; ++r) {
        t.read(r, rec);
        FUZZ_CHECK(rec.size() == static_cast<size_t>(t.record_length()));
        if (rec[0] != kDeletedFlag) ++live;
        for (const Field& f : t.fields()) {
            Value v = t.get(rec, f);
            if (f.type == FieldType::Character)
                FUZZ_CHECK(v.text.size() == static_cast<size_t>(f.length));
        }
    }
    std::string block;
    const std::uint32_t got = t.read_block(1, n + 1, block);
    FUZZ_CHECK(got == n && block.size() == static_cast<size_t>(n) * t.record_length());
    return live;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<dbf::Layout> decoded;
    try {
        decoded = dbf::decode_header(bytes, size, "T.DBF");
    } catch (const Error& e) {
        FUZZ_CHECK(e.kind() == ErrorKind::Format);
    }
    const fs::path path = fuzz::write_file("T.DBF", bytes);
    std::uint32_t live = 0;
    try {
        auto t = DbfFile::open(path, OpenMode::Shared, LockPolicy::once());
        FUZZ_CHECK(decoded && decoded->header_length == t->header_length() &&
                   decoded->record_length == t->record_length() &&
                   decoded->fields.size() == t->fields().size());
        live = read_all(*t);
    } catch (const Error& e) {
        FUZZ_CHECK(e.kind() != ErrorKind::Format || !decoded);
        return 0;
    }
    try {
        auto t = DbfFile::open(path, OpenMode::Exclusive, LockPolicy::once());
        FUZZ_CHECK(t->pack() == live);
    } catch (const Error&) {
        FUZZ_CHECK(false);  // a table that opened shared can be packed
    }
    auto t = DbfFile::open(path, OpenMode::Shared, LockPolicy::once());
    FUZZ_CHECK(read_all(*t) == live && t->record_count() == live);
    return 0;
}
