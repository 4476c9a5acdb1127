/*
 * Reads the switch for network notices and writes or erases the notice file for one addressee.
 * write_network_notice has the bytes built by network_notice_bytes and stored by write_file.
 */
#include "app/network_notice.h"

#include <cstdio>

#include "app/text_util.h"
#include "screen/clock.h"
#include "store/layout.h"
#include "store/users.h"
#include "xbase/files.h"

namespace app {

namespace {

constexpr const char* kFileName = "snd.bat";

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed first, even after a short write; buffered bytes that fail to reach the
    // disk at closing also make the result false.
    return std::fclose(f) == 0 && written;
}

}  // namespace

bool network_on(App& app) {
    xbase::WorkArea* setup = app.ws.find(store::kSetup.alias);
    if (setup == nullptr) return false;
    const auto saved = app.ws.save();
    setup->go_top();
    const bool on = rtrim(setup->str(store::setup::NOVELL)) == "OK";
    app.ws.restore(saved);
    return on;
}

std::string network_notice_bytes(std::string_view text, std::string_view key_name) {
    std::string bytes = "send ";
    bytes += '"';
    bytes += text;
    bytes += "\" ";
    bytes += key_name;
    bytes += "\r\n";
    bytes += "pause";
    return bytes;
}

bool write_network_notice(App& app, std::string_view key_name) {
    screen::CLK_OFF(app.ctx);
    bool written = false;
    const std::filesystem::path path = xbase::resolve_for_create(app.ws.directory() / kFileName);
    // Only the check trims the key name: the padding blanks would fail it, yet they belong in the
    // file. False is returned for a refused name and for a failed write alike.
    if (store::key_name_allowed(rtrim(key_name))) {
        written = write_file(path, network_notice_bytes(kMailWaitingNotice, key_name));
    } else {
        // No notice for this addressee; an older file must not stay to name someone else.
        xbase::erase_file(path);
    }
    app.ws.flush_all();
    screen::CLK_ON(app.ctx);
    return written;
}

}  // namespace app
