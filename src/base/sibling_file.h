// A new file beside a target, in the target's directory, for writing something that is then
// renamed (or copied) into the target's place: the one temporary name of the program.
//
// Where the file system can, such a file can also be made without a name (O_TMPFILE) and
// linked in under the target's name when it is whole: one change of the directory instead of
// a create and a rename, each of which holds the directory's lock against every other copy's
// creates, renames, removals and listings in the shared directory.
//
// The name is hidden and this process's own: "." + the target's file name + "." + process id
// + "." + a random number + ".new". The file is made with O_CREAT | O_EXCL, so it is never
// another's file, not even another thread's of this process; a name that is taken is passed
// over for another number. The file is removed when its SiblingFile goes, unless kept (it
// was renamed into place, or another step owns it now).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <utility>

#include "base/file_ops.h"
#include "base/unique_fd.h"

namespace base {

class SiblingFile {
  public:
    // Makes the file, opened for reading and writing with `mode` (less the umask). When no
    // file could be made, created() is false, error() holds the errno and path() the last name
    // tried.
    static SiblingFile create(const std::filesystem::path& target, mode_t mode = 0666);
    // The same file without a name where the file system makes one (O_TMPFILE; local file
    // systems), else as create() (unnamed() tells which). Put in place with put_in_place().
    static SiblingFile create_unnamed(const std::filesystem::path& target, mode_t mode = 0666);

    SiblingFile() = default;
    ~SiblingFile();
    SiblingFile(SiblingFile&& other) noexcept;
    SiblingFile& operator=(SiblingFile&& other) noexcept;
    SiblingFile(const SiblingFile&) = delete;
    SiblingFile& operator=(const SiblingFile&) = delete;

    bool created() const { return (unnamed_ || !path_.empty()) && error_ == 0; }
    bool unnamed() const { return unnamed_; }
    int error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }
    int fd() const { return fd_.get(); }
    // Closes the descriptor, leaving the file: 0, or the errno of close().
    int close() { return fd_.close(); }
    // Hands the descriptor on (the file itself is still removed at the end unless kept).
    UniqueFd take_fd() { return std::move(fd_); }
    // The file is no longer removed at the end (it has been renamed into place).
    void keep() { made_ = false; }
    // Removes the file now: 0 when it is gone (or was never made), else the errno of unlink().
    int remove();
    // Closes the descriptor and puts the whole file in place under `target`, replacing what is
    // there: 0, or the errno of the step that failed (the file is then removed, and the target
    // left as it was). A named file is closed first and then renamed, so that a write error
    // that only the close reports (a network file system) leaves the target as it was. An
    // unnamed file is linked in while its descriptor is open (by /proc/self/fd); where the
    // name is taken it is given its hidden name and renamed over the target like a named one.
    // Durable::Yes syncs the file before its name leads to it and the directory after, so that
    // after a power cut the target names the old file or the whole new one. The renames and
    // links go through `ops`.
    enum class Durable { No, Yes };
    int put_in_place(const std::filesystem::path& target, Durable durable = Durable::No,
                     FileOps& ops = FileOps::system());

  private:
    std::filesystem::path path_;
    UniqueFd fd_;
    // Gives the unnamed file a hidden name beside `target` (it becomes a named one).
    int name_beside(const std::filesystem::path& target, FileOps& ops);

    bool made_ = false;     // the file exists and is removed at the end
    bool unnamed_ = false;  // made without a name; gone when its descriptor is closed
    int error_ = 0;
};

}  // namespace base
