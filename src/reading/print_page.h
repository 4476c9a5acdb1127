// PMAIL: prints the current record of `table` (EMAIL, or EARCHIVE when reading archived mail)
// as one page; the caller has positioned the record. Nothing is shown on the screen meanwhile.
//
// The byte stream, in code page 437 (the tables' own bytes): for each of 17 lines a carriage
// return and line feed, then the line: the six lines of the print card (sender, full name,
// number, date and time, subject, addressee; fields at full width unless trimmed), 77
// horizontal line characters (code 196), the ten body lines F1..F10. Then a form feed (12)
// and a carriage return (13). So the page starts with an empty line and has no line end after
// the tenth body line.
//
// A printer that refuses the output is handed to PRINT_ERRO: retry (into the printer, or into
// the file named there), drop the page, or end the program.
#pragma once

#include <string>

#include "app/app.h"
#include "store/tables.h"
#include "xbase/workarea.h"

namespace app {

void PMAIL(App& app, const store::TableDef& table);

// The page of one message record, as PMAIL sends it.
std::string print_page(const xbase::WorkArea& mail);

}  // namespace app
