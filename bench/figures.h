// The figures of a side ("name value" lines of its process), how the runs of a side combine,
// and the operations the tables show.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

using Figures = std::map<std::string, double>;

// A figure, or -1 when the side did not give it.
double figure(const Figures& f, const std::string& key);
bool has(const Figures& f, const std::string& key);

// Adds one run's figures to the best so far: the least time (or count) of each, the most
// memory. Sides run alternately, so a machine that is busier for a while slows both alike.
void keep_best(Figures& best, const Figures& f);

// The one-process operations, in the order of the table. `program`: one of the program's
// operations (4b is there for comparison).
struct Operation {
    const char* key;
    const char* label;
    bool program;
};
inline constexpr Operation kOperations[] = {{"load", "1 bulk load", true},
                                            {"reindex", "2 rebuild the mail index", true},
                                            {"select", "3 read-new-mail selections", true},
                                            {"send", "4 single sends", true},
                                            {"send1", "4b sends, field by field (old way)", false},
                                            {"scan", "5 edit selection (per scan)", true},
                                            {"delete", "6a delete 10%", true},
                                            {"pack", "6b pack / VACUUM", true}};

// The many-copies figures (seconds per unit), as the tables name them for `processes`.
struct CopiesRow {
    std::string key;
    std::string label;
};
std::vector<CopiesRow> copies_rows(int processes);

// The durable figures (every send on the disk before its number is shown), by their keys:
// the single sends' total time, and step 7b's time per send.
struct DurableRow {
    std::string key;
    std::string label;
};
std::vector<DurableRow> durable_rows(int processes);

// Everything one side gave at one size: the best figures, every run's pack time, and whether
// its program refused the separate steps (an older build). The durable figures ("durable_"
// keys) of a side are among its best ones.
struct SideRun {
    Figures best;
    std::vector<double> packs;
    bool copies_refused = false;
    bool pack_refused = false;
    bool durable_refused = false;
};

struct Run {
    std::uint32_t messages = 0;
    int users = 0;
    int rounds = 0;
    SideRun engine, before, sqlite_off, sqlite_normal;
    SideRun sqlite_full;  // the durable steps only
    bool has_before = false;
};

}  // namespace bench
