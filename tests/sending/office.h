// A mail directory for the sending tests and copies of the program that work on it.
//
// Office builds the shared tables with the installation's structures in a fresh temporary
// directory (the counter, the setup record with the network switch and a pause time of 0, so
// that every message window waits for a key and a test steps through it), and adds users with
// address, groups, training mode and note slot. It reads the tables back through a workspace
// of its own, as another copy would.
//
// Desk is one copy signed on as a given user (support/desk.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "store/layout.h"
#include "support/desk.h"
#include "support/temp_dir.h"
#include "xbase/workspace.h"

namespace sending_test {

struct Person {
    std::string key;
    std::string name;
    std::string training = "N";
    std::string group1 = "", group2 = "", group3 = "";
    std::string qmsg = "";
    bool deleted = false;
};

struct OfficeOptions {
    std::string novell = "";
    double first_number = 1;
};

using Record = std::map<std::string, std::string>;  // field -> stored text (dates YYYYMMDD)

inline constexpr term::CivilDate kToday{2026, 3, 9};

class Office {
  public:
    explicit Office(const OfficeOptions& options = {}) {
        testing_support::create_shared_tables(dir_.path(), ws_);
        append(store::kCounter, [&](xbase::WorkArea& a) {
            a.replace(store::counter::NXTMSGNUM, options.first_number);
        });
        append(store::kSetup, [&](xbase::WorkArea& a) {
            a.replace(store::setup::OK, "OK");
            a.replace(store::setup::NOVELL, options.novell);
            a.replace(store::setup::BAILSPEED, 0.0);
        });
    }

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    std::uint32_t add(const Person& p) {
        namespace u = store::user;
        return append(store::kUsers, [&](xbase::WorkArea& a) {
            a.replace(u::USERNAME, p.key);
            a.replace(u::UNAME, p.name);
            a.replace(u::USTREET, p.name + " Street");
            a.replace(u::UCITY, "Springfield");
            a.replace(u::USTATE, "IL");
            a.replace(u::UZIP, "62701");
            a.replace(u::PASSWORD, "PASS");
            a.replace(u::SEC_LEVEL, "9");
            a.replace(u::WONLINE, "N");
            a.replace(u::NEWMAIL, "N");
            a.replace(u::TRAINING, p.training);
            a.replace(u::QMSG, p.qmsg);
            a.replace(u::GROUP1, p.group1);
            a.replace(u::GROUP2, p.group2);
            a.replace(u::GROUP3, p.group3);
            if (p.deleted) a.delete_record();
        });
    }

    // Every record of a table in record order, each field as stored.
    std::vector<Record> records(const store::TableDef& t) {
        xbase::WorkArea& a = ws_.select(t.alias);
        std::vector<Record> out;
        for (std::uint32_t r = 1; r <= a.record_count(); ++r) {
            a.go_to(r);
            Record rec;
            for (const xbase::Field& f : a.dbf().fields()) {
                if (f.type == xbase::FieldType::Date) {
                    rec[f.name] = a.date(f.name).dtos();
                } else if (f.type == xbase::FieldType::Character) {
                    rec[f.name] = a.str(f.name);
                }
            }
            rec["*deleted"] = a.deleted() ? "*" : " ";
            out.push_back(std::move(rec));
        }
        return out;
    }
    std::vector<Record> mail() { return records(store::kMail); }
    Record user(const std::string& key) {
        for (Record& r : records(store::kUsers))
            if (trim(r["USERNAME"]) == key) return r;
        ADD_FAILURE() << "no user " << key;
        return {};
    }
    double counter() {
        xbase::WorkArea& a = ws_.select(store::kCounter.alias);
        a.go_top();
        return a.num(store::counter::NXTMSGNUM);
    }
    // The counter record's lock, held by this workspace (another copy, say) until released.
    bool hold_counter() {
        xbase::WorkArea& a = ws_.select(store::kCounter.alias);
        a.go_top();
        return a.lock();
    }
    void release_counter() { ws_.select(store::kCounter.alias).unlock(); }
    // Whether another copy could lock this mail record now.
    bool mail_lockable(std::uint32_t recno) {
        xbase::WorkArea& a = ws_.select(store::kMail.alias);
        a.go_to(recno);
        const bool ok = a.lock();
        if (ok) a.unlock();
        return ok;
    }

    static std::string trim(const std::string& s) {
        const size_t e = s.find_last_not_of(' ');
        return e == std::string::npos ? "" : s.substr(0, e + 1);
    }

  private:
    std::uint32_t append(const store::TableDef& t, const std::function<void(xbase::WorkArea&)>& f) {
        xbase::WorkArea& a = ws_.select(t.alias);
        a.append_blank();
        f(a);
        a.unlock();
        return a.recno();
    }

    testing_support::TempDir dir_;
    xbase::Workspace ws_{dir_.path()};
};

// A desk on this office's date.
class Desk : public testing_support::Desk {
  public:
    Desk(Office& office, const std::string& key, const std::string& name)
        : testing_support::Desk(office.path(), key, name, kToday) {}
};

}  // namespace sending_test
