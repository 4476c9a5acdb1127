// The names in one directory, for the lookups that ignore letter case (files.h): the answer
// to find() is always the one find_file() would give at that moment.
//
// On a local file system the directory is listed once and the listing kept current from the
// kernel's notices (inotify) of every entry made, removed or renamed in it, by whichever
// process. A notice is queued before the call that made the change returns, so a look after
// that call sees the change, as a fresh listing would. A look then costs one read of the
// notice queue; listing the directory instead takes the directory's lock, against every copy
// that is making or removing a work table in the same directory at that moment.
//
// The listing is applied in the order the notices came: the last notice about a name decides
// whether it is there, and a name no notice mentions is as the listing found it. A queue that
// overflowed (notices dropped) is followed by a new listing.
//
// Where no notices are to be had, every look lists the directory as find_file() does: on a
// network file system (changes made by other clients raise no notice here), when no inotify
// instance is left, once the watch is lost (the directory removed, renamed or unmounted), and
// in a process forked off the owner, which must neither take the owner's notices from the
// queue they share nor trust a listing that stopped at the fork.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "base/unique_fd.h"
#include "xbase/file_system.h"

namespace xbase {

namespace fs = std::filesystem;

class DirectoryNames {
  public:
    // `kind` is the directory's file system as decided already (Detect decides it here).
    DirectoryNames(fs::path dir, FileSystem kind);

    // The existing file for `path`, as find_file(path); a path outside the directory is
    // looked up by find_file itself.
    std::optional<fs::path> find(const fs::path& path);

    // True while looks are answered from the kept listing (after the first look).
    bool watching() const { return state_ == State::Watching; }

  private:
    enum class State { Unstarted, Watching, Listing };
    bool start();
    bool catch_up();  // applies the queued notices; false when the listing cannot be kept
    bool relist();
    void stop();  // from now on every look lists the directory
    void add(const std::string& name);
    void remove(const std::string& name);

    fs::path dir_;
    State state_;
    base::UniqueFd queue_;
    pid_t owner_ = 0;
    std::map<std::string, std::set<std::string>> names_;  // upper-case name -> its spellings
};

}  // namespace xbase
