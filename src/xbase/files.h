// File names as the tables' callers use them: matched without regard to letter case within
// one directory, because the DOS names the program asks for ("EMAIL.DBF", "earchive") must
// find files that another tool created as "email.dbf".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace xbase {

namespace fs = std::filesystem;

// The existing file in path's directory whose name equals path's file name ignoring ASCII
// letter case; an exact match wins over other spellings. nullopt when there is none (or the
// directory may not be read); Error(Open) with the errno when the look-up itself failed (a
// file server that does not answer), which says nothing of whether the file is there.
std::optional<fs::path> find_file(const fs::path& path);
bool file_exists(const fs::path& path);
// Erases the file found by find_file; a missing file is ignored.
void erase_file(const fs::path& path);
// Renames (atomically replacing the target, whatever letter case it exists under).
void rename_file(const fs::path& from, const fs::path& to);
// Renames `from` to `to` exactly as spelt, replacing a file of that name: for a target whose
// name was resolved already (Workspace::table_path, index_path), so no directory is listed.
void rename_to(const fs::path& from, const fs::path& to);
// The path to use for creating a file: the existing spelling when one exists, else path.
fs::path resolve_for_create(const fs::path& path);

// The parts of the calls above after the lookup, for a caller that looked up already
// (DirectoryNames): `found` is what find_file answered for the path asked.
void erase_found(const std::optional<fs::path>& found);
void rename_found(const fs::path& from, const std::optional<fs::path>& found, const fs::path& to);
// Every name the directory lists (but "." and ".."), in the order it lists them; false when
// there is no such directory or it may not be read, Error(Open) when listing it failed.
bool list_names(const fs::path& dir, const std::function<void(std::string_view)>& each);

}  // namespace xbase
