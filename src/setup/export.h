// `tavemail-setup export`: one user's mail as an mbox file for other mail programs.
//
// Format (mboxrd): each message starts with a From_ line "From <sender address> <asctime
// date>", then RFC 5322 headers (From, To, Subject, Date, Message-ID, MIME-Version,
// Content-Type text/plain; charset=utf-8, Content-Transfer-Encoding 8bit, Status RO for mail
// the user has read), a blank line, the body lines and one blank line. Body lines are the ten
// lines right-trimmed, trailing empty lines dropped, converted from code page 437 to UTF-8; a
// line that starts with "From " after any number of ">" gets one more ">" in front. Names
// and subjects outside ASCII are RFC 2047 encoded words.
//
// The user's mail is found through the mail index (key name padded to the ACTNUM width,
// taken while ACTNUM equals the key name exactly), so "AB" never gets "ABC"'s mail. Records
// marked deleted are never exported. With the archive, its records of the user follow the
// live mail, each table in message-number order.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace setup {

struct ExportOptions {
    std::string user;                  // key name, any letter case
    bool archive = false;              // also the user's archived mail
    std::string domain = "localhost";  // addresses are keyname@domain, in lower case
};

// Writes the mbox text to `out`; returns the number of messages. Failure for a missing table
// or index (the index is needed to find the user's mail).
std::size_t export_mbox(const std::filesystem::path& dir, const ExportOptions& options,
                        std::ostream& out);

}  // namespace setup
