// The command line of tavemail-bench, for the driver and for the side processes it starts.
//
//   tavemail-bench [--messages N[,N...]] [--users N] [--sends N] [--selections N]
//                  [--concurrent-sends N] [--processes P] [--rounds N] [--scaling]
//                  [--baseline PATH] [--pack-runs N] [--dir DIR] [--keep]
//
// --dir DIR: the run's files go in a fresh directory made under DIR (else under /tmp), removed
// at the end unless --keep; the file system of DIR decides what a sync costs.
//
// A side process gets --side engine|sqlite, --side-dir DIR and the sizes, and --step copies,
// --step durable, --step durable-copies or --step pack for the steps that run apart from the
// full run. An unknown option or step is a usage message on standard error and exit status 2;
// an older build of this program, run as the engine before, answers so to options and steps
// it does not know.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report.h"

namespace bench {

struct Args {
    SideOptions side;
    std::string side_name;             // set in a side process
    std::string step;                  // in a side process: "" (the full run), "copies", "durable",
                                       // "durable-copies" or "pack"
    std::vector<std::uint32_t> sizes;  // the message counts to run, in order
    std::string dir;                   // where the run's own directory is made ("" for /tmp)
    std::string baseline;              // another build of this program, run as the engine before
    int pack_runs = 0;                 // 0: 5 with a baseline, else the rounds
    bool scaling = false;
    int rounds = 2;  // each side run this many times, alternately; the best figures count
    bool keep = false;
};

Args parse_args(int argc, char** argv);

// The pack runs asked for, or their default.
int pack_runs(const Args& a);

}  // namespace bench
