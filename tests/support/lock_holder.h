// Another copy holding the lock of one record, as a copy on another machine holds it while its
// user looks at a screen. The holder opens the table in a workspace of its own (so the lock
// belongs to another open file description than any copy's under test) and takes the lock
// when it is made; a refusal is a failure of the test. The lock is held until release() or
// until the holder goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "store/layout.h"
#include "support/office.h"
#include "xbase/workspace.h"

namespace testing_support {

class LockHolder {
  public:
    LockHolder(const std::filesystem::path& dir, const store::TableDef& table, std::uint32_t recno)
        : ws_(dir), area_(ws_.open(table.file, table.alias)) {
        area_.go_to(recno);
        held_ = area_.lock();
        EXPECT_TRUE(held_) << "the lock of " << table.file << " record " << recno << " refused";
    }
    LockHolder(const Office& office, const store::TableDef& table, std::uint32_t recno)
        : LockHolder(office.path(), table, recno) {}
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool held() const { return held_; }
    void release() {
        if (held_) area_.unlock();
        held_ = false;
    }

  private:
    xbase::Workspace ws_;
    xbase::WorkArea& area_;
    bool held_ = false;
};

}  // namespace testing_support
