// What a benchmark side hands back to the driver: one "name value" line per figure on its
// standard output, and the helpers both sides time with.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "office.h"

namespace bench {

class Stopwatch {
  public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

inline void emit(const std::string& name, double value) {
    std::printf("%s %.9g\n", name.c_str(), value);
    std::fflush(stdout);
}

// Writes everything written so far out to the disk, untimed, between the timed steps: the
// write-back of a step's data would otherwise fall into a later step's time, by chance, and
// most into steps that create and remove files (the engine's work tables).
inline void settle_writes() {
    ::sync();
}

// Peak resident memory of this process in KiB (VmHWM of /proc/self/status).
long peak_rss_kib();

struct SideOptions {
    std::string dir;  // a fresh directory for this side's files
    std::uint32_t messages = 100'000;
    std::uint32_t sends = 10'000;
    int users = kDefaultUsers;
    int selections = 100;             // read-new-mail selections, random users
    int sender_scans = 10;            // edit selections by sender (full scans)
    bool synchronous_normal = false;  // SQLite only
    // The durable steps: every engine send committed where the program shows a screen (after
    // the record and after the addressee's mark), SQLite with synchronous=FULL.
    bool durable = false;
    // The many-copies steps (copies.h): sends per process, and the processes at once.
    std::uint32_t concurrent_sends = 1000;
    int processes = 8;
};

// The steps a side process runs: the one-process steps (the full run), the many-copies steps
// on an office of their own (with o.durable step 7b alone, durable), the durable single sends
// on a loaded office, or the engine's pack alone.
int run_engine(const SideOptions& o);
int run_sqlite(const SideOptions& o);
int run_engine_copies(const SideOptions& o);
int run_sqlite_copies(const SideOptions& o);
int run_engine_durable(const SideOptions& o);
int run_sqlite_durable(const SideOptions& o);
int run_engine_pack(const SideOptions& o);

}  // namespace bench
