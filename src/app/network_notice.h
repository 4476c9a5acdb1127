// The network notice file "snd.bat", written in the mail directory when mail is sent while
// the setup record's network switch NOVELL is exactly "OK" (case matters). It is a command
// file for the network's message utility; the program writes it and never runs it. Its bytes,
// with nothing before or after:
//
//   send "<notice text>" <key name, 10 characters with its trailing blanks>\r\n
//   pause                                        (no line end after "pause")
//
// An existing file of that name (in any letter case) is replaced. A file that cannot be
// written is skipped silently; the send goes on.
//
// The key name becomes part of a command that another program runs, so the file is written
// only for a key name the store allows (store::key_name_allowed: letters, digits and the
// characters _ - . before its trailing blanks); for any other key name it is not written, so
// nothing typed into a user record can change what the command does.
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"

namespace app {

inline constexpr std::string_view kMailWaitingNotice = "you have mail waiting !";

// NOVELL of the ESETUP record is "OK" (trailing blanks ignored). False when ESETUP is not open.
bool network_on(App& app);

// The file's bytes for a notice text and a key name as stored.
std::string network_notice_bytes(std::string_view text, std::string_view key_name);

// CLK_OFF; "snd.bat" written when the key name is safe (returns whether it was), else an
// older "snd.bat" erased so that it cannot name an earlier addressee; every open
// table flushed; CLK_ON.
bool write_network_notice(App& app, std::string_view key_name);

}  // namespace app
