// A copy's locks for its whole run on a directory of tables: who runs there, whether the last
// run ended cleanly, and under which names copies are signed on. All of them are byte-range
// locks (lock.h) of one table of the directory, the run table, which the caller chooses among
// the tables that nothing ever replaces by a rename (no pack, no rebuild), taken on a
// descriptor of the copy's own that stays open for the whole run, apart from the descriptors
// of its table handles.
//
// The run byte (kRunLockOffset) and the in-use mark (header byte dbf::kInUseByte of the run
// table, on the disk):
//   - every running copy holds the byte shared;
//   - a copy that starts tries for it exclusively, once. Granted, no other copy runs: it is the
//     first. It reads the mark: set means that the last run did not end cleanly (a copy ended
//     without its end, or the machine lost power), so what the disk holds may disagree with
//     itself. It sets the mark and syncs it, puts the directory right while it holds the byte
//     exclusively, so that no other copy uses the tables meanwhile, then holds it shared.
//     Refused, it takes the byte shared, trying both in turn while another copy holds it
//     exclusively (the first putting things right, the last on its way out);
//   - on its way out, after everything it wrote is on the disk, a copy tries to turn its
//     shared hold exclusive, once, and failing that lets go and tries once more; granted, it
//     is the last: it clears the mark and syncs it. A copy that ends without this (killed,
//     its machine stopped) leaves the mark for the next first copy; so does one that may
//     have left something off the disk (a failed sync, a failure it ended on): it sets the
//     mark to kUnsettled before it lets go, which no last copy clears.
// At worst a start that meets the last copy's way out at the instant between its two tries
// takes the directory for not cleanly left and checks it once more than needed.
//
// Presence: every signed-on copy holds 1 byte at kPresenceOffset + a hash of the name it is
// signed on under (FNV-1a of its bytes without leading and trailing blanks, modulo
// kPresenceSlots) shared, from before it marks itself online until after it marks itself
// gone. Copies signed on under one name share the byte. Whether anybody holds a name's byte
// is tested on a descriptor of the tester's own with an exclusive lock of one try, let go at
// once: refused means held. Two names whose hashes meet share a byte: a copy signed on under
// the one then keeps the other looking present.
//
// Token (network file systems only): a file server that restarts, or that loses a client's
// connection, forgets every lock the client held, and the client may open the files again
// without them. Every joined copy therefore holds 1 byte at kTokenOffset + a slot of its own
// (chosen at random among those nobody holds) exclusively on its run descriptor. Only that
// copy ever holds it, so a try for it on a second descriptor of the copy's own (the probe,
// which never keeps a lock) is refused exactly while the server still knows the copy's
// locks; granted means they are gone, all of them with it. A copy that finds its locks gone
// (or whose calls fail with the server) takes its part in the run again on new descriptors
// (rejoin) before it trusts any lock or open mode again.
//
// Also on a network file system, a copy that finds itself first with the mark set waits
// kRejoinGraceMs (join's grace) and tries once more before it puts the directory right alone: after
// a restart of the server the run byte is free although copies run, and they take it again within
// that time (each probes while it waits for a key, at least every kProbePeriodMs).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "xbase/file_system.h"
#include "xbase/lock.h"

namespace xbase {

namespace fs = std::filesystem;

// The byte of a name's presence.
std::int64_t presence_offset(std::string_view name);

class RunLock {
  public:
    RunLock() = default;  // holds nothing
    ~RunLock();
    RunLock(RunLock&& other) noexcept;
    RunLock& operator=(RunLock&& other) noexcept;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Opens the run table `table` (the name matched without regard to letter case) for the
    // run's locks; takes none yet. Error(Open) when it cannot be opened for writing.
    static RunLock open(const fs::path& table, const LockPolicy& policy = {});
    bool is_open() const { return fd_.valid(); }

    // Joins the run, as above: first or not, and for the first whether the mark was set.
    // Waits up to `wait_ms` for a copy that holds the byte exclusively; Error(Lock) after
    // that, Error(Io) when the mark cannot be read, written or synced.
    struct Joined {
        bool first = false;
        bool unclean = false;  // the first copy found the mark set
    };
    Joined join(int wait_ms = kJoinWaitMs, int grace_ms = kRejoinGraceMs);
    // Joins only when no other copy runs: the byte exclusively in one try, the mark read (and
    // left as it is); first is false, and nothing held, when another copy holds the byte. For
    // a tool that puts the directory right and leaves without share(): its leave() clears the
    // mark whatever it said.
    Joined join_alone();
    // The first copy has put things right: holds the byte shared from now on.
    void share();
    // Says that something this copy wrote may not be on the disk (a failed sync, a failure the
    // copy ended on): leave() then keeps the mark for the next first copy.
    void note_unsettled() { unsettled_ = true; }
    // On the way out, after everything written is on the disk: as above, the last copy clears
    // the mark and syncs it. Then every lock of the run is let go and the descriptor closed.
    // Never throws: a mark that cannot be cleared stays set, which costs the next start a check.
    void leave() noexcept;

    // Holds the presence of `name` (shared, by the policy: a tester holds the byte for
    // moments). false when it stays refused. Holding it twice is holding it once; holding
    // another name lets go of the first. A lock that was never opened (a copy that takes no
    // part in the run) holds nothing and says true.
    bool hold_presence(std::string_view name);
    void release_presence(std::string_view name);

    // Whether anybody holds the run byte, or the presence of `name`: tested on a descriptor of
    // this call's own, as above. Error(Open) when the table cannot be opened.
    static bool running(const fs::path& table);
    static bool present(const fs::path& table, std::string_view name);
    // Whether the run table's in-use mark is set. Error(Open), Error(Io).
    static bool marked(const fs::path& table);

    static constexpr int kJoinWaitMs = 300'000;
    static constexpr int kRejoinGraceMs = 10'000;
    static constexpr int kProbePeriodMs = 1'000;

    // Whether the server still knows this copy's locks (the token, as above): true when it
    // does, or when there is nothing to ask (not joined, or a local file system). Error(Io)
    // when the call fails.
    bool locks_held();
    bool probes() const { return token_ >= 0; }
    // After the file server failed under the copy: lets go of the descriptors (and whatever
    // the server still knows of them), opens the run table again and takes the run byte
    // shared (waiting up to `wait_ms` while a copy holds it exclusively; Error(Lock) after
    // that), the token and the presence held before. Errors as open() and join().
    void rejoin(int wait_ms = kJoinWaitMs);

  private:
    void read_mark();
    void take_token();
    bool take_shared(std::int64_t until_ns);
    void write_mark(char value);

    base::UniqueFd fd_;
    std::string file_;
    LockPolicy policy_;
    Freshness fresh_;
    bool joined_ = false;
    bool exclusive_ = false;  // holds the run byte exclusively (the first, putting things right)
    char mark_ = 0;           // the mark as last read or written
    bool unsettled_ = false;
    std::int64_t presence_ = -1;  // the presence byte held, or -1
    std::int64_t token_ = -1;     // the token byte held, or -1
    base::UniqueFd probe_fd_;     // the probe's descriptor (network file systems)
    fs::path table_;              // the run table as found
};

}  // namespace xbase
