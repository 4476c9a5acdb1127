// A new file beside a target, in the target's directory, for writing something that is then
// renamed (or copied) into the target's place: the one temporary name of the program.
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

#include "base/unique_fd.h"

namespace base {

class SiblingFile {
  public:
    // Makes the file, opened for reading and writing with `mode` (less the umask). When no
    // file could be made, created() is false, error() holds the errno and path() the last name
    // tried.
    static SiblingFile create(const std::filesystem::path& target, mode_t mode = 0666);

    SiblingFile() = default;
    ~SiblingFile();
    SiblingFile(SiblingFile&& other) noexcept;
    SiblingFile& operator=(SiblingFile&& other) noexcept;
    SiblingFile(const SiblingFile&) = delete;
    SiblingFile& operator=(const SiblingFile&) = delete;

    bool created() const { return !path_.empty() && error_ == 0; }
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

  private:
    std::filesystem::path path_;
    UniqueFd fd_;
    bool made_ = false;  // the file exists and is removed at the end
    int error_ = 0;
};

}  // namespace base
