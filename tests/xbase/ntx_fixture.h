// Helpers of the NTX tests: a fresh temporary directory, fixed-width keys, a reader of the raw
// pages that checks the shape of the tree (fill and depth) independently of the engine.
#pragma once

#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/ntx.h"
#include "xbase/ntx_format.h"

namespace xbase {

inline void PrintTo(const NtxEntry& e, std::ostream* os) {
    *os << "{\"" << e.key << "\", " << e.recno << "}";
}

}  // namespace xbase

namespace xbase::test {

namespace fs = std::filesystem;

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

inline std::string pad(std::string s, int width) {
    s.resize(static_cast<size_t>(width), ' ');
    return s;
}

inline ntx::Page raw_page(const std::string& file, const ntx::Header& h, std::uint32_t off) {
    return ntx::decode_page(std::string_view(file).substr(off, ntx::kPageSize), h, off, "test");
}

struct Shape {
    int depth = 0;  // levels of pages, 1 = the root is a leaf
    int pages = 0;
    int min_fill = 1 << 30;  // fewest keys on a non-root page
};

// Walks the raw file; fails the test when the leaves are not all at one depth.
inline Shape shape_of(const fs::path& path) {
    const std::string file = read_file(path);
    const ntx::Header h = ntx::decode_header(file, "test");
    Shape s;
    int leaf_depth = -1;
    auto walk = [&](auto&& self, std::uint32_t off, int depth) -> void {
        ntx::Page p = raw_page(file, h, off);
        ++s.pages;
        if (off != h.root) s.min_fill = std::min(s.min_fill, p.count());
        if (p.leaf()) {
            if (leaf_depth < 0) leaf_depth = depth;
            EXPECT_EQ(depth, leaf_depth) << "leaf " << off;
            return;
        }
        for (std::uint32_t c : p.children) self(self, c, depth + 1);
    };
    walk(walk, h.root, 1);
    s.depth = leaf_depth;
    return s;
}

}  // namespace xbase::test
