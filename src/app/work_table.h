// The name of the per-user work table (TMPX): the key name padded with "!" to eight
// characters ("AB" -> "AB!!!!!!", nine or ten characters stay as they are).
//
// The name becomes the file names TMPX.dbf and TMPX.ntx in the shared directory, which are
// overwritten while the user works and erased when the user leaves. So it must never name
// another file of the directory nor lead out of it:
// - every character but A-Z, 0-9, "_" and "-" is written as "~" and its two hex digits ("."
//   included, so no name is "." or ".." or carries its own extension; "!" and "~" included,
//   so padding and escapes stay unambiguous; lower-case letters included, since file names
//   match without regard to case). Different key names therefore always give different
//   names, and no user's work table can be another user's;
// - a name that, without regard to letter case, equals the base name of a shared table
//   (EMAIL, EMAILUSR, EMAILNUM, EARCHIVE, ESETUP, EDEFAULT), of one of their index files
//   (EUSR1) or of the command files and the log ("snd", "ul", "error"), becomes "T!" + name +
//   "!": at least eleven characters, so neither a reserved name nor another key's own name.
// Every result has at least eight characters of the safe set; ordinary key names keep the
// plain padded form.
#pragma once

#include <string>
#include <string_view>

namespace app {

std::string work_table_name(std::string_view key_name);

}  // namespace app
