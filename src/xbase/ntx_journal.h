// The change journal in an NTX header: which key pages this program's recent updates wrote, so
// that another copy whose cached pages were current a moment ago reads again only those pages
// instead of every page it uses. Other xBase tools neither read nor write these bytes.
//
// Bytes of the header page (little-endian), after the "being updated" mark:
//   564 char[4] "TJ01" when the journal is kept
//   568 u32     sequence number of the last change journalled; its low 16 bits are the version
//               counter as that change left it (the journal is "in step" while they still are)
//   576 14 entries of 32 bytes, the entry of the change from sequence s in slot s % 14:
//         u32 from, u32 to (the sequence numbers before and after the change),
//         u16 pages written (kJournalMany: more than an entry holds), u16 zero,
//         u32 page offsets[5]
//
// An updating copy, with the exclusive index lock held, writes its entry (the pages it wrote,
// from the sequence number it found in step) and then the new sequence number, both before the
// header write that moves the counter. So a copy stopped before that write leaves the journal
// out of step. A writer that does not keep the journal (another program, a copy on a network
// file system, the being-updated mark, a rebuild) moves the counter without the sequence
// number, or clears these bytes: the journal is out of step or absent, and the next updating
// copy starts a new sequence (a higher one, whose low bits are the counter) without an entry
// that links it to the old one.
//
// A reader trusts the journal only for a chain of entries that leads from the sequence number
// it saw in step to the one in step now, with every entry whole; anything else (a chain longer
// than the ring, an entry overwritten, more pages than an entry holds) reads every page again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::ntx {

inline constexpr int kJournalOffset = 564;
inline constexpr std::string_view kJournalTag = "TJ01";
inline constexpr int kJournalSeqOffset = 568;
inline constexpr int kJournalRingOffset = 576;
inline constexpr int kJournalEntries = 14;
inline constexpr int kJournalEntrySize = 32;
inline constexpr int kJournalPages = 5;
inline constexpr std::uint16_t kJournalMany = 0xFFFF;

// What a header page says of the journal.
struct JournalState {
    bool kept = false;  // the tag is there
    std::uint32_t seq = 0;
    // Kept, with the sequence number's low bits the header's version counter.
    bool in_step(std::uint16_t version) const {
        return kept && static_cast<std::uint16_t>(seq & 0xFFFF) == version;
    }
};
JournalState journal_state(std::string_view header_page);

// The pages written by the chain of changes from sequence `from` to `to` (from != to), or
// nothing when the journal in `header_page` cannot tell.
std::optional<std::vector<std::uint32_t>> journal_changes(std::string_view header_page,
                                                          std::uint32_t from, std::uint32_t to);

// The sequence number a change that leaves the counter at `version` takes: `seen` moved on by
// `span` (the counter's steps) when the journal was in step at `seen`, else a new sequence above
// `seen` whose low bits are the counter.
std::uint32_t journal_next(bool in_step, std::uint32_t seen, std::uint16_t span,
                           std::uint16_t version);

// The bytes of the entry for a change and where they go; `pages` beyond what an entry holds
// (or `many`) write kJournalMany.
std::string journal_entry(std::uint32_t from, std::uint32_t to,
                          const std::vector<std::uint32_t>& pages, bool many);
int journal_slot(std::uint32_t from);  // byte offset of the entry in the header page
// The tag and the sequence number (bytes 564..571).
std::string journal_head(std::uint32_t seq);

}  // namespace xbase::ntx
