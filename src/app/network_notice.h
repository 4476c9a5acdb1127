// The network notice as a copy of the program writes it after a send: the file and its bytes
// are the store's (store/network_notice.h); here the clock is stopped while the file is
// written, so that no tick draws on the screen meanwhile, and every open table is flushed
// after it.
#pragma once

#include <string_view>

#include "app/app.h"

namespace app {

// The setup record's network switch is on (store::network_on on the copy's tables).
bool network_on(App& app);

// CLK_OFF; the notice for `key_name` written, or an older one erased when the key name is not
// allowed (returns whether it was written); every open table flushed; CLK_ON.
bool write_network_notice(App& app, std::string_view key_name);

}  // namespace app
