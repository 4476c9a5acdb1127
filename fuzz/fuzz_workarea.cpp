// An index file made of the input, attached to a fixed table (workarea_table.h) in a work
// area, which is then walked as the program walks its tables: go_top and skip forward to the
// end, go_bottom and skip back to the beginning, with deleted records shown and hidden, and a
// few seeks. Whatever the index holds (entries for records that are not there, keys that
// disagree with their records, damaged pages), failures are xbase::Error only and every walk
// ends: a skip loop takes no more steps than the index file can hold entries.
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "workarea_table.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace {

using namespace xbase;

template <class F>
void tolerate(F&& f) {
    try {
        f();
    } catch (const Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const fs::path table = [] {
        fs::path p = fuzz::scratch().path() / "T.DBF";
        fuzz::make_table(p);
        return p;
    }();
    const fs::path index =
        fuzz::write_file("T.NTX", std::string_view(reinterpret_cast<const char*>(data), size));
    AreaSettings settings;
    WorkArea a("T", DbfFile::open(table, OpenMode::Shared, LockPolicy::once()), settings);
    try {
        a.attach_index(index);
    } catch (const Error&) {
        return 0;
    }
    const long bound = static_cast<long>(size / 1024 + 1) * 256;
    for (bool hide : {false, true}) {
        settings.hide_deleted = hide;
        tolerate([&] {
            long steps = 0;
            for (a.go_top(); !a.eof(); a.skip(1)) FUZZ_CHECK(++steps <= bound);
        });
        tolerate([&] {
            long steps = 0;
            for (a.go_bottom(); !a.bof() && !a.eof(); a.skip(-1)) FUZZ_CHECK(++steps <= bound);
        });
        for (const char* key : {"", "ANN", "M", "ZZZZZZZ"})
            for (bool soft : {false, true}) tolerate([&] { a.seek(key, soft); });
    }
    return 0;
}
