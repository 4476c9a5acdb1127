// A small mail directory for one test: the six shared tables with the structures of a new
// installation, the setup record, twelve text lines, the given users, and the three index
// files (each one can be left out). Built with the table engine itself, in a fresh temporary
// directory that is removed at the end of the test.
#pragma once

#include <string>
#include <vector>

#include "store/layout.h"
#include "temp_dir.h"
#include "xbase/dbf.h"
#include "xbase/workspace.h"

namespace app_test {

struct UserRow {
    std::string key;
    std::string password = "PASS";
    std::string level = "9";
    std::string name = "Full Name";
    std::string wonline = "N";
    std::string newmail = "N";
};

struct DirOptions {
    std::vector<UserRow> users = {{"BOSS", "PASS", "9", "The Boss"}};
    std::string sign_in = "OK";
    double bailspeed = 0;  // message windows wait for a key: tests step through them
    bool mail_index = true;
    bool user_index = true;
    bool archive_index = true;
};

class MailDir {
  public:
    explicit MailDir(const DirOptions& options = {}) {
        namespace s = store;
        for (const auto& t : s::kSharedTables)
            xbase::DbfFile::create(dir_.path() / std::string(t.file), s::fields_of(t));
        xbase::Workspace ws(dir_.path());
        using xbase::Value;
        append(ws, s::kCounter, {{"NXTMSGNUM", Value::of_number(1)}});
        append(ws, s::kSetup,
               {{"OK", Value::of_text(options.sign_in)},
                {"BAILSPEED", Value::of_number(options.bailspeed)}});
        for (int n = 1; n <= s::texts::kLines; ++n)
            append(ws, s::kTexts, {{"ONE", Value::of_text("Text line " + std::to_string(n))}});
        for (const UserRow& u : options.users) add_user(ws, u);
        if (options.mail_index) index(ws, s::kMail);
        if (options.user_index) index(ws, s::kUsers);
        if (options.archive_index) index(ws, s::kArchive);
        ws.close_all();
    }

    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    // A field of the user record with this key name, trimmed ("" when there is none).
    std::string user_field(const std::string& key, std::string_view field) const {
        return field_where(store::kUsers, "USERNAME", key, field);
    }
    std::string setup_field(std::string_view field) const {
        return field_where(store::kSetup, "", "", field);
    }
    void set_setup_field(std::string_view field, const std::string& value) const {
        xbase::Workspace ws(dir_.path());
        xbase::WorkArea& a = ws.open(store::kSetup.file, store::kSetup.alias);
        a.go_top();
        a.lock();
        a.replace(field, value);
        a.unlock();
        ws.close_all();
    }

  private:
    using Row = std::vector<std::pair<std::string, xbase::Value>>;

    static void append(xbase::Workspace& ws, const store::TableDef& t, const Row& row) {
        xbase::WorkArea& a = ws.find(t.alias) ? ws.select(t.alias) : ws.open(t.file, t.alias);
        a.append_blank();
        a.replace(row);
        a.unlock();
    }
    static void add_user(xbase::Workspace& ws, const UserRow& u) {
        using xbase::Value;
        append(ws, store::kUsers,
               {{"USERNAME", Value::of_text(u.key)},
                {"UNAME", Value::of_text(u.name)},
                {"PASSWORD", Value::of_text(u.password)},
                {"SEC_LEVEL", Value::of_text(u.level)},
                {"WONLINE", Value::of_text(u.wonline)},
                {"NEWMAIL", Value::of_text(u.newmail)},
                {"TRAINING", Value::of_text("N")}});
    }
    static void index(xbase::Workspace& ws, const store::TableDef& t) {
        xbase::WorkArea& a = ws.find(t.alias) ? ws.select(t.alias) : ws.open(t.file, t.alias);
        a.build_index(ws.index_path(t.index_file), t.index_key);
    }
    std::string field_where(const store::TableDef& t, std::string_view key_field,
                            const std::string& key, std::string_view field) const {
        xbase::Workspace ws(dir_.path());
        xbase::WorkArea& a = ws.open(t.file, t.alias);
        std::string result;
        for (a.go_top(); !a.eof(); a.skip(1)) {
            if (key_field.empty() || trim(a.str(key_field)) == key) {
                result = trim(a.str(field));
                break;
            }
        }
        ws.close_all();
        return result;
    }
    static std::string trim(const std::string& s) {
        size_t e = s.find_last_not_of(' ');
        return e == std::string::npos ? "" : s.substr(0, e + 1);
    }

    testing_support::TempDir dir_;
};

}  // namespace app_test
