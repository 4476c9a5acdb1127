// The whole program on a copy (support/copy.h): TAVEMAIL from its opening screen, started at
// once on the copy's own thread, on Monday 03/09/26 at 09:30:00 on the machine `host`, as
// main() starts it. The test signs on and chooses from the menus like a person.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "navigation/tavemail.h"
#include "support/copy.h"
#include "support/office.h"

namespace testing_support {

class Program : public Copy {
  public:
    static CopyOptions at_start(CopyOptions options) {
        options.today = kMonday.today;
        options.time = {9, 30, 0};
        return options;
    }
    explicit Program(const std::filesystem::path& dir, std::string host = "WS01",
                     base::FileOps* file_ops = nullptr)
        : Copy(dir,
               {.today = kMonday.today,
                .time = {9, 30, 0},
                .host = std::move(host),
                .file_ops = file_ops},
               app::TAVEMAIL) {}
    explicit Program(const Office& office, std::string host = "WS01")
        : Program(office.path(), std::move(host)) {}
    // With the options' file system, file operations and waits (its day and time as above).
    Program(const std::filesystem::path& dir, CopyOptions options)
        : Copy(dir, at_start(std::move(options)), app::TAVEMAIL) {}

    // The opening screen: a key at the envelope's pause and Return at the banner.
    void pass_opening() {
        at("~~~~~~", "\r");
        at(" Enter Return to start TAV E-MAIL ", "\r");
    }
    // From the start to the main menu.
    void sign_on(const std::string& key, const std::string& password = "PASS") {
        pass_opening();
        at(" Please enter your sign on name. ", key + "\r");
        at(" Please enter your password. ", password + "\r");
        at(" hi there ..... letting you in ... ", "\r");
    }

    // Closes the terminal under the copy: the program's exit status once it has ended;
    // nullopt when it was still waiting for a key (the closed terminal then ended it).
    std::optional<int> finish() { return stop(); }
};

}  // namespace testing_support
