/*
 * Writes a small batch file that sends a fixed notice to one user. Callers ask network_on first,
 * as write_network_notice does not test the switch itself. The key name stands unquoted in a
 * command line, so it reaches the file only after passing safe_key_name.
 */
#include "sending/network_notice.h"

#include <cstdio>

#include "app/text_util.h"
#include "screen/clock.h"
#include "store/layout.h"
#include "xbase/files.h"

namespace app {

namespace {

constexpr const char* kFileName = "snd.bat";

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts too, since buffered
    // bytes may reach the disk only then.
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

bool safe_key_name(std::string_view key_name) {
    const std::string key = rtrim(key_name);
    if (key.empty()) return false;
    // "USER1  " passes because trailing blanks are cut first; "US ER1" fails on the inner blank.
    for (char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Text Hi and name USER1 give send "Hi" USER1, CR LF, then pause without a line end.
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
    if (safe_key_name(key_name)) {
        const std::filesystem::path path =
            xbase::resolve_for_create(app.ws.directory() / kFileName);
        written = write_file(path, network_notice_bytes(kMailWaitingNotice, key_name));
    }
    // Reached whether or not a notice was written.
    app.ws.flush_all();
    screen::CLK_ON(app.ctx);
    return written;
}

}  // namespace app
