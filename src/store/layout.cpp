/*
 * Builds the field lists that describe each shared table, and tells which field widths an
 * installation may choose for itself. The small helpers make one field description per type, the
 * per-table functions list them in record order, and fields_of picks the list for a table
 * definition. Each call returns a fresh vector, so a caller may change its copy.
 */
#include "store/layout.h"

#include <string>

namespace store {

using xbase::FieldSpec;
using xbase::FieldType;

namespace {

FieldSpec c(std::string_view name, int width) {
    return {std::string(name), FieldType::Character, width, 0};
}
// A DBF date is stored as eight digits, YYYYMMDD, so the width is not a parameter.
FieldSpec d(std::string_view name) {
    return {std::string(name), FieldType::Date, 8, 0};
}
FieldSpec n(std::string_view name, int width) {
    return {std::string(name), FieldType::Numeric, width, 0};
}

}  // namespace

std::vector<FieldSpec> mail_fields() {
    using namespace mail;
    // ACTNUM and MSGNUM together form the index key, 10 + 6 = 16 characters. MSGNUM is as wide as
    // the counter's NXTMSGNUM, so numbers up to 999999 fit both.
    std::vector<FieldSpec> f = {c(ACTNUM, kKeyWidth),   c(MSGNUM, 6),
                                c(SENDNAME, kKeyWidth), c(SENDNAMEX, kNameWidth),
                                c(BNAME, kNameWidth),   c(BSTREET, kNameWidth),
                                c(BCITY, 20),           c(BSTATE, 2),
                                c(BZIP, kZipWidth),     c(ATTN1, 35),
                                c(SUBJECT, 35)};
    for (auto line : kBody) f.push_back(c(line, kBodyWidth));
    f.insert(f.end(), {d(EDATE), c(ETIME_, 8), d(RDATE), c(RTIME, 8), c(FLAGS, 8)});
    for (auto slot : kAudit) f.push_back(c(slot, 45));
    return f;
}

std::vector<FieldSpec> archive_fields() {
    // Starting from the mail list keeps the two structures in step: a field added there appears
    // here as well, ahead of the two archive dates. Mail has 37 fields, the archive 39.
    auto f = mail_fields();
    f.push_back(d(mail::ADATE1));
    f.push_back(d(mail::ADATE2));
    return f;
}

std::vector<FieldSpec> user_fields() {
    using namespace user;
    return {c(USERNAME, kKeyWidth),
            c(UNAME, kNameWidth),
            c(USTREET, kNameWidth),
            c(UCITY, 20),
            c(USTATE, 2),
            c(UZIP, kZipWidth),
            c(PASSWORD, kPasswordWidth),
            c(SEC_LEVEL, 3),
            c(WONLINE, 1),
            c(NEWMAIL, 1),
            c(TRAINING, 1),
            c(QMSG, 70),
            c(QMSGSNTBY, kNameWidth),
            c(ATTN, 65),
            c(GROUP1, kGroupWidth),
            c(GROUP2, kGroupWidth),
            c(GROUP3, kGroupWidth)};
}

std::vector<FieldSpec> counter_fields() {
    return {n(counter::NXTMSGNUM, 6)};
}

std::vector<FieldSpec> setup_fields() {
    // Inside namespace store, setup:: means the field names in layout.h, not the installer's
    // namespace of the same name.
    return {c(setup::OK, 2), c(setup::NOVELL, 2), n(setup::BAILSPEED, 1)};
}

std::vector<FieldSpec> text_fields() {
    return {c(texts::ONE, 70)};
}

std::vector<FieldSpec> fields_of(const TableDef& table) {
    // Tables are told apart by the text of their file name, so a copy of a TableDef works too. A
    // name that matches none of the five tests gets the text structure, so a new table needs its
    // own line here.
    std::string_view file = table.file;
    if (file == kMail.file) return mail_fields();
    if (file == kArchive.file) return archive_fields();
    if (file == kUsers.file) return user_fields();
    if (file == kCounter.file) return counter_fields();
    if (file == kSetup.file) return setup_fields();
    return text_fields();
}

bool width_is_fixed(const TableDef& table, std::string_view field) {
    // For the user table ATTN and the three group fields give false and the rest true: UNAME is
    // fixed, GROUP2 is not. The field name is not checked for existence, so an unknown one counts
    // as fixed.
    if (table.file == kUsers.file)
        return field != user::ATTN && field != user::GROUP1 && field != user::GROUP2 &&
               field != user::GROUP3;
    if (table.file == kTexts.file) return false;  // ONE: at least 70
    return true;
}

}  // namespace store
