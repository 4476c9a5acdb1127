/*
 * Chooses an archive's compression from the ending of its file name alone, without opening the
 * file, and throws Failure when none of the four endings fits.
 */
#include "setup/backup_format.h"

#include "setup/setup_common.h"

namespace setup::backup_format {

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
    // Without the size test first, the subtraction would wrap for a short name.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

Compression compression_of(const std::filesystem::path& archive) {
    const std::string name = archive.filename().string();
    if (ends_with(name, ".tar")) return Compression::None;
    if (ends_with(name, ".tar.gz") || ends_with(name, ".tgz")) return Compression::Gzip;
    if (ends_with(name, ".tar.zst")) return Compression::Zstd;
    throw Failure(archive.string() +
                  ": the archive's name must end in .tar, .tar.gz, .tgz or .tar.zst");
}

}  // namespace setup::backup_format
