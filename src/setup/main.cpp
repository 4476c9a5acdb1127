// tavemail-setup: creates an installation of the mail system in a directory and looks after
// its tables (check, reindex). Errors are one line on standard error and a non-zero exit.
#include <iostream>
#include <string>
#include <vector>

#include "setup/check.h"
#include "setup/init.h"
#include "setup/prompt.h"
#include "setup/reindex.h"
#include "setup/setup_common.h"
#include "xbase/error.h"

namespace {

const char* const kUsage =
    "usage: tavemail-setup init [DIR] [--admin KEY] [--name \"FULL NAME\"] [--password-stdin]\n"
    "       tavemail-setup check [DIR]\n"
    "       tavemail-setup reindex [DIR]\n";

int run(const std::vector<std::string>& args) {
    using namespace setup;
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        std::cout << kUsage;
        return args.empty() ? 2 : 0;
    }
    const std::string& command = args[0];
    std::string dir;
    std::string key, name;
    bool key_given = false, name_given = false, password_stdin = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (command == "init" && a == "--admin" && i + 1 < args.size()) {
            key = args[++i];
            key_given = true;
        } else if (command == "init" && a == "--name" && i + 1 < args.size()) {
            name = args[++i];
            name_given = true;
        } else if (command == "init" && a == "--password-stdin") {
            password_stdin = true;
        } else if (!a.empty() && a[0] != '-' && dir.empty()) {
            dir = a;
        } else {
            std::cerr << "tavemail-setup: unexpected argument: " << a << "\n" << kUsage;
            return 2;
        }
    }
    if (command == "init") {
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
        init_directory(d, admin);
        std::cout << "created the mail tables in " << d.string() << " with administrator "
                  << admin.key << " (level 9)\n";
        return 0;
    }
    if (command == "check") return check_directory(existing_directory(dir), std::cout) ? 0 : 1;
    if (command == "reindex") {
        reindex_directory(existing_directory(dir), std::cout);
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
