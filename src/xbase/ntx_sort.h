// Index entries put in index order (key bytes, then record number) in bounded memory, for the
// bulk build of an index from a scan of its table.
//
// Entries are gathered into runs of at most a fixed number of bytes; a full run is sorted in
// memory and written to a scratch file beside the index (created and unlinked at once, so that
// nothing is left behind by a copy that stops). At the end the runs are merged into one
// stream. The sort compares the keys themselves: the first 16 key bytes travel with each entry
// as two integers, so entries of keys up to 16 bytes compare without touching memory
// elsewhere. A table that fits one run never touches the disk. Memory stays within the run
// budget and the merge buffers whatever the size of the table.
//
// Each record's entry is added once (a scan of the table gives every record number once); in a
// unique index only the first entry of each key (the lowest record number) is kept, as a bulk
// build must.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_fd.h"
#include "xbase/ntx.h"

namespace xbase {

class EntrySorter {
  public:
    // `beside`: a file in the directory where the scratch file may go (the index to build).
    // `run_bytes`: the memory budget of one run.
    EntrySorter(const fs::path& beside, int key_size, bool unique,
                size_t run_bytes = kDefaultRunBytes);
    ~EntrySorter();
    EntrySorter(const EntrySorter&) = delete;
    EntrySorter& operator=(const EntrySorter&) = delete;

    // One entry; `key` must be exactly key_size bytes (Error(Field) otherwise).
    void add(std::string_view key, std::uint32_t recno);
    // How many entries were added.
    size_t added() const { return added_; }

    // After the last add: the entries in order, for NtxFile::build_stream. The stream reads
    // from this sorter, which must outlive it; it can be taken once.
    NtxFile::EntryStream sorted();

    static constexpr size_t kDefaultRunBytes = 2u << 20;

  private:
    struct Ref {
        std::uint64_t hi = 0, lo = 0;  // key bytes 0-7 and 8-15, big-endian, zero-padded
        std::uint32_t recno = 0;
        std::uint32_t tail = 0;  // where the key's bytes past the 16th are in tails_
    };
    struct Run;
    class Merge;

    bool less(const Ref& a, const Ref& b) const;
    bool same_key(const Ref& a, const Ref& b) const;
    void key_of(const Ref& r, char* out) const;
    void sort_run();  // sorts refs_ and drops duplicates
    void spill();     // writes the sorted run to the scratch file
    void open_scratch();

    fs::path beside_;
    std::string file_;  // for messages
    size_t ks_;
    bool unique_;
    size_t run_capacity_;
    size_t added_ = 0;
    std::vector<Ref> refs_;
    std::string tails_;
    base::UniqueFd scratch_;
    std::vector<std::unique_ptr<Run>> runs_;
    std::unique_ptr<Merge> merge_;
    size_t next_ref_ = 0;  // reading a single in-memory run
    std::string key_buf_;
};

}  // namespace xbase
