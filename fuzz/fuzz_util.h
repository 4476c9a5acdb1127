// What the fuzz targets share: a scratch directory of this process for the files made of the
// input, and the check that turns a broken property into a crash libFuzzer keeps.
//
// The directory is made once per process (mkdtemp under $TAVEMAIL_TEST_TMP, $TMPDIR or /tmp)
// and removed when the process ends, so fuzzers running side by side never share a file.
// It is the fuzzer process's own state, not run state of the program: libFuzzer's entry point
// takes no context, so a function-local static is the only place for it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzz {

namespace fs = std::filesystem;

class ScratchDir {
  public:
    ScratchDir() {
        const char* base = std::getenv("TAVEMAIL_TEST_TMP");
        if (!base || !*base) base = std::getenv("TMPDIR");
        if (!base || !*base) base = "/tmp";
        std::error_code ec;
        fs::create_directories(base, ec);
        std::string templ = std::string(base) + "/tavemail-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = templ;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline const ScratchDir& scratch() {
    static const ScratchDir dir;
    return dir;
}

// Writes `bytes` to `name` in the scratch directory, replacing what was there.
inline fs::path write_file(const std::string& name, std::string_view bytes) {
    fs::path p = scratch().path() / name;
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror("open");
        std::abort();
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t r = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (r <= 0) {
            std::perror("write");
            std::abort();
        }
        done += static_cast<size_t>(r);
    }
    ::close(fd);
    return p;
}

// A property of the engine that must hold whatever the input; a failure aborts, so libFuzzer
// keeps the input as a crash.
#define FUZZ_CHECK(cond)                                                                     \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

}  // namespace fuzz
