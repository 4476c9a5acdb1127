// The statistics box of the record counts, the pack and the re-index, and the counts it shows.
//
// The box: AUTHOR_COL, rows 7-12, columns 2-38, shadowed and double-framed. Rows 8-11 each
// carry a label at column 4 and a number written at column 31 through the picture "999999"
// (six positions, right-aligned), so the number covers the arrow "=> " at the label's end:
//   8  "Email Users                => "   records of EMAILUSR, deleted ones included
//   9  "Email Messages             => "   records of EMAIL, deleted ones included
//   10 "Deleted Email Messages     => "   TOTAL1, the EMAIL records with the deletion mark
//      or "Archived Email Messages    => "   records of EARCHIVE
//   11 "Email next message number  => "   NXTMSGNUM of the counter record
#pragma once

#include <cstdint>
#include <string>

#include "app/app.h"

namespace app {

struct TableCounts {
    std::uint32_t users = 0;     // EMAILUSR, deleted ones included
    std::uint32_t messages = 0;  // EMAIL, deleted ones included
    std::uint32_t third = 0;     // TOTAL1, or the records of EARCHIVE
    double next_number = 0;      // NXTMSGNUM
};

enum class ThirdLine { Deleted, Archived };

// TOTAL1: every record of EMAIL visited by record number (read in blocks by the engine, the
// hiding of deleted records lifted for the count) and its deletion mark tested.
std::uint32_t count_deleted_mail(App& app);

// The counts of the box; `third` is TOTAL1 for ThirdLine::Deleted.
TableCounts table_counts(App& app, ThirdLine line, std::uint32_t TOTAL1 = 0);

// A number through the picture "999999": right-aligned in six positions, asterisks when it
// does not fit.
std::string six_digits(double n);

void draw_statistics_box(App& app, ThirdLine line, const TableCounts& counts);

}  // namespace app
