// The table the work-area fuzzer moves through, written by the engine: T.DBF with NAME C4 and
// N N3, six records in no key order, two names twice, record 4 deleted. make_seeds builds the
// seed indexes on this same table.
#pragma once

#include <filesystem>
#include <string>

#include "xbase/dbf.h"

namespace fuzz {

inline void make_table(const std::filesystem::path& file) {
    using namespace xbase;
    DbfFile::create(file, {{"NAME", FieldType::Character, 4}, {"N", FieldType::Numeric, 3}}, true,
                    Date(2026, 12, 20));
    auto t = DbfFile::open(file, OpenMode::Exclusive);
    t->set_clock([] { return Date(2026, 12, 20); });
    const char* names[] = {"MIKE", "ANN", "ZED", "ANN", "BOB", "MIKE"};
    int n = 0;
    for (const char* name : names) {
        std::string r = t->blank_record();
        t->set(r, t->fields()[0], Value::of_text(name));
        t->set(r, t->fields()[1], Value::of_number(++n));
        if (n == 4) r[0] = kDeletedFlag;
        t->append(r);
    }
}

}  // namespace fuzz
