// The system lines shown since the last call, each followed by "|", and forgotten (tests of the
// window logic compare what a step said).
#pragma once
#include <string>

#include "client/ui/wnd/game_services.h"

namespace window_logic_test {

inline std::string TakeSystemLines() {
    std::string out;
    for (const SystemMessage& m : GetSystemMessages()) out += m.text + "|";
    ClearSystemMessages();
    return out;
}

}  // namespace window_logic_test
