// The shared tables of the mail system: file names, aliases, index files and key
// expressions, field names, and the structures an installation creates.
//
// The program always reads the structure from the files themselves; the widths here are the
// ones a new installation gets. Fields whose width the system does not fix (ATTN, GROUP1..3,
// ONE) get the width of the longest value the program writes.
#pragma once

#include <string_view>
#include <vector>

#include "xbase/record.h"

namespace store {

// The widths a new installation gives the fields that entry buffers mirror.
inline constexpr int kKeyWidth = 10;       // a key name: ACTNUM, SENDNAME, USERNAME
inline constexpr int kGroupWidth = 10;     // a group code: GROUP1 .. GROUP3
inline constexpr int kPasswordWidth = 10;  // PASSWORD
inline constexpr int kZipWidth = 10;       // BZIP, UZIP
inline constexpr int kNameWidth = 35;      // a full name or a street: SENDNAMEX, BNAME, UNAME ...
inline constexpr int kBodyWidth = 75;      // one body line: F1 .. F10

struct TableDef {
    std::string_view file;        // "EMAIL.DBF"
    std::string_view alias;       // "EMAIL"
    std::string_view index_file;  // "EMAIL.NTX", or empty
    std::string_view index_key;   // "(email->actnum+email->MSGNUM)", or empty
};

inline constexpr TableDef kMail{"EMAIL.DBF", "EMAIL", "EMAIL.NTX", "(email->actnum+email->MSGNUM)"};
inline constexpr TableDef kUsers{"EMAILUSR.DBF", "EMAILUSR", "EUSR1.NTX", "emailusr->username"};
inline constexpr TableDef kCounter{"EMAILNUM.DBF", "EMAILNUM", "", ""};
inline constexpr TableDef kArchive{"EARCHIVE.DBF", "EARCHIVE", "EARCHIVE.NTX",
                                   "(earchive->actnum+earchive->msgnum)"};
inline constexpr TableDef kSetup{"ESETUP.DBF", "ESETUP", "", ""};
inline constexpr TableDef kTexts{"EDEFAULT.DBF", "EDEFAULT", "", ""};

inline constexpr TableDef kSharedTables[] = {kMail, kUsers, kCounter, kArchive, kSetup, kTexts};

// The table whose file carries the copies' locks for their runs and the in-use mark
// (xbase/run_lock.h): the setup record's, which nothing packs or rebuilds.
inline constexpr const TableDef& kRunTable = kSetup;

// Mail record (EMAIL, EARCHIVE and the work table).
namespace mail {
inline constexpr std::string_view ACTNUM = "ACTNUM";      // addressee key name
inline constexpr std::string_view MSGNUM = "MSGNUM";      // message number, right-aligned text
inline constexpr std::string_view SENDNAME = "SENDNAME";  // sender key name
inline constexpr std::string_view SENDNAMEX = "SENDNAMEX";
inline constexpr std::string_view BNAME = "BNAME";
inline constexpr std::string_view BSTREET = "BSTREET";
inline constexpr std::string_view BCITY = "BCITY";
inline constexpr std::string_view BSTATE = "BSTATE";
inline constexpr std::string_view BZIP = "BZIP";
inline constexpr std::string_view ATTN1 = "ATTN1";
inline constexpr std::string_view SUBJECT = "SUBJECT";
inline constexpr std::string_view EDATE = "EDATE";  // delivered from this date
// ETIME is also an errno macro, hence the trailing underscore.
inline constexpr std::string_view ETIME_ = "ETIME";
inline constexpr std::string_view RDATE = "RDATE";  // first read; blank = unread
inline constexpr std::string_view RTIME = "RTIME";
inline constexpr std::string_view FLAGS = "FLAGS";
inline constexpr std::string_view ADATE1 = "ADATE1";  // archive only
inline constexpr std::string_view ADATE2 = "ADATE2";
// Body lines F1..F10 and audit slots FDESC1..FDESC11.
inline constexpr std::string_view kBody[10] = {"F1", "F2", "F3", "F4", "F5",
                                               "F6", "F7", "F8", "F9", "F10"};
inline constexpr std::string_view kAudit[11] = {"FDESC1", "FDESC2",  "FDESC3", "FDESC4",
                                                "FDESC5", "FDESC6",  "FDESC7", "FDESC8",
                                                "FDESC9", "FDESC10", "FDESC11"};
inline constexpr std::string_view body(int line) {
    return kBody[line - 1];
}  // 1..10
inline constexpr std::string_view audit(int slot) {
    return kAudit[slot - 1];
}  // 1..11
}  // namespace mail

// User record (EMAILUSR).
namespace user {
inline constexpr std::string_view USERNAME = "USERNAME";
inline constexpr std::string_view UNAME = "UNAME";
inline constexpr std::string_view USTREET = "USTREET";
inline constexpr std::string_view UCITY = "UCITY";
inline constexpr std::string_view USTATE = "USTATE";
inline constexpr std::string_view UZIP = "UZIP";
inline constexpr std::string_view PASSWORD = "PASSWORD";
inline constexpr std::string_view SEC_LEVEL = "SEC_LEVEL";
inline constexpr std::string_view WONLINE = "WONLINE";
inline constexpr std::string_view NEWMAIL = "NEWMAIL";
inline constexpr std::string_view TRAINING = "TRAINING";
inline constexpr std::string_view QMSG = "QMSG";
inline constexpr std::string_view QMSGSNTBY = "QMSGSNTBY";
inline constexpr std::string_view ATTN = "ATTN";
inline constexpr std::string_view GROUP1 = "GROUP1";
inline constexpr std::string_view GROUP2 = "GROUP2";
inline constexpr std::string_view GROUP3 = "GROUP3";
}  // namespace user

namespace counter {
inline constexpr std::string_view NXTMSGNUM = "NXTMSGNUM";
}

namespace setup {
inline constexpr std::string_view OK = "OK";          // sign-in switch
inline constexpr std::string_view NOVELL = "NOVELL";  // network switch
inline constexpr std::string_view BAILSPEED = "BAILSPEED";
}  // namespace setup

namespace texts {
inline constexpr std::string_view ONE = "ONE";
inline constexpr int kLines = 12;
}  // namespace texts

// Structures for a new installation, and the field types every installation must have.
std::vector<xbase::FieldSpec> mail_fields();
std::vector<xbase::FieldSpec> archive_fields();
std::vector<xbase::FieldSpec> user_fields();
std::vector<xbase::FieldSpec> counter_fields();
std::vector<xbase::FieldSpec> setup_fields();
std::vector<xbase::FieldSpec> text_fields();
std::vector<xbase::FieldSpec> fields_of(const TableDef& table);

// Whether a field's width is fixed by the values the system stores (checked by
// `tavemail-setup check`) or left to the installation.
bool width_is_fixed(const TableDef& table, std::string_view field);

}  // namespace store
