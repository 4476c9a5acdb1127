/*
 * Creates a new installation in a directory and takes it back if a step fails. validated_user
 * turns the raw entries into the form the user table stores, and init_directory writes them
 * without checking them again, so it must be given that result. The work runs in order: tables,
 * first records, indexes, then the user-list script. Paths of created files are collected on the
 * way, and an exception erases them before it goes on to the caller.
 */
#include "setup/init.h"

#include <fstream>
#include <vector>

#include "base/ascii.h"
#include "setup/setup_common.h"
#include "store/layout.h"
#include "term/cp437.h"
#include "xbase/files.h"
#include "xbase/workspace.h"

namespace setup {

namespace {

// Each entry becomes one record of the texts table in this order, empty ones included, so
// inserting a line shifts the records after it.
const char* const kTextLines[store::texts::kLines] = {
    "T A V E M A I L",
    "Electronic mail for the office",
    "",
    "Welcome",
    "Read, send, reply to and forward your mail",
    "Send mail for later and reminders that come back",
    "Quick notes reach whoever is signed on",
    "Ask your administrator for a key name and a password",
    "",
    "",
    "TAVEMAIL  electronic mail",
    "F1 help   F10 quit",
};

// Stored as ul.bat, but it is a shell script, which is why init_directory gives it execute
// permission.
const char* const kUserList =
    "#!/bin/sh\n"
    "# Lists the users logged in on this machine; run by the network user list.\n"
    "who\n"
    "printf '\\nPress Return to continue '\n"
    "read answer\n";

}  // namespace

// The order of the steps counts: entries are trimmed and converted before their lengths are
// checked, so the limits apply to what is stored.
FirstUser validated_user(std::string key, std::string name, std::string password) {
    key = base::upper(base::trim(key));
    if (key.empty() || key.size() > 10) throw Failure("the key name must have 1 to 10 characters");
    for (char c : key) {
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) throw Failure("the key name may hold only letters, digits and _ - .");
    }
    // The full name is given as UTF-8 and stored in code page 437, each character as the
    // program's Add user stores it when typed.
    name = std::string(base::trim(name));
    // Bytes above 127 pass here, being parts of UTF-8 characters; the conversion below judges
    // them.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            throw Failure("the full name holds a control character");
    const term::TypedText typed = term::utf8_to_typed_cp437(name);
    // A refused single byte above 127 is no UTF-8 character: bytes in another encoding.
    if (typed.refused && typed.refused->size() == 1 &&
        static_cast<unsigned char>((*typed.refused)[0]) > 127)
        throw Failure("the full name is not UTF-8 text");
    if (typed.refused)
        throw Failure("the full name holds \"" + *typed.refused +
                      "\", which code page 437 cannot hold");
    name = typed.bytes;
    // A blank full name falls back to the key name, which is already validated and fits.
    if (name.empty()) name = key;
    // Measured after conversion: 35 letters "é" take 70 bytes in UTF-8 but 35 in code page 437,
    // and are accepted.
    if (name.size() > 35) throw Failure("the full name must have at most 35 characters");
    password = base::upper(base::trim(password));
    if (password.empty() || password.size() > 10)
        throw Failure("the password must have 1 to 10 characters");
    // Trimming removed blanks only at the ends, so a space inside the password is refused here.
    for (char c : password)
        if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) > 126)
            throw Failure("the password may hold only visible ASCII characters");
    return {key, name, password};
}

void refuse_existing(const std::filesystem::path& dir) {
    for (const auto& t : store::kSharedTables) {
        if (auto found = xbase::find_file(dir / std::string(t.file)))
            throw Failure(found->string() + ": already exists; nothing was changed");
    }
}

void init_directory(const std::filesystem::path& dir, const FirstUser& admin) {
    // Stands outside the try block: when a table already exists, the clean-up does not run and
    // cannot touch it.
    refuse_existing(dir);
    // The files this run has created, for the catch block to erase.
    std::vector<std::filesystem::path> made;
    try {
        for (const auto& t : store::kSharedTables) {
            auto path = dir / std::string(t.file);
            xbase::DbfFile::create(path, store::fields_of(t));
            made.push_back(path);
        }
        xbase::Workspace ws(dir);
        auto add = [&](const store::TableDef& t,
                       const std::vector<std::pair<std::string, xbase::Value>>& v) {
            // A table is opened at its first record and selected after that; the text lines call
            // this once per line on the same table.
            xbase::WorkArea& a = ws.find(t.alias) ? ws.select(t.alias) : ws.open(t.file, t.alias);
            a.append_blank();
            a.replace(v);
            a.unlock();
        };
        using xbase::Value;
        add(store::kCounter, {{std::string(store::counter::NXTMSGNUM), Value::of_number(1)}});
        add(store::kSetup, {{std::string(store::setup::OK), Value::of_text("OK")},
                            {std::string(store::setup::NOVELL), Value::of_text("")},
                            {std::string(store::setup::BAILSPEED), Value::of_number(3)}});
        for (const char* line : kTextLines)
            add(store::kTexts, {{std::string(store::texts::ONE), Value::of_text(line)}});
        namespace u = store::user;
        add(store::kUsers,
            {{std::string(u::USERNAME), Value::of_text(admin.key)},
             {std::string(u::UNAME), Value::of_text(admin.name)},
             {std::string(u::PASSWORD), Value::of_text(admin.password)},
             {std::string(u::SEC_LEVEL), Value::of_text("9")},
             {std::string(u::WONLINE), Value::of_text("N")},
             {std::string(u::NEWMAIL), Value::of_text("N")},
             {std::string(u::TRAINING), Value::of_text("N")},
             {std::string(u::ATTN),
              Value::of_text("Added by tavemail-setup " + local_time_now("%m/%d/%y %H:%M:%S"))}});
        // Indexes are built after the first records are in, so they cover them. Tables that had no
        // first record are opened here, and those without an index are skipped.
        for (const auto& t : store::kSharedTables) {
            if (t.index_file.empty()) continue;
            xbase::WorkArea& a = ws.find(t.alias) ? ws.select(t.alias) : ws.open(t.file, t.alias);
            auto path = ws.index_path(t.index_file);
            a.build_index(path, t.index_key);
            made.push_back(path);
        }
        // The first records and the indexes are on the disk before init says it is done.
        ws.flush_all();
        ws.close_all();
        auto ul = dir / "ul.bat";
        // A script that is already there is kept, and since it never enters the list, a later
        // failure does not erase it.
        if (!xbase::file_exists(ul)) {
            std::ofstream out(ul, std::ios::binary);
            out << kUserList;
            if (!out) throw Failure(ul.string() + ": cannot be written");
            made.push_back(ul);
            // Runnable by whoever may read it: the group's members too in a shared directory.
            namespace fs = std::filesystem;
            // The creation mode decides who may run it: 0640 becomes 0750, and 0600 becomes 0700.
            // Users outside the group get no execute permission.
            const bool group_reads =
                (fs::status(ul).permissions() & fs::perms::group_read) != fs::perms::none;
            fs::permissions(
                ul, fs::perms::owner_exec | (group_reads ? fs::perms::group_exec : fs::perms::none),
                fs::perm_options::add);
        }
        // Still inside the try block, so a failure here also takes the new files back.
        sync_directory(dir);
    } catch (...) {
        // The workspace is local to the try block and has been destroyed by the time the files are
        // erased.
        for (const auto& p : made) xbase::erase_file(p);
        throw;
    }
}

}  // namespace setup
