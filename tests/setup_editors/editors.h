// The setup editors under test: the reading tests' office (the shared tables in a fresh
// directory) and stations (copies signed on as one user, each running one function on its
// own thread against a live headless terminal, with every message window waiting for a key),
// plus what these tests need besides: an installation's own text lines and setup values, and
// another station that holds a record lock.
#pragma once

#include <string>
#include <vector>

#include "reading_fn/station.h"
#include "store/layout.h"
#include "xbase/dbf.h"
#include "xbase/workspace.h"

namespace editors_test {

using reading_test::Station;
using testing_support::Office;

// The administrator every test signs on as, at the given security level.
inline void add_boss(Office& office, const std::string& level = "9") {
    const std::uint32_t recno = office.user("BOSS", "The Boss", "Y");
    office.set(store::kUsers, recno, {{"SEC_LEVEL", level}});
}

// Makes EDEFAULT anew with a field ONE `width` characters wide and the given lines in record
// order, as an installation may have it. Called before a station opens the tables; the
// office's own workspace keeps its handle on the table it was built with and is not asked
// about text lines.
inline void install_text_lines(const Office& office, const std::vector<std::string>& lines,
                               int width) {
    const std::filesystem::path file = office.path() / std::string(store::kTexts.file);
    xbase::DbfFile::create(
        file, {{std::string(store::texts::ONE), xbase::FieldType::Character, width, 0}}, true);
    xbase::Workspace ws(office.path());
    xbase::WorkArea& a = ws.open(store::kTexts.file, store::kTexts.alias);
    for (const std::string& line : lines) {
        a.append_blank();
        a.replace(store::texts::ONE, line);
        a.unlock();
    }
    ws.close_all();
}

// Every text line as stored, trailing blanks removed, read afresh.
inline std::vector<std::string> text_lines(const Office& office) {
    xbase::Workspace ws(office.path());
    xbase::WorkArea& a = ws.open(store::kTexts.file, store::kTexts.alias);
    std::vector<std::string> lines;
    for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
        a.go_to(r);
        std::string s = a.str(store::texts::ONE);
        lines.push_back(s.erase(s.find_last_not_of(' ') + 1));
    }
    ws.close_all();
    return lines;
}

// Writes the setup record's three fields, as the installation or another copy would.
inline void write_setup(const Office& office, double bailspeed, const std::string& ok,
                        const std::string& novell) {
    xbase::Workspace ws(office.path());
    xbase::WorkArea& a = ws.open(store::kSetup.file, store::kSetup.alias);
    a.go_top();
    if (!a.lock()) throw std::runtime_error("fixture: setup record lock refused");
    a.replace(store::setup::BAILSPEED, bailspeed);
    a.replace(store::setup::OK, ok);
    a.replace(store::setup::NOVELL, novell);
    a.unlock();
    ws.close_all();
}

// Another station on the office's directory that holds one record's lock for its lifetime.
class LockHolder {
  public:
    LockHolder(const Office& office, const store::TableDef& table, std::uint32_t recno)
        : ws_(office.path()), area_(ws_.open(table.file, table.alias)) {
        area_.go_to(recno);
        if (!area_.lock()) throw std::runtime_error("fixture: record lock refused");
    }
    ~LockHolder() { area_.unlock(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

  private:
    xbase::Workspace ws_;
    xbase::WorkArea& area_;
};

}  // namespace editors_test
