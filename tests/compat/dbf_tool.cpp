// A small command-line front end to the DBF engine, driven by the compatibility scripts that
// check our files against independent DBF libraries.
//
//   dbf_tool create FILE NAME:C:10 NAME:N:7:2 NAME:D NAME:L ...
//   dbf_tool dump FILE                   structure, count, then every record's raw fields
//   dbf_tool append FILE NAME=VALUE ...  prints the new record number
//   dbf_tool replace FILE RECNO NAME=VALUE ...
//   dbf_tool delete FILE RECNO   /   dbf_tool recall FILE RECNO
//   dbf_tool pack FILE
//
// Values: text for C, a number for N, YYYYMMDD or nothing (blank) for D, T or F for L.
// dump prints "FIELD name type length decimals" lines, "COUNT n", then one line per record:
// the record number, the deletion flag and each field's raw bytes in brackets.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "xbase/dbf.h"
#include "xbase/error.h"

using namespace xbase;

namespace {

[[noreturn]] void usage() {
    std::cerr << "usage: dbf_tool create|dump|append|replace|delete|recall|pack FILE ...\n";
    std::exit(2);
}

FieldSpec parse_spec(const std::string& s) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        size_t colon = s.find(':', from);
        parts.push_back(s.substr(from, colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    if (parts.size() < 2 || parts[1].size() != 1) usage();
    FieldSpec f{parts[0], static_cast<FieldType>(parts[1][0]), 0, 0};
    if (f.type == FieldType::Date) f.length = 8;
    if (f.type == FieldType::Logical) f.length = 1;
    if (parts.size() > 2) f.length = std::stoi(parts[2]);
    if (parts.size() > 3) f.decimals = std::stoi(parts[3]);
    return f;
}

Value parse_value(const Field& f, const std::string& text) {
    switch (f.type) {
        case FieldType::Character:
            return Value::of_text(text);
        case FieldType::Numeric:
            return Value::of_number(std::strtod(text.c_str(), nullptr));
        case FieldType::Date: {
            auto d = Date::from_dtos(text);
            if (!d) throw Error(ErrorKind::Field, "", "bad date " + text);
            return Value::of_date(*d);
        }
        case FieldType::Logical:
            return Value::of_logical(text == "T" || text == "t" || text == "Y" || text == "y");
    }
    return {};
}

void assign(const DbfFile& t, std::string& rec, const std::vector<std::string>& args, size_t from) {
    for (size_t i = from; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos) usage();
        const Field* f = t.field(args[i].substr(0, eq));
        if (!f) throw Error(ErrorKind::Field, t.name(), "no field " + args[i].substr(0, eq));
        t.set(rec, *f, parse_value(*f, args[i].substr(eq + 1)));
    }
}

void dump(DbfFile& t) {
    for (const Field& f : t.fields())
        std::cout << "FIELD " << f.name << ' ' << static_cast<char>(f.type) << ' ' << f.length
                  << ' ' << f.decimals << '\n';
    const std::uint32_t n = t.record_count();
    std::cout << "COUNT " << n << '\n';
    std::string block;
    const auto rl = static_cast<size_t>(t.record_length());
    for (std::uint32_t first = 1; first <= n;) {
        const std::uint32_t got = t.read_block(first, 256, block);
        if (got == 0) break;
        for (std::uint32_t i = 0; i < got; ++i) {
            std::string_view rec(block.data() + i * rl, rl);
            std::cout << first + i << ' ' << rec[0];
            for (const Field& f : t.fields()) std::cout << " [" << field_bytes(f, rec) << ']';
            std::cout << '\n';
        }
        first += got;
    }
}

std::uint32_t recno_arg(const std::vector<std::string>& args) {
    if (args.size() < 3) usage();
    return static_cast<std::uint32_t>(std::stoul(args[2]));
}

void change(DbfFile& t, std::uint32_t recno, const std::vector<std::string>& args, size_t from,
            int flag) {
    if (!t.lock_record(recno)) throw Error(ErrorKind::Lock, t.name(), "record lock refused");
    std::string rec;
    t.read(recno, rec);
    if (flag) rec[0] = static_cast<char>(flag);
    assign(t, rec, args, from);
    t.write(recno, rec);
    t.unlock_record(recno);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) usage();
    const std::string& cmd = args[0];
    const fs::path file = args[1];
    try {
        if (cmd == "create") {
            std::vector<FieldSpec> specs;
            for (size_t i = 2; i < args.size(); ++i) specs.push_back(parse_spec(args[i]));
            DbfFile::create(file, specs);
            return 0;
        }
        const OpenMode mode = cmd == "pack" ? OpenMode::Exclusive : OpenMode::Shared;
        auto t = DbfFile::open(file, mode);
        if (cmd == "dump") {
            dump(*t);
        } else if (cmd == "append") {
            std::string rec = t->blank_record();
            assign(*t, rec, args, 2);
            const std::uint32_t r = t->append(rec);
            t->unlock_record(r);
            std::cout << r << '\n';
        } else if (cmd == "replace") {
            change(*t, recno_arg(args), args, 3, 0);
        } else if (cmd == "delete" || cmd == "recall") {
            change(*t, recno_arg(args), args, 3, cmd == "delete" ? kDeletedFlag : kLiveFlag);
        } else if (cmd == "pack") {
            std::cout << t->pack() << '\n';
        } else {
            usage();
        }
    } catch (const Error& e) {
        std::cerr << "dbf_tool: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
