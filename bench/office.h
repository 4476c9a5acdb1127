// The synthetic office both sides of the benchmark load: 1,000 users (or --users) and N mail
// records,
// generated deterministically from a seed, so that the engine and SQLite get the same data.
//
// A message is the list of its field texts in the order of the mail layout
// (store::mail_fields()), each exactly its field's width: character fields blank-padded,
// dates "YYYYMMDD" or eight blanks. A DBF record is the live flag followed by these texts;
// SQLite stores the same texts column by column.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "xbase/record.h"

namespace bench {

inline constexpr int kDefaultUsers = 1000;
// The benchmark's "today": every EDATE lies within two years before it, a few after it.
inline constexpr int kTodayYear = 2026, kTodayMonth = 12, kTodayDay = 1;

std::string user_name(int i);  // "USER0001" .. "USER1000" (.. "USER10000"), 0-based i

struct UserRow {
    std::vector<std::string> texts;  // store::user_fields() order, each at its width
};
UserRow user_row(int i);

class MessageGenerator {
  public:
    MessageGenerator(std::uint64_t seed, int users);
    // The texts of message `number` (1-based, its MSGNUM is number modulo 999,999 + 1 so
    // that it stays within six positions).
    std::vector<std::string> next(std::uint32_t number);
    const std::vector<xbase::FieldSpec>& fields() const { return fields_; }

  private:
    std::mt19937_64 rng_;
    int users_;
    std::vector<xbase::FieldSpec> fields_;
};

// The DBF record of a row of texts.
std::string dbf_record(const std::vector<std::string>& texts);

// Which records the pack step deletes (10%): every record whose number is 3 modulo 10.
inline bool deleted_for_pack(std::uint64_t recno) {
    return recno % 10 == 3;
}

}  // namespace bench
