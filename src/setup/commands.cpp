#include "setup/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/scope_guard.h"
#include "setup/backup.h"
#include "setup/check.h"
#include "setup/export.h"
#include "setup/init.h"
#include "setup/permissions.h"
#include "setup/progress.h"
#include "setup/prompt.h"
#include "setup/reindex.h"
#include "setup/repair.h"
#include "setup/restore.h"
#include "setup/send.h"
#include "setup/setup_common.h"

namespace setup {

namespace {

// The place at `i`, or "" (the current directory, to existing_directory) when not given.
std::string place(const Arguments& a, std::size_t i) {
    return i < a.places.size() ? a.places[i] : std::string();
}

// The directory init fills, and whether init made it (so that a failed init takes it away
// again); Failure when it already holds a table.
struct Filled {
    fs::path dir;
    bool made = false;
};
Filled directory_to_fill(const std::string& dir) {
    fs::path d(dir);
    std::error_code ec;
    bool made = false;
    if (!fs::exists(d, ec)) {
        if (!fs::create_directory(d, ec))
            throw Failure(d.string() + ": cannot be created (" + ec.message() + ")");
        made = true;
    }
    const base::OnFailure remove_made([&] {
        if (made) fs::remove(d, ec);
    });
    d = existing_directory(d.string());
    refuse_existing(d);
    return {d, made};
}

// One line of standard input, or asked twice at the terminal without echo; two answers that
// differ are asked for again, three times at the most.
std::string first_password(bool from_stdin) {
    std::string password;
    if (from_stdin) {
        if (!std::getline(std::cin, password)) throw Failure("no password on standard input");
        return password;
    }
    constexpr int kTries = 3;
    for (int tries = 1;; ++tries) {
        password = ask_secret("Password: ");
        if (ask_secret("Password again: ") == password) return password;
        if (tries == kTries) throw Failure("the two passwords differ; nothing was changed");
        std::cerr << "The two passwords differ; try again.\n";
    }
}

// The first administrator from the options, asked at the terminal for what they leave out,
// in the order key, name, password.
FirstUser first_user(const Arguments& a) {
    const std::string key = a.admin ? *a.admin : ask("Key name of the first administrator: ");
    const std::string name = a.name ? *a.name : ask("Full name: ");
    const std::string password = first_password(a.password_stdin);
    return validated_user(key, name, password);
}

// Fills `d`: shared by the group `gid` when given, else for its owner alone (directory 0700,
// files 0600, as the user table holds the passwords).
void fill(const fs::path& d, const FirstUser& admin, std::optional<gid_t> gid) {
    if (gid) {
        share_directory(d, *gid);
        ::umask(007);
    } else {
        ::umask(077);
        fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace);
    }
    init_directory(d, admin);
    if (gid)
        share_with_group(d, *gid);
    else
        keep_to_owner(d);
}

int run_init(const Arguments& a) {
    // The group is looked up before anything is made, so a misspelt one changes nothing.
    std::optional<gid_t> gid;
    if (a.group) gid = group_id(*a.group);
    const Filled filled = directory_to_fill(a.places.empty() ? "." : a.places[0]);
    const fs::path& d = filled.dir;
    struct stat before {};
    const bool had_mode = ::stat(d.c_str(), &before) == 0;
    FirstUser admin;
    {
        // init_directory has taken away the files it made; a directory init made goes too,
        // and one that was there gets its mode back.
        const base::OnFailure undo([&] {
            std::error_code ec;
            if (filled.made)
                fs::remove(d, ec);
            else if (had_mode)
                ::chmod(d.c_str(), before.st_mode & 07777);
        });
        admin = first_user(a);
        fill(d, admin, gid);
    }
    std::cout << "created the mail tables in " << d.string() << " with administrator " << admin.key
              << " (level 9)";
    if (a.group)
        std::cout << ", shared by the group " << *a.group;
    else
        std::cout << ", for its owner alone (directory 0700, files 0600; --group GROUP shares it)";
    std::cout << "\n";
    return 0;
}

int run_share(const Arguments& a) {
    if (!a.group) throw UsageError("share needs --group GROUP");
    const fs::path d = existing_directory(place(a, 0));
    share_with_group(d, group_id(*a.group));
    std::cout << d.string() << ": shared by the group " << *a.group << "\n";
    return 0;
}

// Writes the export to FILE (created 0600: it is somebody's mail), or to standard output for
// "-". Returns the number of messages.
std::size_t export_to(const fs::path& dir, const ExportOptions& o, const std::string& file) {
    std::ostringstream text;
    const std::size_t n = export_mbox(dir, o, text);
    if (file == "-") {
        std::cout << text.str() << std::flush;
        return n;
    }
    write_whole_file(file, text.str(), O_TRUNC, 0600, false);
    return n;
}

int run_export(const Arguments& a) {
    if (a.places.empty()) throw UsageError("export needs the key name of a user");
    if (a.mbox.value_or("").empty()) throw UsageError("export needs --mbox FILE");
    ExportOptions o;
    o.user = a.places[0];
    o.archive = a.archive;
    if (a.domain) o.domain = *a.domain;
    const std::size_t n = export_to(existing_directory(place(a, 1)), o, *a.mbox);
    std::cerr << "exported " << n << (n == 1 ? " message" : " messages") << " of " << o.user
              << "\n";
    return 0;
}

// How far backup and restore have come, on standard error when a person watches it there.
Progress progress_on_terminal() {
    return Progress(std::cerr, ::isatty(STDERR_FILENO) == 1);
}

// Quiet on success, as a command that cron runs must be (cron mails whatever it prints):
// the tables copied and the archive written only with --verbose.
int run_backup(const Arguments& a) {
    if (a.places.empty()) throw UsageError("backup needs the archive FILE");
    // FILE alone is the current directory's archive; else DIR FILE.
    const bool dir_given = a.places.size() >= 2;
    std::ostringstream report;
    Progress progress = progress_on_terminal();
    backup_directory(existing_directory(dir_given ? a.places[0] : "."), a.places[dir_given ? 1 : 0],
                     report, progress);
    progress.finish();
    if (a.verbose) std::cout << report.str();
    return 0;
}

int run_restore(const Arguments& a) {
    if (a.places.size() < 2) throw UsageError("restore needs the archive FILE and a new DIR");
    std::optional<gid_t> gid;
    if (a.group) gid = group_id(*a.group);
    Progress progress = progress_on_terminal();
    restore_directory(a.places[0], a.places[1], gid, std::cout, progress);
    return 0;
}

int run_check(const Arguments& a) {
    const fs::path d = existing_directory(place(a, 0));
    if (a.repair) {
        keep_group_modes(d);
        repair_directory(d, std::cout);
    }
    return check_directory(d, std::cout) ? 0 : 1;
}

int run_reindex(const Arguments& a) {
    const fs::path d = existing_directory(place(a, 0));
    keep_group_modes(d);
    reindex_directory(d, std::cout);
    return 0;
}

// The key names of --to, split at commas; empty parts are left out.
std::vector<std::string> key_list(const std::string& text) {
    std::vector<std::string> keys;
    std::string key;
    std::istringstream in(text);
    while (std::getline(in, key, ','))
        if (!base::trim(key).empty()) keys.push_back(key);
    return keys;
}

int run_send(const Arguments& a) {
    if (!a.from) throw UsageError("send needs --from KEY");
    if (!a.subject) throw UsageError("send needs --subject TEXT");
    const int ways = (a.to ? 1 : 0) + (a.all ? 1 : 0) + (a.group ? 1 : 0);
    if (ways != 1) throw UsageError("send needs one of --to KEY[,KEY...], --all and --group GROUP");
    SendOptions o;
    o.from = *a.from;
    o.subject = *a.subject;
    o.all = a.all;
    o.group = a.group;
    if (a.to) {
        o.to = key_list(*a.to);
        if (o.to.empty()) throw UsageError("send needs a key name after --to");
    }
    const fs::path d = existing_directory(place(a, 0));
    std::ostringstream text;
    text << std::cin.rdbuf();
    const std::vector<std::string> body = body_lines(text.str());
    send_mail(d, o, body, std::cout);
    return 0;
}

int run_unread(const Arguments& a) {
    if (a.places.empty()) throw UsageError("unread needs the key name of a user");
    const std::size_t n = unread_count(existing_directory(place(a, 1)), a.places[0]);
    std::cout << n << "\n";
    return n > 0 ? 0 : 1;
}

constexpr Option kGroup{"--group", &Arguments::group};
constexpr Option kInitOptions[] = {kGroup,
                                   {"--admin", &Arguments::admin},
                                   {"--name", &Arguments::name},
                                   {"--password-stdin", &Arguments::password_stdin}};
constexpr Option kGroupOnly[] = {kGroup};
constexpr Option kCheckOptions[] = {{"--repair", &Arguments::repair}};
constexpr Option kBackupOptions[] = {{"--verbose", &Arguments::verbose}};
constexpr Option kExportOptions[] = {{"--mbox", &Arguments::mbox},
                                     {"--domain", &Arguments::domain},
                                     {"--archive", &Arguments::archive}};

constexpr Option kSendOptions[] = {kGroup,
                                   {"--from", &Arguments::from},
                                   {"--to", &Arguments::to},
                                   {"--subject", &Arguments::subject},
                                   {"--all", &Arguments::all}};

constexpr Command kCommands[] = {
    {"init", kInitOptions, 1, run_init,
     "init [DIR] [--group GROUP] [--admin KEY] [--name \"FULL NAME\"] [--password-stdin]"},
    {"check", kCheckOptions, 1, run_check, "check [DIR] [--repair]"},
    {"reindex", {}, 1, run_reindex, "reindex [DIR]"},
    {"share", kGroupOnly, 1, run_share, "share --group GROUP [DIR]"},
    {"export", kExportOptions, 2, run_export,
     "export KEY --mbox FILE [--archive] [--domain DOMAIN] [DIR]"},
    {"backup", kBackupOptions, 2, run_backup, "backup [DIR] FILE [--verbose]"},
    {"restore", kGroupOnly, 2, run_restore, "restore FILE DIR [--group GROUP]"},
    {"send", kSendOptions, 1, run_send,
     "send --from KEY --to KEY[,KEY...]|--all|--group GROUP --subject TEXT [DIR] < BODY"},
    {"unread", {}, 2, run_unread, "unread KEY [DIR]"},
};
constexpr Command kUnknown{"", {}, 1, nullptr, ""};

}  // namespace

const Command& command_named(std::string_view name) {
    const auto* it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                  [&](const Command& c) { return c.name == name; });
    return it == std::end(kCommands) ? kUnknown : *it;
}

std::string usage() {
    std::string text;
    for (const Command& c : kCommands)
        text += std::string(text.empty() ? "usage: " : "       ") + "tavemail-setup " +
                std::string(c.usage) + "\n";
    text +=
        "       tavemail-setup help [COMMAND]\n"
        "       tavemail-setup --version\n";
    return text;
}

std::string usage_of(const Command& command) {
    return "usage: tavemail-setup " + std::string(command.usage) + "\n";
}

}  // namespace setup
