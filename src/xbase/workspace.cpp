/*
 * Keeps open work areas under their upper-cased aliases, at most one of them current, and turns
 * the names callers give into paths in one directory. The tables opened here share one lock policy
 * and the workspace's settings. Written changes go out through flush_all, which flushes the areas
 * and then commits them as one sync batch; take_back and abandon_all are the ways to give changes
 * up.
 */
#include "xbase/workspace.h"

#include <algorithm>

#include "base/ascii.h"
#include "xbase/error.h"
#include "xbase/files.h"

namespace xbase {

namespace {

// One decision for every file the workspace opens: they are all in this directory.
LockPolicy decided(LockPolicy policy, const fs::path& directory) {
    if (policy.file_system == FileSystem::Detect) policy.file_system = file_system_of(directory);
    return policy;
}

}  // namespace

// The initialisers read the members, since the directory parameter has been moved from:
// directory_, policy_ and names_ must stay declared in this order.
Workspace::Workspace(fs::path directory, LockPolicy policy)
    : directory_(std::move(directory)),
      policy_(decided(policy, directory_)),
      names_(directory_, policy_.file_system) {}

Workspace::~Workspace() = default;

// A name without an extension gets the given one: "CUST" with ".DBF" looks for CUST.DBF, while
// "CUST.OLD" stays as it is. A file that is not found gives the path as asked for, so the result
// can also name a file to create.
fs::path Workspace::resolve(std::string_view name, std::string_view extension) const {
    fs::path p = directory_ / std::string(name);
    if (!extension.empty() && !p.has_extension()) p += std::string(extension);
    return names_.find(p).value_or(p);
}

fs::path Workspace::table_path(std::string_view name) const {
    return resolve(name, ".DBF");
}
fs::path Workspace::index_path(std::string_view name) const {
    return resolve(name, ".NTX");
}

bool Workspace::exists(std::string_view file_name) const {
    return names_.find(directory_ / std::string(file_name)).has_value();
}

void Workspace::erase(std::string_view file_name) const {
    erase_found(names_.find(directory_ / std::string(file_name)));
}

void Workspace::rename(std::string_view from, std::string_view to) const {
    const fs::path source = directory_ / std::string(from);
    rename_found(source, names_.find(source), resolve(to, ""));
}

WorkArea& Workspace::open(std::string_view table, std::string_view alias) {
    std::string key = base::upper(alias);
    // The alias is freed before the open, so if the open throws, the area that had it is already
    // gone.
    close(key);
    auto dbf = DbfFile::open(table_path(table), exclusive_ ? OpenMode::Exclusive : OpenMode::Shared,
                             policy_, settings_.repairs, settings_.on_repair);
    auto area = std::make_unique<WorkArea>(key, std::move(dbf), settings_);
    WorkArea& ref = *area;
    areas_[key] = std::move(area);
    current_ = key;
    return ref;
}

WorkArea& Workspace::open_rewritten(std::string_view table, std::string_view alias,
                                    const std::vector<FieldSpec>& fields,
                                    const std::vector<std::string>& records) {
    std::string key = base::upper(alias);
    close(key);
    const fs::path path = table_path(table);
    std::unique_ptr<DbfFile> dbf = DbfFile::rewrite_own(path, fields, records, policy_);
    // Without a table from rewrite_own, the new one is made by path and then opened, Exclusive
    // whatever exclusive_ says.
    if (!dbf) {
        DbfFile::create_beside(path, fields, records);
        dbf = DbfFile::open(path, OpenMode::Exclusive, policy_, settings_.repairs,
                            settings_.on_repair);
    }
    auto area = std::make_unique<WorkArea>(key, std::move(dbf), settings_);
    WorkArea& ref = *area;
    areas_[key] = std::move(area);
    current_ = key;
    return ref;
}

WorkArea* Workspace::find(std::string_view alias) {
    auto it = areas_.find(base::upper(alias));
    return it == areas_.end() ? nullptr : it->second.get();
}

WorkArea& Workspace::select(std::string_view alias) {
    WorkArea* a = find(alias);
    if (!a) throw Error(ErrorKind::Field, "", "no work area " + std::string(alias));
    current_ = a->alias();
    return *a;
}

WorkArea& Workspace::current() {
    if (current_.empty()) throw Error(ErrorKind::Field, "", "no work area selected");
    // Looked up again by alias, so a current_ that has no area throws instead of giving a stale
    // reference.
    return select(current_);
}

void Workspace::close(std::string_view alias) {
    std::string key = base::upper(alias);
    areas_.erase(key);
    if (current_ == key) current_.clear();
}

void Workspace::close_all() {
    areas_.clear();
    current_.clear();
}

void Workspace::flush_all() {
    for (auto& [alias, area] : areas_) area->flush();
    commit();
}

void Workspace::abandon_all() {
    for (auto& [alias, area] : areas_) area->abandon();
    close_all();
    names_ = DirectoryNames(directory_, policy_.file_system);
}

// Returns whether there was anything to sync. Areas that are not durable add nothing to the batch
// but still get keep_written; a failed sync throws before that call, for all areas alike.
bool Workspace::commit() {
    SyncBatch batch;
    for (auto& [alias, area] : areas_)
        if (area->durable()) area->sync_in(batch);
    const bool wrote = !batch.empty();
    if (wrote) {
        try {
            batch.run(policy_.file_ops());
        } catch (const Error&) {
            // Every file of the batch was synced: one that still counts as unsynced failed.
            for (auto& [alias, area] : areas_) area->note_failed_syncs();
            throw;
        }
    }
    for (auto& [alias, area] : areas_) area->keep_written();
    return wrote;
}

bool Workspace::take_back() {
    bool whole = true;
    // No early exit: one area's failure must not keep the rest from taking back their changes.
    for (auto& [alias, area] : areas_)
        if (!area->take_back()) whole = false;
    return whole;
}

Workspace::Saved Workspace::save() const {
    Saved s;
    s.alias = current_;
    auto it = areas_.find(current_);
    if (it != areas_.end()) s.order = it->second->order();
    return s;
}

void Workspace::restore(const Saved& s) {
    if (s.alias.empty()) {
        current_.clear();
        return;
    }
    // Throws if the saved area has been closed since, leaving the current selection unchanged.
    WorkArea& a = select(s.alias);
    a.set_order(s.order);
}

}  // namespace xbase
