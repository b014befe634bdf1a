/*
 * Keeps one process-wide table from (type, id) to resource bytes. RegisterResource fills it and
 * FindResourceData reads it, both under the same mutex.
 */
#include "platform/core/Resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {
using Key = std::pair<std::wstring, UINT>;
// Function-local statics are built on first use, so registration before main() does not depend on
// static initialization order.
std::map<Key, ResourceData>& Table() {
    static std::map<Key, ResourceData> table;
    return table;
}
std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}
}  // namespace

bool RegisterResource(UINT id, const wchar_t* type, const unsigned char* data, std::size_t size) {
    std::lock_guard<std::mutex> guard(TableLock());
    // Only the pointer and size are kept; registering the same key again replaces the earlier
    // entry.
    Table()[{type, id}] = ResourceData{data, size};
    return true;
}

BOOL FindResourceData(UINT id, const wchar_t* type, ResourceData& out) {
    std::lock_guard<std::mutex> guard(TableLock());
    auto it = Table().find({type, id});
    if (it == Table().end()) return FALSE;
    out = it->second;
    return TRUE;
}
