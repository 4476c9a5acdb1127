/*
 * Works on the journal's bytes in memory only; the functions take or return strings and leave file
 * access to the caller. A reader gets the sequence number from journal_state and passes the old
 * and new ones to journal_changes. An updater takes its number from journal_next, puts
 * journal_entry at journal_slot and then writes journal_head.
 */
#include "xbase/ntx_journal.h"

#include "base/coding.h"
#include "xbase/ntx_format.h"

namespace xbase::ntx {

static_assert(kJournalOffset >= kMarkOffset + kMarkSize);
// 576 + 14 * 32 is exactly 1024, so the ring ends with the page and has no room to grow.
static_assert(kJournalRingOffset + kJournalEntries * kJournalEntrySize <= kPageSize);
static_assert(12 + 4 * kJournalPages <= kJournalEntrySize);

JournalState journal_state(std::string_view header_page) {
    JournalState s;
    if (header_page.size() < static_cast<size_t>(kPageSize)) return s;
    s.kept = header_page.substr(kJournalOffset, kJournalTag.size()) == kJournalTag;
    s.seq = base::get_u32(header_page, kJournalSeqOffset);
    return s;
}

// Sequence 30 goes to slot 2, byte 640; sequence 44 takes the same slot and overwrites it.
int journal_slot(std::uint32_t from) {
    return kJournalRingOffset + static_cast<int>(from % kJournalEntries) * kJournalEntrySize;
}

std::optional<std::vector<std::uint32_t>> journal_changes(std::string_view header_page,
                                                          std::uint32_t from, std::uint32_t to) {
    if (from == to || header_page.size() < static_cast<size_t>(kPageSize)) return std::nullopt;
    std::vector<std::uint32_t> pages;
    std::uint32_t at = from;
    // The step limit ends the walk even if damaged entries lead back to each other. Pages are
    // gathered oldest change first, and one written by several changes is repeated.
    for (int step = 0; step < kJournalEntries && at != to; ++step) {
        const auto slot = static_cast<size_t>(journal_slot(at));
        const std::uint32_t entry_from = base::get_u32(header_page, slot);
        const std::uint32_t entry_to = base::get_u32(header_page, slot + 4);
        const std::uint16_t n = base::get_u16(header_page, slot + 8);
        // Overwritten by a later change, or not an entry of this sequence.
        if (entry_from != at || entry_to == entry_from) return std::nullopt;
        if (n > kJournalPages) return std::nullopt;  // kJournalMany among them
        for (std::uint16_t i = 0; i < n; ++i)
            pages.push_back(base::get_u32(header_page, slot + 12 + 4 * static_cast<size_t>(i)));
        at = entry_to;
    }
    if (at != to) return std::nullopt;
    return pages;
}

std::uint32_t journal_next(bool in_step, std::uint32_t seen, std::uint16_t span,
                           std::uint16_t version) {
    // A counter wrap carries into the high half: 0x0001FFFF plus 1 is 0x00020000, its low bits
    // still equal to the counter, now 0.
    if (in_step) return seen + span;
    // With seen 0x00010005 and counter 9 this gives 0x00020009.
    return (((seen >> 16) + 1) << 16) | version;
}

std::string journal_entry(std::uint32_t from, std::uint32_t to,
                          const std::vector<std::uint32_t>& pages, bool many) {
    std::string b(kJournalEntrySize, '\0');
    base::put_u32(b, 0, from);
    base::put_u32(b, 4, to);
    if (many || pages.size() > static_cast<size_t>(kJournalPages)) {
        // This count exceeds kJournalPages, so journal_changes gives up on any chain through the
        // entry.
        base::put_u16(b, 8, kJournalMany);
        return b;
    }
    base::put_u16(b, 8, static_cast<std::uint16_t>(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) base::put_u32(b, 12 + 4 * i, pages[i]);
    return b;
}

std::string journal_head(std::uint32_t seq) {
    std::string b(kJournalTag);
    b.resize(8, '\0');
    base::put_u32(b, 4, seq);
    return b;
}

}  // namespace xbase::ntx
