#include "store/work_table.h"

#include "base/ascii.h"
#include "store/layout.h"

namespace store {

namespace {

// The base names of the files of the shared directory that are no shared table or index.
constexpr std::string_view kCommandFilesAndLog[] = {"SND", "UL", "ERROR"};

std::string_view base_name(std::string_view file) {
    return file.substr(0, file.find('.'));
}

bool kept_as_is(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool reserved(std::string_view name) {
    for (const TableDef& t : kSharedTables) {
        if (base::iequal(name, base_name(t.file))) return true;
        if (!t.index_file.empty() && base::iequal(name, base_name(t.index_file))) return true;
    }
    for (std::string_view other : kCommandFilesAndLog)
        if (base::iequal(name, other)) return true;
    return false;
}

struct Who {
    std::string_view me;
    xbase::Date today;
};

// The conditions look at the fields where they lie (a scan visits every record of the table).
bool addressed_to(const xbase::WorkArea& a, const Who& w) {
    return base::trim_right(a.text(mail::ACTNUM)) == w.me;
}
bool sent_by(const xbase::WorkArea& a, const Who& w) {
    return base::trim_right(a.text(mail::SENDNAME)) == w.me;
}
bool unread(const xbase::WorkArea& a) {
    return a.date(mail::RDATE).blank();
}

struct Rule {
    MailSelection selection;
    bool by_addressee;  // the addressee's own index entries only
    bool (*take)(const xbase::WorkArea&, const Who&);
};

constexpr Rule kRules[] = {
    {MailSelection::NewMail, true,
     [](const xbase::WorkArea& a, const Who& w) {
         return addressed_to(a, w) && unread(a) && a.date(mail::EDATE) <= w.today;
     }},
    {MailSelection::Received, true,
     [](const xbase::WorkArea& a, const Who& w) { return addressed_to(a, w) && !unread(a); }},
    {MailSelection::SentUnread, false,
     [](const xbase::WorkArea& a, const Who& w) { return sent_by(a, w) && unread(a); }},
    {MailSelection::Mine, false,
     [](const xbase::WorkArea& a, const Who& w) { return addressed_to(a, w) || sent_by(a, w); }},
    {MailSelection::MineReceived, false,
     [](const xbase::WorkArea& a, const Who& w) {
         return (addressed_to(a, w) || sent_by(a, w)) && !unread(a);
     }},
};

const Rule& rule_of(MailSelection selection) {
    for (const Rule& r : kRules)
        if (r.selection == selection) return r;
    return kRules[0];
}

}  // namespace

std::string work_table_name(std::string_view key_name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (char c : key_name) {
        if (kept_as_is(c)) {
            name += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            name += '~';
            name += kHex[byte >> 4];
            name += kHex[byte & 15];
        }
    }
    if (name.size() < 8) name.append(8 - name.size(), '!');
    // The files are name.dbf and name.ntx, so only the whole name can clash. The derived
    // name has at least eleven characters, more than any key name, so it is no user's own.
    if (reserved(name)) return "T!" + name + "!";
    return name;
}

void close_work_table(xbase::Workspace& ws) {
    if (ws.find(kWorkAlias)) ws.close(kWorkAlias);
}

xbase::WorkArea& write_work_table(xbase::Workspace& ws, xbase::WorkArea& email,
                                  std::string_view name, MailSelection selection,
                                  std::string_view me, const xbase::Date& today) {
    const Rule& rule = rule_of(selection);
    const Who who{me, today};
    xbase::Selection sel;
    sel.for_cond = [&](const xbase::WorkArea& a) { return rule.take(a, who); };
    if (rule.by_addressee) {
        // Seeking the key name blank-padded to its width finds the first entry of exactly
        // this addressee; the copy goes on while the addressee stays the same. A failed seek
        // leaves the area at the end, so nothing is copied.
        std::string whole(me.substr(0, email.field(mail::ACTNUM).length));
        whole.resize(email.field(mail::ACTNUM).length, ' ');
        email.seek(whole);
        sel.rest = true;
        sel.while_cond = [&](const xbase::WorkArea& a) { return addressed_to(a, who); };
    }
    const std::vector<std::string> records = email.sorted_records(mail::ACTNUM, sel);

    // The copy's own table, made again at its next use: nothing of it needs the disk, and
    // nobody but this copy reads it, so it is rewritten where it lies.
    xbase::WorkArea& work = ws.open_rewritten(name, kWorkAlias, email.dbf().specs(), records);
    work.set_durable(false);
    work.build_index(ws.index_path(name), kWorkKey);
    work.set_order(1);
    work.go_top();
    return work;
}

}  // namespace store
