// A small command-line front end of the NTX engine for the tests against other xBase tools.
//
//   ntx_tool build FILE KEYSIZE   entries from stdin ("recno<TAB>key"), bulk-built
//   ntx_tool grow FILE KEYSIZE    the same entries inserted one by one into an empty index,
//                                 then every entry whose record number is a multiple of 3
//                                 removed again (splits, borrows, merges, freed pages)
//   ntx_tool dump FILE [PREFIX]   every entry in order ("key|recno"), from seek(PREFIX) on
// Keys shorter than KEYSIZE are blank-padded. Exit status 1 with a message on any error.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/ntx.h"

namespace {

std::vector<xbase::NtxEntry> read_entries(int key_size) {
    std::vector<xbase::NtxEntry> out;
    std::string line;
    while (std::getline(std::cin, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string key = line.substr(tab + 1);
        key.resize(static_cast<size_t>(key_size), ' ');
        out.push_back({key, static_cast<std::uint32_t>(std::stoul(line.substr(0, tab)))});
    }
    return out;
}

int run(const std::vector<std::string>& args) {
    if (args.size() >= 3 && (args[0] == "build" || args[0] == "grow")) {
        const int key_size = std::stoi(args[2]);
        std::vector<xbase::NtxEntry> entries = read_entries(key_size);
        const char* expr = "(email->actnum+email->MSGNUM)";
        if (args[0] == "build") {
            xbase::NtxFile::build(args[1], expr, key_size, 0, false, entries);
            return 0;
        }
        xbase::NtxFile::build(args[1], expr, key_size, 0, false, {});
        auto f = xbase::NtxFile::open(args[1], xbase::OpenMode::Exclusive);
        for (const auto& e : entries) f->insert(e);
        for (const auto& e : entries)
            if (e.recno % 3 == 0) f->remove(e);
        f->verify();
        return 0;
    }
    if (args.size() >= 2 && args[0] == "dump") {
        auto f = xbase::NtxFile::open(args[1], xbase::OpenMode::Shared);
        for (auto e = args.size() > 2 ? f->seek(args[2]) : f->first(); e; e = f->next(*e))
            std::cout << e->key << '|' << e->recno << '\n';
        return 0;
    }
    std::cerr << "usage: ntx_tool build|grow FILE KEYSIZE < entries | dump FILE [PREFIX]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "ntx_tool: " << e.what() << '\n';
        return 1;
    }
}
