/*
 * Writes one user's mail from the mail tables as mbox text. export_mbox normalises the key name,
 * confirms that a user has it, then runs export_table over the live mail and, if asked, the
 * archive. Each table is opened with its index, walked and closed again; write_message formats
 * whichever record the walk stands on, with the small helpers above it for addresses, header text,
 * dates and body lines. Text goes to the stream as records are read, so a Failure over the archive
 * comes after the live mail has been written.
 */
#include "setup/export.h"

#include <ctime>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "setup/setup_common.h"
#include "store/layout.h"
#include "store/users.h"
#include "term/cp437.h"
#include "xbase/files.h"
#include "xbase/workspace.h"

namespace setup {

namespace {

// The limit is 126, so DEL counts as outside ASCII along with every byte of a multi-byte UTF-8
// character.
bool ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) > 126) return false;
    return true;
}

// Three bytes become four digits of six bits each. A rest of one or two bytes is filled with zero
// bits and padded with "=": the single byte "A" (0x41) gives the digits 16 and 16, so "QQ==".
std::string base64(std::string_view bytes) {
    static const char* const kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += kDigits[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Header text: code page 437 to UTF-8; outside ASCII as RFC 2047 encoded words of at most
// 45 bytes each (split between characters), folded onto continuation lines.
std::string header_text(const std::string& cp437) {
    std::string utf8 = term::cp437_to_utf8(cp437);
    if (ascii(utf8)) return utf8;
    std::string out;
    std::size_t start = 0;
    while (start < utf8.size()) {
        // 45 bytes make 60 base64 digits, and with the 12 characters around them a word of 72,
        // within RFC 2047's limit of 75. The loop below moves the end back off continuation bytes:
        // a three-byte character starting at offset 44 goes whole into the next word.
        std::size_t end = std::min(utf8.size(), start + 45);
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        // Readers drop the white space between adjacent encoded words, so the fold adds no space
        // to the decoded text.
        if (!out.empty()) out += "\n ";
        out += "=?utf-8?B?" + base64(std::string_view(utf8).substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

// Capitals are absent because address() lowers the key first. The dot is let through here, and
// address() checks where it stands.
bool atext(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-/=?^_`{|}~.").find(c) != std::string_view::npos;
}

// A key that forms a valid dot-atom is used bare; anything else becomes a quoted string in UTF-8.
// With the domain localhost, "AB.C" gives ab.c@localhost, while "AB CD" gives "ab cd"@localhost
// with the quotes kept. An empty key, or one with a leading, trailing or doubled dot, is quoted
// too.
std::string address(const std::string& key, const std::string& domain) {
    std::string local = base::lower(base::trim(key));
    bool plain = !local.empty() && local.front() != '.' && local.back() != '.' &&
                 local.find("..") == std::string::npos;
    for (char c : local) plain = plain && atext(c);
    if (plain) return local + "@" + domain;
    std::string quoted = "\"";
    for (char c : term::cp437_to_utf8(local)) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"@" + domain;
}

// Gives "Full Name" <address>, or the bare <address> when the name is blank.
std::string mailbox(const std::string& name, const std::string& key, const std::string& domain) {
    std::string shown(base::trim(name));
    std::string addr = "<";
    addr += address(key, domain);
    addr += '>';
    if (shown.empty()) return addr;
    std::string text = header_text(shown);
    // Encoded words must stand outside quotes, since a mail reader takes them literally inside a
    // quoted string.
    if (text.rfind("=?", 0) == 0) return text + " " + addr;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" " + addr;
}

// The moment a message was written, from EDATE and ETIME ("hh:mm:ss"), in local time. A blank
// date gives the start of 1970; a time that does not read as one gives midnight.
std::tm written(const xbase::Date& date, const std::string& time) {
    std::tm tm{};
    tm.tm_year = date.blank() ? 70 : date.year() - 1900;
    tm.tm_mon = date.blank() ? 0 : date.month() - 1;
    tm.tm_mday = date.blank() ? 1 : date.day();
    int h = 0, m = 0, s = 0;
    // The parts are read into locals and copied only when all three are in range, so "12:3x:00"
    // gives midnight and not 12:03.
    if (time.size() >= 8 && std::sscanf(time.c_str(), "%2d:%2d:%2d", &h, &m, &s) == 3 && h >= 0 &&
        h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60) {
        tm.tm_hour = h;
        tm.tm_min = m;
        tm.tm_sec = s;
    }
    // -1 makes mktime work out whether summer time applied on that date, which the %z of the Date
    // header depends on.
    tm.tm_isdst = -1;
    std::mktime(&tm);  // fills in the weekday and the zone offset
    return tm;
}

// strftime returns 0 when the result does not fit, which would give an empty string; a longer
// pattern may need a larger buffer.
std::string format(const std::tm& tm, const char* pattern) {
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
    return std::string(buf, n);
}

// mboxrd: a line that is "From " after any number of ">" gets one more ">".
std::string escaped(const std::string& line) {
    // "From me" becomes ">From me" and ">From me" becomes ">>From me", so a reader can undo it by
    // removing one ">". "From:" is left alone, as the space is part of the match.
    std::size_t i = line.find_first_not_of('>');
    if (i != std::string::npos && line.compare(i, 5, "From ") == 0) return ">" + line;
    return line;
}

// Writes the record the work area stands on and does not move it; export_table does the stepping.
void write_message(xbase::WorkArea& a, const ExportOptions& o, std::ostream& out) {
    namespace m = store::mail;
    std::string sender = a.str(m::SENDNAME), addressee = a.str(m::ACTNUM);
    std::tm when = written(a.date(m::EDATE), a.str(m::ETIME_));
    out << "From " << address(sender, o.domain) << " " << format(when, "%a %b %e %H:%M:%S %Y")
        << "\n";
    out << "From: " << mailbox(a.str(m::SENDNAMEX), sender, o.domain) << "\n";
    out << "To: " << mailbox(a.str(m::BNAME), addressee, o.domain) << "\n";
    out << "Subject: " << header_text(std::string(base::trim(a.text(m::SUBJECT)))) << "\n";
    out << "Date: " << format(when, "%a, %d %b %Y %H:%M:%S %z") << "\n";
    // The addressee is part of the ID, so records with the same message number but different
    // addressees get different IDs, and exporting a record again with the same domain repeats its
    // ID.
    out << "Message-ID: <tavemail." << base::trim(a.text(m::MSGNUM)) << "."
        << address(addressee, o.domain) << ">\n";
    out << "MIME-Version: 1.0\n"
        << "Content-Type: text/plain; charset=utf-8\n"
        << "Content-Transfer-Encoding: 8bit\n";
    if (!a.date(m::RDATE).blank()) out << "Status: RO\n";
    out << "\n";
    std::vector<std::string> lines;
    // Trimming comes first, so lines of nothing but blanks count as empty and fall away at the
    // end; empty lines between text stay.
    for (std::string_view field : m::kBody) lines.emplace_back(base::trim_right(a.text(field)));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (const std::string& line : lines) out << escaped(term::cp437_to_utf8(line)) << "\n";
    out << "\n";
}

// The table `t` opened with its index; Failure naming the file when either is missing.
xbase::WorkArea& open_indexed(xbase::Workspace& ws, const store::TableDef& t) {
    // Both files are looked for before the table is opened, so neither of these failures leaves it
    // open in the workspace. The caller closes it by its alias.
    const fs::path& dir = ws.directory();
    if (!xbase::find_file(dir / std::string(t.file)))
        throw Failure((dir / std::string(t.file)).string() + ": missing");
    auto index = xbase::find_file(dir / std::string(t.index_file));
    if (!index)
        throw Failure((dir / std::string(t.index_file)).string() +
                      ": missing (run 'tavemail-setup reindex' to build it)");
    xbase::WorkArea& a = ws.open(t.file, t.alias);
    a.attach_index(*index);
    return a;
}

// Failure when no user has the key name: an export of nobody's mail is a misspelt key, not an
// empty mailbox.
void require_user(xbase::Workspace& ws, const std::string& key) {
    open_indexed(ws, store::kUsers);
    if (!store::find_user(ws, key)) throw Failure("no user has the key name " + key);
    ws.close(store::kUsers.alias);
}

std::size_t export_table(xbase::Workspace& ws, const store::TableDef& t, const std::string& key,
                         const ExportOptions& o, std::ostream& out) {
    xbase::WorkArea& a = open_indexed(ws, t);
    std::size_t width = a.field(store::mail::ACTNUM).length;
    // A longer key cannot stand in the field, and the unsigned subtraction below would wrap round.
    if (key.size() > width) return 0;
    std::string padded = key + std::string(width - key.size(), ' ');
    std::size_t n = 0;
    // The index keeps a key name's records together, so the walk ends at the first record with
    // another one. The comparison is with the trimmed field: a record of "ABC" ends the walk for
    // "AB".
    for (a.seek(padded); !a.eof() && base::trim_right(a.text(store::mail::ACTNUM)) == key;
         a.skip()) {
        write_message(a, o, out);
        ++n;
    }
    ws.close(t.alias);
    return n;
}

}  // namespace

std::size_t export_mbox(const fs::path& dir, const ExportOptions& o, std::ostream& out) {
    // The lookups and the comparison in export_table are exact, so the key is brought to upper
    // case without outer blanks here.
    std::string key = base::upper(base::trim(o.user));
    if (key.empty()) throw Failure("no key name given for the export");
    xbase::Workspace ws(dir);
    // The export loop has no test of its own for deleted records; it relies on this being set
    // before the tables are walked.
    ws.set_hide_deleted(true);
    require_user(ws, key);
    std::size_t n = export_table(ws, store::kMail, key, o, out);
    if (o.archive) n += export_table(ws, store::kArchive, key, o, out);
    return n;
}

}  // namespace setup
