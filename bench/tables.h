// The tables of a run, as make bench prints them: the one-process operations against SQLite
// with the lines people read (per selection, per send, full scan, memory, pack runs), the
// many-copies steps, the durable side, and with a baseline the engine now against the engine
// before.
#pragma once

#include <vector>

#include "figures.h"
#include "file_system.h"
#include "options.h"

namespace bench {

void print_operations(const Run& r, const SideOptions& o);
void print_copies(const Run& r, const SideOptions& o);
// The durable side: the engine's durable sends against SQLite with synchronous=FULL, on the
// file system `fs` names.
void print_durable(const Run& r, const SideOptions& o, const FileSystem& fs);
void print_against_before(const Run& r, const Args& a);
// The per-unit cost of the selections and sends of every later run against the first.
void print_scaling(const std::vector<Run>& runs);

}  // namespace bench
