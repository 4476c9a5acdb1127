// The training help pages: one page of explanation per topic "1" to "11", shown to a user in
// training mode (EMAILUSR field TRAINING "Y") when the function of that topic starts, once per
// start and before its first form.
//
// EMAILTX(topic) saves rows 8-21, columns 1-74, paints a shadowed box at rows 9-20, columns
// 2-73 in WHITE_GREE with a single frame, writes the topic's lines at column 5 (from row 10),
// "Press any key to continue." at row 19, column 22, waits for a key without limit, switches
// to NORMAL_COL and puts the region back. The topic is compared as a whole string ("1" never
// selects "10"); an unknown topic shows the empty page with its prompt. EMAILTX itself does
// not look at the user record.
//
// training_page is what the functions do on entry: the signed-on user is found by key name
// (store::find_user) and, when the user is in training mode, the topic's page is shown.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.h"

namespace app {

void EMAILTX(App& app, std::string_view topic);

// The rows and texts of a topic (empty for an unknown topic).
std::vector<std::pair<int, std::string>> training_lines(std::string_view topic);

// How the user's mode is read.
enum class Training {
    Plain,      // TRAINING (trailing blanks ignored) must be "Y"; no lock
    AnyCase,    // "y" counts as well; no lock
    UnderLock,  // the mode is read under the user's record lock, released before the page
                // waits; no page when the lock is refused
};

// Shows the topic's page when the signed-on user is in training mode; returns whether it was
// shown. Leaves EMAILUSR selected.
bool training_page(App& app, std::string_view topic, Training how = Training::Plain);

}  // namespace app
