// The maintenance functions under test: a mail directory (app_test::MailDir: the installation's
// tables, the users, the indexes) with mail added and records read back through a workspace
// that is opened for each call and closed again, so that nothing of the test itself holds a
// table open when a copy asks to open it exclusively; and a desk (support/desk.h) signed on
// as an administrator.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/mail_dir.h"
#include "store/layout.h"
#include "support/desk.h"
#include "xbase/workspace.h"

namespace maint_test {

using Fields = std::vector<std::pair<std::string, std::string>>;
using Record = std::map<std::string, std::string>;  // field -> stored text, trimmed

inline constexpr term::CivilDate kToday{2026, 1, 15};

inline std::string trim(const std::string& s) {
    const size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? "" : s.substr(0, e + 1);
}

inline app_test::DirOptions office_users() {
    app_test::DirOptions o;
    o.users = {{"ANN", "PASS", "1", "Ann Able"},
               {"BOB", "PASS", "1", "Bob Baker"},
               {"BOSS", "PASS", "9", "The Boss"}};
    return o;
}

class Office {
  public:
    explicit Office(const app_test::DirOptions& options = office_users()) : dir_(options) {}

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    app_test::MailDir& dir() { return dir_; }

    // Appends a record with the given fields (dates as YYYYMMDD); `deleted` marks it. The
    // table's index is kept current unless `indexed` is false (a stale index, for the tests
    // of re-indexing).
    std::uint32_t add(const store::TableDef& t, const Fields& fields, bool deleted = false,
                      bool indexed = true) {
        xbase::Workspace ws(path());
        xbase::WorkArea& a = ws.open(t.file, t.alias);
        if (indexed && !t.index_file.empty()) a.attach_index(ws.index_path(t.index_file));
        a.append_blank();
        for (const auto& [name, value] : fields) {
            const xbase::Field& f = a.field(name);
            if (f.type == xbase::FieldType::Date) {
                a.replace(name, *xbase::Date::from_dtos(value));
            } else if (f.type == xbase::FieldType::Numeric) {
                a.replace(name, std::stod(value));
            } else {
                a.replace(name, value);
            }
        }
        if (deleted) a.delete_record();
        a.unlock();
        return a.recno();
    }

    // A message to ANN from BOB with number `number`, read on `rdate` ("" = unread).
    std::uint32_t mail(int number, const std::string& rdate, bool deleted = false) {
        std::string num = std::to_string(number);
        num.insert(0, 6 - num.size(), ' ');
        Fields f = {{"ACTNUM", "ANN"},
                    {"MSGNUM", num},
                    {"SENDNAME", "BOB"},
                    {"SENDNAMEX", "Bob Baker"},
                    {"BNAME", "Ann Able"},
                    {"SUBJECT", "subject " + std::to_string(number)},
                    {"F1", "line one of " + std::to_string(number)},
                    {"F10", "line ten of " + std::to_string(number)},
                    {"EDATE", "20260105"},
                    {"ETIME", "08:00:00"},
                    {"FLAGS", "       F"},
                    {"ATTN1", "future mail"},
                    {"FDESC11", "date record created : 01/05/26 08:00:00"}};
        if (!rdate.empty()) {
            f.push_back({"RDATE", rdate});
            f.push_back({"RTIME", "09:00:00"});
        }
        return add(store::kMail, f, deleted);
    }

    void set_counter(double next) {
        xbase::Workspace ws(path());
        xbase::WorkArea& a = ws.open(store::kCounter.file, store::kCounter.alias);
        a.go_top();
        ASSERT_TRUE(a.lock());
        a.replace(store::counter::NXTMSGNUM, next);
        a.unlock();
    }

    // Every record of a table in record order, each field trimmed, "*" = the deletion mark.
    std::vector<Record> records(const store::TableDef& t) const {
        xbase::Workspace ws(path());
        xbase::WorkArea& a = ws.open(t.file, t.alias);
        std::vector<Record> out;
        for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
            a.go_to(r);
            Record rec;
            for (const xbase::Field& f : a.dbf().fields()) {
                if (f.type == xbase::FieldType::Date) {
                    rec[f.name] = trim(a.date(f.name).dtos());
                } else if (f.type == xbase::FieldType::Character) {
                    rec[f.name] = trim(a.str(f.name));
                }
            }
            rec["*"] = a.deleted() ? "*" : "";
            out.push_back(std::move(rec));
        }
        return out;
    }

    // Whether the table's index finds the record with this key (whole key, prefix search).
    bool index_finds(const store::TableDef& t, const std::string& key) const {
        xbase::Workspace ws(path());
        xbase::WorkArea& a = ws.open(t.file, t.alias);
        a.attach_index(ws.index_path(t.index_file));
        return a.seek(key);
    }

    // The file's inode and an index's version counter: a rebuilt index keeps its file and
    // moves the counter, so that every handle open on it reads the new content.
    ino_t inode(const std::string& name) const {
        struct stat st {};
        if (::stat((dir_ / name).c_str(), &st) != 0) return 0;
        return st.st_ino;
    }
    struct IndexStamp {
        ino_t inode;
        unsigned version;
        bool operator==(const IndexStamp&) const = default;
    };
    IndexStamp stamp(const std::string& index) const {
        std::ifstream in(dir_ / index, std::ios::binary);
        unsigned char b[4] = {};
        in.read(reinterpret_cast<char*>(b), sizeof b);
        return {inode(index), static_cast<unsigned>(b[2] | (b[3] << 8))};
    }

  private:
    app_test::MailDir dir_;
};

// The key of ANN's message `number` in the mail and archive indexes.
inline std::string mail_key(int number) {
    std::string num = std::to_string(number);
    return std::string("ANN") + std::string(7, ' ') + std::string(6 - num.size(), ' ') + num;
}

// A desk signed on as an administrator, on this office's date.
class Desk : public testing_support::Desk {
  public:
    explicit Desk(const Office& office, const std::string& key = "BOSS",
                  const std::string& name = "The Boss")
        : testing_support::Desk(office.path(), key, name, kToday) {}
};

// Keys of the calendar: move the highlight n days back or on, and take the day.
inline std::string days_back(int n) {
    return std::string(static_cast<size_t>(n), '\x13') + "\r";
}
inline std::string days_on(int n) {
    return std::string(static_cast<size_t>(n), '\x04') + "\r";
}

}  // namespace maint_test
