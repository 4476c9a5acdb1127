#include "xbase/directory_names.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "base/ascii.h"
#include "xbase/files.h"

namespace xbase {

namespace {

// The changes of the directory's entries, and the ends of the watch itself.
constexpr std::uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kWatchEnds = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

DirectoryNames::DirectoryNames(fs::path dir, FileSystem kind)
    : dir_(std::move(dir)),
      state_((kind == FileSystem::Detect ? file_system_of(dir_) : kind) == FileSystem::Local
                 ? State::Unstarted
                 : State::Listing) {
    // "dir/" names the same directory as "dir", and the paths looked up are dir / name.
    if (dir_.has_relative_path() && dir_.filename().empty()) dir_ = dir_.parent_path();
}

std::optional<fs::path> DirectoryNames::find(const fs::path& path) {
    const fs::path name = path.filename();
    if (name.empty() || path.parent_path() != dir_) return find_file(path);
    if (state_ == State::Unstarted && !start()) stop();
    if (state_ != State::Watching || owner_ != ::getpid()) return find_file(path);
    if (!catch_up()) {
        stop();
        return find_file(path);
    }
    const std::string want = name.string();
    const auto it = names_.find(base::upper(want));
    if (it == names_.end()) return std::nullopt;
    // The exact spelling wins; else the smallest in byte order, as find_file chooses.
    const std::set<std::string>& spellings = it->second;
    return dir_ / (spellings.count(want) ? want : *spellings.begin());
}

bool DirectoryNames::start() {
    queue_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!queue_.valid()) return false;
    // The watch is set before the listing is read, so that no change falls between the two.
    if (::inotify_add_watch(queue_.get(), dir_.c_str(), kWatched) < 0) return false;
    owner_ = ::getpid();
    if (!relist()) return false;
    state_ = State::Watching;
    return true;
}

bool DirectoryNames::catch_up() {
    alignas(inotify_event) char buf[8192];
    bool overflowed = false;
    for (;;) {
        const ssize_t got = ::read(queue_.get(), buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) break;
            return false;
        }
        if (got == 0) return false;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event ev;
            std::memcpy(&ev, buf + at, sizeof ev);
            const char* text = buf + at + sizeof ev;
            at += static_cast<ssize_t>(sizeof ev + ev.len);
            if (ev.mask & kWatchEnds) return false;
            if (ev.mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            if (ev.len == 0 || overflowed) continue;
            const std::string entry(text, ::strnlen(text, ev.len));
            if (ev.mask & (IN_CREATE | IN_MOVED_TO)) add(entry);
            if (ev.mask & (IN_DELETE | IN_MOVED_FROM)) remove(entry);
        }
        // A read hands over every notice that fits: one that left room for the longest notice
        // emptied the queue, and a notice queued since is no older than this look.
        if (static_cast<size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buf) break;
    }
    // Notices were dropped: a listing read now is the state after every one of them, and the
    // notices still to come start from it.
    return !overflowed || relist();
}

bool DirectoryNames::relist() {
    names_.clear();
    return list_names(dir_, [this](std::string_view name) { add(std::string(name)); });
}

void DirectoryNames::stop() {
    state_ = State::Listing;
    queue_.reset();
    names_.clear();
}

void DirectoryNames::add(const std::string& name) {
    names_[base::upper(name)].insert(name);
}

void DirectoryNames::remove(const std::string& name) {
    const auto it = names_.find(base::upper(name));
    if (it == names_.end()) return;
    it->second.erase(name);
    if (it->second.empty()) names_.erase(it);
}

}  // namespace xbase
