// Audit stamps: a slot's label + today's date (mm/dd/yy) + " " + the time of day (hh:mm:ss),
// written into one of the slots FDESC1 .. FDESC11 of a message record.
#pragma once

#include <string>
#include <string_view>

#include "app/app.h"

namespace app::audit {

inline constexpr const char* kReadDeleted = "read deleted     : ";        // FDESC6
inline constexpr const char* kArchiveDeleted = "archive deleted     : ";  // FDESC6
inline constexpr const char* kRecalled = "level 1 Recalled    : ";        // FDESC7
inline constexpr const char* kDeleted = "level 1 deleted     : ";         // FDESC8
inline constexpr const char* kReRead = "level 1 re-read     : ";          // FDESC9
inline constexpr const char* kEdited = "level 1 last edit   : ";          // FDESC9
inline constexpr const char* kLevel6Read = "level 6 last read   : ";      // FDESC10
inline constexpr const char* kArchiveRead = "archive last read   : ";     // FDESC10

inline std::string stamp(const App& app, std::string_view label) {
    return std::string(label) + app.today().mdy() + " " + app.time_now();
}

}  // namespace app::audit
