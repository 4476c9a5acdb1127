#include "reading/work_table_copy.h"

#include "app/text_util.h"
#include "screen/messages.h"
#include "store/layout.h"

namespace app {

namespace {

struct Who {
    std::string me;
    xbase::Date today;
};

// The conditions look at the fields where they lie (a scan visits every record of the table).
bool addressed_to(const xbase::WorkArea& a, const Who& w) {
    return rtrim_view(a.text(store::mail::ACTNUM)) == w.me;
}
bool sent_by(const xbase::WorkArea& a, const Who& w) {
    return rtrim_view(a.text(store::mail::SENDNAME)) == w.me;
}
bool unread(const xbase::WorkArea& a) {
    return a.date(store::mail::RDATE).blank();
}

struct Rule {
    MailSelection selection;
    bool by_addressee;  // the addressee's own index entries only
    bool (*take)(const xbase::WorkArea&, const Who&);
};

constexpr Rule kRules[] = {
    {MailSelection::NewMail, true,
     [](const xbase::WorkArea& a, const Who& w) {
         return addressed_to(a, w) && unread(a) && a.date(store::mail::EDATE) <= w.today;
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

xbase::WorkArea& build_work_table(App& app, MailSelection selection) {
    const Rule& rule = rule_of(selection);
    const Who who{rtrim(app.session.LUSERNAME), app.today()};
    if (app.ws.find(kWorkAlias)) app.ws.close(kWorkAlias);

    xbase::WorkArea& mail = app.ws.select(store::kMail.alias);
    mail.set_order(1);
    screen::FP(app.ctx);
    xbase::Selection sel;
    sel.for_cond = [&](const xbase::WorkArea& a) { return rule.take(a, who); };
    const auto table = app.ws.table_path(app.session.TMPX);
    if (rule.by_addressee) {
        // Seeking the key name blank-padded to its width finds the first entry of exactly
        // this addressee; the copy goes on while the addressee stays the same. A failed seek
        // leaves the area at the end, so nothing is copied.
        mail.seek(pad(who.me, mail.field(store::mail::ACTNUM).length));
        sel.rest = true;
        sel.while_cond = [&](const xbase::WorkArea& a) { return addressed_to(a, who); };
    }
    mail.copy_sorted(table, store::mail::ACTNUM, sel);

    xbase::WorkArea& work = app.ws.open(app.session.TMPX, kWorkAlias);
    work.build_index(app.ws.index_path(app.session.TMPX), kWorkKey);
    work.set_order(1);
    work.go_top();
    screen::EFP(app.ctx);
    return work;
}

void WorkTableScope::close() {
    if (closed_) return;
    closed_ = true;
    if (app_.ws.find(kWorkAlias)) app_.ws.close(kWorkAlias);
    if (xbase::WorkArea* mail = app_.ws.find(store::kMail.alias)) {
        app_.ws.select(store::kMail.alias);
        mail->set_order(1);
    }
}

}  // namespace app
