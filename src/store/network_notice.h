// The network notice file "snd.bat", written in the mail directory when mail is sent while
// the setup record's network switch NOVELL is exactly "OK" (case matters, trailing blanks do
// not). It is a command file for the network's message utility; the mail system writes it and
// never runs it. Its bytes, with nothing before or after:
//
//   send "<notice text>" <key name, as stored: 10 characters with its trailing blanks>\r\n
//   pause                                        (no line end after "pause")
//
// An existing file of that name (in any letter case) is replaced. A file that cannot be
// written is skipped silently; the send goes on.
//
// The key name becomes part of a command that another program runs, so the file is written
// only for a key name the store allows (store::key_name_allowed: letters, digits and the
// characters _ - . before its trailing blanks); for any other key name an older file is erased
// instead, so that nothing typed into a user record can change what the command does and no
// older notice is left to name an earlier addressee.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "xbase/workspace.h"

namespace store {

inline constexpr std::string_view kMailWaitingNotice = "you have mail waiting !";

// NOVELL of the ESETUP record is "OK". False when ESETUP is not open or holds no record. The
// current work area is kept.
bool network_on(xbase::Workspace& ws);

// The file's bytes for a notice text and a key name as stored.
std::string network_notice_bytes(std::string_view text, std::string_view key_name);

// Writes the mail-waiting notice for `key_name` into the directory `dir`, or erases an older
// one when the key name is not allowed, as described at the top. Whether it was written.
bool write_network_notice(const std::filesystem::path& dir, std::string_view key_name);

}  // namespace store
