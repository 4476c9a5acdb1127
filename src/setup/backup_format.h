// The backup archive of a mail directory: a tar file (compressed when its name ends in .gz,
// .tgz or .zst) whose members are, in this order,
//   EMAIL.DBF EMAIL.NTX EARCHIVE.DBF EARCHIVE.NTX EMAILUSR.DBF EUSR1.NTX ESETUP.DBF
//   EDEFAULT.DBF EMAILNUM.DBF      the tables, each followed by its index
//   ul.bat error.txt               when the directory has them
//   BACKUP.TXT                     the manifest, last: its presence says the archive is whole
// BACKUP.TXT holds text lines:
//   tavemail backup 1
//   taken YYYY-MM-DD HH:MM:SS
//   table NAME RECORDS             one line for each table, with its record count
// The counter table comes after the mail and the archive, so the counter is above every
// message number in the copy; each index is built for the archive from the records copied.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace setup::backup_format {

inline constexpr const char* kManifest = "BACKUP.TXT";
inline constexpr const char* kMagic = "tavemail backup 1";
inline constexpr const char* kExtraFiles[] = {"ul.bat", "error.txt"};

enum class Compression { None, Gzip, Zstd };
// From the archive's name; Failure for a name that is no tar archive.
Compression compression_of(const std::filesystem::path& archive);

}  // namespace setup::backup_format
