// Writes the fuzzers' starting corpus with the engine itself: make_seeds <dir> fills <dir>/dbf,
// <dir>/record, <dir>/ntx, <dir>/ntx_ops, <dir>/workarea and <dir>/expr with a few small valid
// inputs.
// The corpus in the repository (fuzz/corpus) was made this way; findings are added beside
// these seeds, under names that say what they caught, and made here too where they can be.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "workarea_table.h"
#include "xbase/dbf.h"
#include "xbase/ntx.h"
#include "xbase/ntx_format.h"
#include "xbase/workarea.h"

namespace {

using namespace xbase;
namespace fs = std::filesystem;

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string pad(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

void tables(const fs::path& dir, const fs::path& tmp) {
    const Date day(2026, 12, 20);
    {
        const fs::path p = tmp / "EMAIL.DBF";
        DbfFile::create(p,
                        {{"MSGNUM", FieldType::Character, 6},
                         {"SUBJECT", FieldType::Character, 12},
                         {"SENT", FieldType::Date, 8},
                         {"SIZE", FieldType::Numeric, 7, 2},
                         {"READ", FieldType::Logical, 1}},
                        false, day);
        auto t = DbfFile::open(p, OpenMode::Exclusive);
        t->set_clock([day] { return day; });
        std::string r = t->blank_record();
        const auto& f = t->fields();
        t->set(r, f[0], Value::of_text("000001"));
        t->set(r, f[1], Value::of_text("Hello"));
        t->set(r, f[2], Value::of_date(day));
        t->set(r, f[3], Value::of_number(12.5));
        t->set(r, f[4], Value::of_logical(true));
        t->append(r);
        r[0] = kDeletedFlag;
        t->set(r, f[0], Value::of_text("000002"));
        t->append(r);
        t->append(t->blank_record());
        t.reset();
        put(dir / "email3", read_bytes(p));
    }
    {
        const fs::path p = tmp / "EMPTY.DBF";
        DbfFile::create(p, {{"NAME", FieldType::Character, 4}}, false, day);
        put(dir / "empty", read_bytes(p));
    }
}

void records(const fs::path& dir) {
    // Prefix: type (0 C, 1 D, 2 N, 3 L; higher bits move the field), width, decimals.
    put(dir / "char", std::string("\x00\x05\x00", 3) + " Hello");
    put(dir / "date", std::string("\x01\x08\x00", 3) + " 20261220");
    put(dir / "number", std::string("\x02\x06\x02", 3) + "   12.50");
    put(dir / "logical", std::string("\x03\x01\x00", 3) + " T");
}

void indexes(const fs::path& dir, const fs::path& tmp) {
    struct Spec {
        const char* name;
        const char* expression;
        int key_size;
        bool unique;
        int entries;
    };
    // A single leaf; a unique one; three pages of two keys each (key size 250).
    for (const Spec& s :
         {Spec{"leaf", "UPPER(NAME)", 10, false, 3}, Spec{"unique", "MSGNUM", 6, true, 2},
          Spec{"levels", "SUBJECT", 250, false, 5}}) {
        std::vector<NtxEntry> e;
        for (int i = 1; i <= s.entries; ++i)
            e.push_back({pad("K" + std::to_string(10 + i), static_cast<size_t>(s.key_size)),
                         static_cast<std::uint32_t>(i)});
        const fs::path p = tmp / (std::string(s.name) + ".ntx");
        NtxFile::build(p, s.expression, s.key_size, 0, s.unique, e);
        put(dir / s.name, read_bytes(p));
    }
}

// An index with a page on its free list (the levels index less its first entries), so that
// every run starts with an insert that takes a page back from the list and a verify that walks
// the list.
void freed_pages(const fs::path& dir, const fs::path& tmp) {
    const fs::path p = tmp / "FREED.NTX";
    std::vector<NtxEntry> e;
    for (int i = 1; i <= 5; ++i)
        e.push_back({pad("K" + std::to_string(10 + i), 250), static_cast<std::uint32_t>(i)});
    NtxFile::build(p, "SUBJECT", 250, 0, false, e);
    std::string bytes;
    for (size_t removed = 0; removed < 3; ++removed) {
        {
            auto f = NtxFile::open(p, OpenMode::Exclusive);
            f->remove(e[removed]);
            f->verify();
        }
        bytes = read_bytes(p);
        if (ntx::decode_header(bytes, "FREED.NTX").free_page != 0) {
            put(dir / "freed-pages", bytes);
            return;
        }
    }
    std::fprintf(stderr, "make_seeds: no page went onto the free list\n");
    std::exit(1);
}

// Regression: a sound index of NAME (which fits the work-area fuzzer's table) that carries the
// "being updated" mark of process 0. The index fuzzer's walk after open rightly fails with
// Error(Unfinished): to be rebuilt, not read. A work area rebuilds it from its table.
void marked_index(const std::vector<fs::path>& dirs, const fs::path& tmp) {
    const fs::path p = tmp / "MARKED.NTX";
    NtxFile::build(p, "NAME", 4, 0, false, {{"ANN ", 2}, {"BOB ", 5}});
    std::string marked = read_bytes(p);
    marked.replace(ntx::kMarkOffset, ntx::kMarkSize, ntx::encode_mark(true, 0));
    for (const fs::path& dir : dirs) put(dir / "being-updated-mark", marked);
}

// Layout byte, bulk count, then (op, entry) pairs: a grow phase of inserts and a shrink phase
// of removes and replaces, with a check now and then (see fuzz_ntx_ops.cpp).
void index_steps(const fs::path& dir) {
    std::uint32_t x = 12345;
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return static_cast<char>((x >> 16) & 0xFF);
    };
    for (int layout : {0, 4, 1}) {
        std::string s{static_cast<char>(layout), static_cast<char>(layout == 1 ? 20 : 0)};
        for (int i = 0; i < (layout == 1 ? 20 : 0); ++i) s += next();
        for (int i = 0; i < 120; ++i) s += {static_cast<char>(i % 16 == 15 ? 7 : 0), next()};
        for (int i = 0; i < 120; ++i) {
            const int op = i % 16 == 15 ? 7 : (i % 5 == 4 ? 5 : 3);
            s += {static_cast<char>(op | (next() & 0xF8)), next()};
        }
        put(dir / ("steps" + std::to_string(layout)), s);
    }
}

// Indexes built by a work area on the work-area fuzzer's table.
void area_indexes(const fs::path& dir, const fs::path& tmp) {
    fuzz::make_table(tmp / "T.DBF");
    AreaSettings settings;
    WorkArea a("T", DbfFile::open(tmp / "T.DBF", OpenMode::Exclusive), settings);
    int i = 0;
    for (const char* e : {"NAME", "UPPER(T->NAME)+STR(N,3)"}) {
        const fs::path p = tmp / ("I" + std::to_string(++i) + ".NTX");
        a.build_index(p, e);
        put(dir / ("index" + std::to_string(i)), read_bytes(p));
    }
    // Regression: entries that disagree with their records (record 2 is ANN, not CAT), on
    // which skipping forward once went round BOB, CAT, BOB ... for ever.
    const fs::path p = tmp / "STALE.NTX";
    NtxFile::build(p, "NAME", 4, 0, false, {{"ANN ", 2}, {"BOB ", 5}, {"CAT ", 2}});
    put(dir / "stale-entries-cycle", read_bytes(p));
}

void expressions(const fs::path& dir) {
    const char* texts[] = {
        "UPPER(NAME)+DTOS(SENT)",
        "mail->Subject",
        "STR(COUNT,5)+LEFT(NAME,3)",
        "SUBSTR(SUBJECT, 2, 5)+[x]+'y'+\"z\"",
        "DTOS(SENT)+STR(AMOUNT,10,2)+STR(COUNT)",
        "(READ)",
    };
    int i = 0;
    for (const char* t : texts) put(dir / ("expr" + std::to_string(++i)), t);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus dir>\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path tmp = root / ".seeds-tmp";
    fs::remove_all(tmp);
    for (const char* d : {"dbf", "record", "ntx", "ntx_ops", "workarea", "expr"})
        fs::create_directories(root / d);
    fs::create_directories(tmp);
    tables(root / "dbf", tmp);
    records(root / "record");
    indexes(root / "ntx", tmp);
    freed_pages(root / "ntx", tmp);
    index_steps(root / "ntx_ops");
    area_indexes(root / "workarea", tmp);
    marked_index({root / "ntx", root / "workarea"}, tmp);
    expressions(root / "expr");
    fs::remove_all(tmp);
    return 0;
}
