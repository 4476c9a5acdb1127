// A dBASE III table file (.DBF) opened by one handle.
//
// Layout (little-endian):
//   header  32 bytes: version (0x03), last update YY MM DD (YY = year - 1900), u32 record
//           count, u16 header length, u16 record length, 20 reserved zero bytes
//   fields  32 bytes each: name (11 bytes, NUL-padded), type, 4 reserved, u8 length,
//           u8 decimals, 14 reserved; then the terminator 0x0D (header length = 32*n + 33)
//   records header length + (n-1) * record length each; then the end-of-file mark 0x1A
//
// The structure always comes from the file's own header; nothing assumes a field's width.
// In shared mode the record count is derived from the file size, (size - header length) /
// record length, so appends by other copies are seen at once and a copy that died between
// writing a record and updating the header does not hide that record.
//
// A handle holds flock(LOCK_SH) (shared) or flock(LOCK_EX) (exclusive) for as long as it is
// open; record, file and append locks are open-file-description byte-range locks (lock.h).
// Every write goes straight to the file (pwrite); nothing is cached that another copy could
// change, so every read sees the latest state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/lock.h"
#include "xbase/record.h"

namespace xbase {

namespace fs = std::filesystem;

enum class OpenMode { Shared, Exclusive };

class DbfFile {
  public:
    // Opens an existing table (the name matched without regard to letter case).
    // Errors: Open (os_error set), Busy (exclusive open while another handle has it open,
    // or a shared open while another has it exclusively), Format (not a DBF, an unsupported
    // field type, sizes that disagree with the file). The message names the file and field.
    static std::unique_ptr<DbfFile> open(const fs::path& path, OpenMode mode,
                                         LockPolicy policy = {});

    // Writes a new empty table. Fails with Error(Open) when the file already exists and
    // `replace` is false. With replace, the new file is written beside the target and renamed
    // into place, so a handle open on the old file keeps reading the old file.
    static void create(const fs::path& path, const std::vector<FieldSpec>& fields,
                       bool replace = false);

    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    const fs::path& path() const { return path_; }
    std::string name() const { return path_.filename().string(); }
    OpenMode mode() const { return mode_; }
    const std::vector<Field>& fields() const { return fields_; }
    const Field* field(std::string_view name) const { return find_field(fields_, name); }
    int record_length() const { return record_length_; }
    int header_length() const { return header_length_; }
    const LockPolicy& lock_policy() const { return policy_; }

    // Number of records, deleted ones included (read afresh from the file size).
    std::uint32_t record_count();

    // A blank record: live flag and every field blank.
    std::string blank_record() const;

    // Reads record recno (1-based) into buf, resized to the record length.
    // Error(Io) when recno is 0 or past the end.
    void read(std::uint32_t recno, std::string& buf);
    // Reads `count` consecutive records starting at `first` in one system call; buf holds
    // them back to back. Fewer are returned when the table ends earlier; returns how many.
    std::uint32_t read_block(std::uint32_t first, std::uint32_t count, std::string& buf);
    // Writes a whole record (deletion flag included). Error(Io) when recno is past the end.
    void write(std::uint32_t recno, std::string_view record);

    // Appends a record under the append lock: writes it after the last record, the
    // end-of-file mark after it, the new count and today's date into the header, and leaves
    // the new record locked by this handle. Returns its number. Error(Lock) when the append
    // lock could not be had within the lock policy.
    std::uint32_t append(std::string_view record);

    // Record locks by the lock policy; false = refused. Locking a record this handle already
    // holds succeeds. unlock of a record not held is a no-op.
    bool lock_record(std::uint32_t recno);
    void unlock_record(std::uint32_t recno);
    void unlock_all();
    bool holds_lock(std::uint32_t recno) const { return locked_.count(recno) != 0; }
    bool lock_file();
    void unlock_file();

    // Writes the header's record count and date from the file size (the state dBASE III
    // readers expect) and fdatasyncs nothing: the data is already with the operating system.
    void flush();

    // Exclusive handles only (Error(Exclusive) otherwise): removes every record whose
    // deletion flag is set, keeps the order of the others, truncates the file and rewrites
    // the header. Returns the new record count.
    std::uint32_t pack();

    // Value access within a record buffer of this table.
    Value get(std::string_view record, const Field& f) const { return decode_field(f, record); }
    void set(std::string& record, const Field& f, const Value& v) const {
        encode_field(f, record, v, name());
    }

    int fd() const { return fd_; }

  private:
    DbfFile() = default;
    void update_header(std::uint32_t count);

    fs::path path_;
    OpenMode mode_ = OpenMode::Shared;
    LockPolicy policy_;
    int fd_ = -1;
    std::vector<Field> fields_;
    int header_length_ = 0;
    int record_length_ = 0;
    std::set<std::uint32_t> locked_;
    bool file_locked_ = false;
};

}  // namespace xbase
