// The work areas of one running program, by alias, in one directory.
//
// Every file name is taken relative to the workspace's directory and matched without regard
// to letter case; a table name without an extension gets ".DBF", an index name ".NTX".
// Tables open shared unless exclusive mode is on. The workspace owns the run-wide switch that
// hides deleted records.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/directory_names.h"
#include "xbase/workarea.h"

namespace xbase {

class Workspace {
  public:
    explicit Workspace(fs::path directory, LockPolicy policy = {});
    ~Workspace();

    const fs::path& directory() const { return directory_; }
    // The policy every file of the workspace is opened with (its file system decided).
    const LockPolicy& lock_policy() const { return policy_; }
    fs::path table_path(std::string_view name) const;  // resolved, ".DBF" added when bare
    fs::path index_path(std::string_view name) const;  // resolved, ".NTX" added when bare
    bool exists(std::string_view file_name) const;
    void erase(std::string_view file_name) const;  // a missing file is ignored
    void rename(std::string_view from, std::string_view to) const;

    // Opens `table` under `alias` (upper-cased) and makes it current. An alias already in use
    // is closed first. Errors as DbfFile::open.
    WorkArea& open(std::string_view table, std::string_view alias);
    // A copy's own table (its work table) made anew: `records` of the structure `fields` are
    // its whole content, and it is opened exclusively under `alias` (upper-cased) and made
    // current, an alias in use closed first. Rewritten in place (DbfFile::rewrite_own), where
    // no other handle has the file open; else written beside it and put in place (another copy
    // signed on under the same name holds the old file). Errors as open.
    WorkArea& open_rewritten(std::string_view table, std::string_view alias,
                             const std::vector<FieldSpec>& fields,
                             const std::vector<std::string>& records);
    WorkArea& select(std::string_view alias);  // Error(Field) when no such alias is open
    WorkArea* find(std::string_view alias);
    WorkArea& current();  // Error(Field) when none is selected
    bool has_current() const { return !current_.empty(); }
    void close(std::string_view alias);
    void close_all();
    // Closes every area without writing to any file again (WorkArea::abandon) and forgets
    // the directory's names: after a file server failed under the copy, whose locks it may
    // have forgotten and whose files a pack may have replaced meanwhile. What the areas wrote
    // since the last commit stays as it is, as a stopped copy would leave it.
    void abandon_all();

    void set_exclusive(bool on) { exclusive_ = on; }
    bool exclusive() const { return exclusive_; }
    void set_hide_deleted(bool on) { settings_.hide_deleted = on; }
    bool hide_deleted() const { return settings_.hide_deleted; }
    // Told of every index the work areas rebuild after finding it left part-way through an
    // update or unusable, and of every torn table end that an open cuts back (see
    // AreaSettings); with repairs off, of every torn end an open finds and leaves.
    void set_repairs(bool on) { settings_.repairs = on; }
    bool repairs() const { return settings_.repairs; }
    void set_repair_note(std::function<void(const std::string& note)> note) {
        settings_.on_repair = std::move(note);
    }
    // Writes every table's header count (DbfFile::flush), then commits.
    void flush_all();
    // Puts every write made through the durable work areas since their last sync on stable
    // storage, all files at once (FileOps::sync_all), before a change is reported as made.
    // Error(Io) when a sync fails: the change is then not known to be on the disk. When every
    // sync succeeded, what the areas wrote is kept (WorkArea::keep_written). Returns whether
    // anything was written since the last commit.
    bool commit();
    // Whether the work areas remember what they wrote since the last commit (AreaSettings::
    // take_back). Off unless asked for.
    void set_take_back(bool on) { settings_.take_back = on; }
    // After a write or a commit that failed: every work area takes back what it wrote since
    // the last commit and lets go of its locks (WorkArea::take_back). Returns whether
    // everything was put back; throws nothing.
    bool take_back();

    // Saving and restoring the current alias and its index order.
    struct Saved {
        std::string alias;
        int order = 0;
    };
    Saved save() const;
    void restore(const Saved& s);

  private:
    fs::path resolve(std::string_view name, std::string_view extension) const;

    fs::path directory_;
    LockPolicy policy_;
    // The directory's names, kept current for the lookups; a lookup changes only what is
    // known of the directory, so the const calls may make it.
    mutable DirectoryNames names_;
    AreaSettings settings_;
    bool exclusive_ = false;
    std::map<std::string, std::unique_ptr<WorkArea>> areas_;
    std::string current_;
};

// A scoped switch of a workspace: set to `kOn` for the life of the object, and put back to the
// setting it found on every way out, return and exception alike.
template <bool (Workspace::*kGet)() const, void (Workspace::*kSet)(bool), bool kOn>
class ScopedSwitch {
  public:
    explicit ScopedSwitch(Workspace& ws) : ws_(ws), before_((ws.*kGet)()) { (ws_.*kSet)(kOn); }
    ~ScopedSwitch() { (ws_.*kSet)(before_); }
    ScopedSwitch(const ScopedSwitch&) = delete;
    ScopedSwitch& operator=(const ScopedSwitch&) = delete;

  private:
    Workspace& ws_;
    bool before_;
};

// Tables opened meanwhile open exclusively (a pack).
using ExclusiveMode = ScopedSwitch<&Workspace::exclusive, &Workspace::set_exclusive, true>;
// Deleted records are not hidden (delete and recall, counting the marks).
using ShowDeleted = ScopedSwitch<&Workspace::hide_deleted, &Workspace::set_hide_deleted, false>;

}  // namespace xbase
