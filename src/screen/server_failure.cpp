/*
 * Decides whether an engine error means the file server failed, and builds the one-line texts
 * shown for server failures and refused locks.
 */
#include "screen/server_failure.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace screen {

namespace {

constexpr int kServerErrors[] = {
    ENOTCONN, ECONNRESET, ECONNABORTED, ECONNREFUSED, ETIMEDOUT, EHOSTDOWN, EHOSTUNREACH,
    ENETDOWN, ENETUNREACH, ESTALE,       EBADF,     EBADFD,    EIO,       ENOLCK,
};

}  // namespace

// File system, error kind and error code must all fit. ENOSPC on a network file system gives
// false, for example, because it is not in the list.
bool is_server_failure(const xbase::Error& error, xbase::FileSystem file_system) {
    if (file_system != xbase::FileSystem::Network) return false;
    if (error.kind() != xbase::ErrorKind::Io && error.kind() != xbase::ErrorKind::Open)
        return false;
    for (const int e : kServerErrors)
        if (error.os_error() == e) return true;
    return false;
}

std::string server_failure_line(const std::string& not_done) {
    return " file server failed: " + not_done + " ";
}

std::string unreachable_line(int os_error) {
    // Code 0 means no system error was recorded, so strerror would have no cause to describe.
    const std::string cause =
        os_error != 0 ? std::strerror(os_error) : "the file server does not answer";
    return " the mail directory is not reachable: " + cause + " ";
}

std::string lock_refusal_line(const xbase::Error& error, const std::string& not_done) {
    const std::string file = std::filesystem::path(error.file()).filename().string();
    // An error without a file name gives " mail files busy: ...".
    return " " + (file.empty() ? std::string("mail files") : file) + " busy: " + not_done + " ";
}

}  // namespace screen
