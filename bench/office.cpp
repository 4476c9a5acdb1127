/*
 * Makes the rows of the synthetic office from numbers alone. A user row depends only on its index,
 * while a message is drawn from a random generator whose state carries over from one call of
 * next() to the following one. Both kinds of row walk the store's field layout, choose a value by
 * field name and fit it to the field's width. dbf_record then joins such texts into one record.
 */
#include "office.h"

#include <cstdio>

#include "store/layout.h"
#include "xbase/date.h"

namespace bench {

namespace {

const char* const kWords[] = {"meeting", "report",   "budget",   "invoice", "lunch",  "project",
                              "review",  "schedule", "client",   "update",  "office", "printer",
                              "holiday", "order",    "contract", "draft"};

std::string words(std::mt19937_64& rng, size_t width) {
    std::string s;
    // The longest word has 8 letters, so a step adds at most 9 characters with its blank and the
    // text stays below width. For width 35 the last step can start at 24 and end at 33. A width of
    // 10 or less gives an empty text.
    while (s.size() + 10 < width) {
        if (!s.empty()) s += ' ';
        s += kWords[rng() % std::size(kWords)];
    }
    return s;
}

std::string two(int v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02d", v % 100);
    return b;
}

}  // namespace

std::string user_name(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "USER%04d", i + 1);
    return b;
}

UserRow user_row(int i) {
    UserRow r;
    const std::string name = user_name(i);
    // A field that matches no branch keeps an empty value and is still pushed at its width, so the
    // texts stay aligned with the layout.
    for (const xbase::FieldSpec& f : store::user_fields()) {
        std::string v;
        if (f.name == store::user::USERNAME || f.name == store::user::PASSWORD)
            v = name;
        else if (f.name == store::user::UNAME)
            v = "Member " + name;
        else if (f.name == store::user::USTREET)
            v = std::to_string(i + 1) + " Main Street";
        else if (f.name == store::user::UCITY)
            v = "Springfield";
        else if (f.name == store::user::USTATE)
            v = "IL";
        else if (f.name == store::user::UZIP)
            v = "62701";
        else if (f.name == store::user::SEC_LEVEL)
            v = "2";
        else if (f.name == store::user::WONLINE || f.name == store::user::NEWMAIL ||
                 f.name == store::user::TRAINING)
            v = "N";
        else if (f.name == store::user::GROUP1)
            v = std::string("G").append(std::to_string(i % 10));
        r.texts.push_back(xbase::fit_text(v, f.length));
    }
    return r;
}

MessageGenerator::MessageGenerator(std::uint64_t seed, int users)
    : rng_(seed), users_(users), fields_(store::mail_fields()) {}

// The content comes from the generator's position, not from number, which sets only MSGNUM. Two
// sides get the same mail only with the same seed and user count and the same sequence of calls.
// Adding, dropping or reordering a draw changes that message and those after it.
std::vector<std::string> MessageGenerator::next(std::uint32_t number) {
    namespace m = store::mail;
    const int to = static_cast<int>(rng_() % static_cast<unsigned>(users_));
    const int from = static_cast<int>(rng_() % static_cast<unsigned>(users_));
    const xbase::Date today(kTodayYear, kTodayMonth, kTodayDay);
    // 5% dated up to a month ahead (future mail), the rest within two years back.
    const bool future = rng_() % 20 == 0;
    // Future mail lies 1 to 30 days ahead, so it is never dated today; the rest lies 0 to 729 days
    // back.
    const xbase::Date edate = future ? today.plus_days(static_cast<std::int64_t>(rng_() % 30) + 1)
                                     : today.plus_days(-static_cast<std::int64_t>(rng_() % 730));
    // Future mail is never read, and the short circuit then skips this draw; of the rest about six
    // in ten are read.
    const bool read = !future && rng_() % 10 < 6;
    const int hh = static_cast<int>(rng_() % 24), mm = static_cast<int>(rng_() % 60);
    const std::string time = two(hh) + ":" + two(mm) + ":" + two(static_cast<int>(rng_() % 60));
    std::vector<std::string> out;
    out.reserve(fields_.size());
    for (const xbase::FieldSpec& f : fields_) {
        std::string v;
        const std::string& n = f.name;
        // The first match wins, so the test for short names starting with F comes after the named
        // fields above it. Such a field is blank one time in three. MSGNUM wraps: number 999,998
        // gives 999,999 and number 999,999 gives 1.
        if (n == m::ACTNUM)
            v = user_name(to);
        else if (n == m::MSGNUM)
            v = xbase::format_number(number % 999'999 + 1, 6, 0);
        else if (n == m::SENDNAME)
            v = user_name(from);
        else if (n == m::SENDNAMEX)
            v = "Member " + user_name(from);
        else if (n == m::BNAME)
            v = "Member " + user_name(to);
        else if (n == m::BSTREET)
            v = std::to_string(to + 1) + " Main Street";
        else if (n == m::BCITY)
            v = "Springfield";
        else if (n == m::BSTATE)
            v = "IL";
        else if (n == m::BZIP)
            v = "62701";
        else if (n == m::ATTN1)
            v = future ? "future mail" : "";
        else if (n == m::SUBJECT)
            v = words(rng_, 35);
        else if (n.size() <= 3 && n[0] == 'F')
            v = rng_() % 3 == 0 ? "" : words(rng_, 75);
        else if (n == m::EDATE)
            v = edate.dtos();
        else if (n == m::ETIME_)
            v = time;
        else if (n == m::RDATE)
            v = read ? edate.plus_days(1).dtos() : "";
        else if (n == m::RTIME)
            v = read ? time : "";
        else if (n == m::FLAGS)
            v = future ? "       F" : "";
        else if (n == m::audit(11))
            v = "date record created : " + edate.mdy() + " " + time;
        out.push_back(xbase::fit_text(v, f.length));
    }
    return out;
}

std::string dbf_record(const std::vector<std::string>& texts) {
    // No separators are written, so a text that is not exactly its field's width would shift the
    // fields behind it.
    std::string r(1, xbase::kLiveFlag);
    for (const std::string& t : texts) r += t;
    return r;
}

}  // namespace bench
