/*
 * Combines the figures of repeated runs into one map and builds the table rows whose keys name
 * entries in such a map. Labels carry the process count, the keys do not.
 */
#include "figures.h"

#include <algorithm>

#include "copies.h"

namespace bench {

double figure(const Figures& f, const std::string& key) {
    auto it = f.find(key);
    return it == f.end() ? -1.0 : it->second;
}

bool has(const Figures& f, const std::string& key) {
    return f.count(key) != 0;
}

// A key seen for the first time is taken as it is, so `best` may start empty.
void keep_best(Figures& best, const Figures& f) {
    for (const auto& [k, v] : f) {
        auto it = best.find(k);
        // The prefix decides the direction: "send" at 2.1 then 1.9 keeps 1.9, "peak_rss" at 500
        // then 700 keeps 700.
        const bool memory = k.rfind("rss", 0) == 0 || k.rfind("peak_rss", 0) == 0;
        if (it == best.end())
            best[k] = v;
        else
            it->second = memory ? std::max(it->second, v) : std::min(it->second, v);
    }
}

std::vector<CopiesRow> copies_rows(int processes) {
    const std::string p = std::to_string(processes), w = std::to_string(kMixedWriters);
    return {{"copies1_send", "7a sends, 1 process"},
            {"copies_send", "7b sends, " + p + " processes at once"},
            {"mixed_select", "8a selections, " + p + " readers (" + w + " send)"},
            {"mixed_send", "8b sends, " + w + " writers (" + p + " read)"}};
}

std::vector<DurableRow> durable_rows(int processes) {
    return {{"durable_send", "D1 durable single sends"},
            {"durable_copies_send",
             "D2 durable sends, " + std::to_string(processes) + " processes at once"}};
}

}  // namespace bench
