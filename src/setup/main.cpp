// tavemail-setup: creates an installation of the mail system in a directory and looks after
// its tables (check, reindex, share, export, backup, restore). Errors are one line on standard
// error and a non-zero exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "setup/backup.h"
#include "setup/check.h"
#include "setup/export.h"
#include "setup/init.h"
#include "setup/permissions.h"
#include "setup/prompt.h"
#include "setup/reindex.h"
#include "setup/restore.h"
#include "setup/setup_common.h"
#include "xbase/error.h"

namespace {

const char* const kUsage =
    "usage: tavemail-setup init [DIR] [--group GROUP] [--admin KEY] [--name \"FULL NAME\"]\n"
    "                           [--password-stdin]\n"
    "       tavemail-setup check [DIR]\n"
    "       tavemail-setup reindex [DIR]\n"
    "       tavemail-setup share --group GROUP [DIR]\n"
    "       tavemail-setup export KEY --mbox FILE [--archive] [--domain DOMAIN] [DIR]\n"
    "       tavemail-setup backup [DIR] FILE\n"
    "       tavemail-setup restore FILE DIR [--group GROUP]\n";

// Writes the export to FILE (created 0600: it is somebody's mail), or to standard output for
// "-". Returns the number of messages.
std::size_t export_to(const std::filesystem::path& dir, const setup::ExportOptions& o,
                      const std::string& file) {
    std::ostringstream text;
    std::size_t n = setup::export_mbox(dir, o, text);
    if (file == "-") {
        std::cout << text.str() << std::flush;
        return n;
    }
    setup::write_whole_file(file, text.str(), O_TRUNC, 0600, false);
    return n;
}

int run(const std::vector<std::string>& args) {
    using namespace setup;
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    const std::string& command = args[0];
    std::string dir;
    std::string key, name, group, mbox;
    bool key_given = false, name_given = false, password_stdin = false, group_given = false;
    ExportOptions exporting;
    bool user_given = false;
    std::vector<std::string> places;  // backup and restore: their file and directory
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool with_value = i + 1 < args.size();
        if ((command == "init" || command == "share" || command == "restore") && a == "--group" &&
            with_value) {
            group = args[++i];
            group_given = true;
        } else if (command == "export" && a == "--mbox" && with_value) {
            mbox = args[++i];
        } else if (command == "export" && a == "--domain" && with_value) {
            exporting.domain = args[++i];
        } else if (command == "export" && a == "--archive") {
            exporting.archive = true;
        } else if (command == "export" && !user_given && !a.empty() && a[0] != '-') {
            exporting.user = a;
            user_given = true;
        } else if (command == "init" && a == "--admin" && with_value) {
            key = args[++i];
            key_given = true;
        } else if (command == "init" && a == "--name" && with_value) {
            name = args[++i];
            name_given = true;
        } else if (command == "init" && a == "--password-stdin") {
            password_stdin = true;
        } else if ((command == "backup" || command == "restore") && !a.empty() && a[0] != '-' &&
                   places.size() < 2) {
            places.push_back(a);
        } else if (!a.empty() && a[0] != '-' && dir.empty()) {
            dir = a;
        } else {
            std::cerr << "tavemail-setup: unexpected argument: " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (command == "init") {
        // The group is looked up before anything is made, so a misspelt one changes nothing.
        gid_t gid = group_given ? group_id(group) : 0;
        std::filesystem::path d(dir.empty() ? "." : dir);
        std::error_code ec;
        if (!std::filesystem::exists(d, ec)) {
            if (!std::filesystem::create_directory(d, ec))
                throw Failure(d.string() + ": cannot be created (" + ec.message() + ")");
        }
        d = existing_directory(d.string());
        refuse_existing(d);
        if (!key_given) key = ask("Key name of the first administrator: ");
        if (!name_given) name = ask("Full name: ");
        std::string password;
        if (password_stdin) {
            if (!std::getline(std::cin, password)) throw Failure("no password on standard input");
        } else {
            password = ask_secret("Password: ");
            if (ask_secret("Password again: ") != password)
                throw Failure("the two passwords differ; nothing was changed");
        }
        FirstUser admin = validated_user(key, name, password);
        if (group_given) {
            share_directory(d, gid);
            ::umask(007);
        }
        init_directory(d, admin);
        if (group_given) share_with_group(d, gid);
        std::cout << "created the mail tables in " << d.string() << " with administrator "
                  << admin.key << " (level 9)";
        if (group_given) std::cout << ", shared by the group " << group;
        std::cout << "\n";
        return 0;
    }
    if (command == "share") {
        if (!group_given) throw Failure("share needs --group GROUP");
        std::filesystem::path d = existing_directory(dir);
        share_with_group(d, group_id(group));
        std::cout << d.string() << ": shared by the group " << group << "\n";
        return 0;
    }
    if (command == "export") {
        if (!user_given) throw Failure("export needs the key name of a user");
        if (mbox.empty()) throw Failure("export needs --mbox FILE");
        std::size_t n = export_to(existing_directory(dir), exporting, mbox);
        std::cerr << "exported " << n << (n == 1 ? " message" : " messages") << " of "
                  << exporting.user << "\n";
        return 0;
    }
    if (command == "backup") {
        if (places.empty()) throw Failure("backup needs the archive FILE");
        const std::string dir_arg = places.size() == 2 ? places[0] : ".";
        backup_directory(existing_directory(dir_arg), places.back(), std::cout);
        return 0;
    }
    if (command == "restore") {
        if (places.size() != 2) throw Failure("restore needs the archive FILE and a new DIR");
        std::optional<gid_t> gid;
        if (group_given) gid = group_id(group);
        restore_directory(places[0], places[1], gid, std::cout);
        return 0;
    }
    if (command == "check") return check_directory(existing_directory(dir), std::cout) ? 0 : 1;
    if (command == "reindex") {
        std::filesystem::path d = existing_directory(dir);
        keep_group_modes(d);
        reindex_directory(d, std::cout);
        return 0;
    }
    std::cerr << "tavemail-setup: unknown command: " << command << "\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const setup::Failure& e) {
        std::cerr << "tavemail-setup: " << e.what() << "\n";
    } catch (const xbase::Error& e) {
        std::cerr << "tavemail-setup: " << e.what();
        if (e.os_error() != 0) std::cerr << " (error " << e.os_error() << ")";
        std::cerr << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tavemail-setup: " << e.what() << "\n";
    }
    return 1;
}
