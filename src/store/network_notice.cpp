/*
 * Decides from the setup record whether notices are wanted and builds and writes the command file.
 * The two steps are separate: write_network_notice doesn't consult network_on, so its caller must.
 */
#include "store/network_notice.h"

#include <cstdio>

#include "base/ascii.h"
#include "store/layout.h"
#include "store/users.h"
#include "xbase/files.h"

namespace store {

namespace {

constexpr const char* kFileName = "snd.bat";

bool write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the test so that the file is closed after a short write too; a failure
    // while closing also counts as not written.
    return std::fclose(f) == 0 && written;
}

}  // namespace

bool network_on(xbase::Workspace& ws) {
    xbase::WorkArea* setup = ws.find(kSetup.alias);
    if (setup == nullptr) return false;
    const auto saved = ws.save();
    setup->go_top();
    const bool on = !setup->eof() && base::trim_right(setup->str(setup::NOVELL)) == "OK";
    ws.restore(saved);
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

bool write_network_notice(const std::filesystem::path& dir, std::string_view key_name) {
    const std::filesystem::path path = xbase::resolve_for_create(dir / kFileName);
    // Only the test uses the trimmed name; the bytes keep the stored blanks.
    if (!key_name_allowed(base::trim_right(key_name))) {
        xbase::erase_file(path);
        return false;
    }
    return write_file(path, network_notice_bytes(kMailWaitingNotice, key_name));
}

}  // namespace store
