// What the toolkit's game lists and buttons ask of the own character beyond its bag (the bag
// counts come through UiBagServices): its player data and its magic and item checks, the
// UI_OWN_CHARACTER_OP rows of game_service_ops.def. The world registers an answer while an own
// character exists (UiServiceRegistration); GetUiService<UiOwnCharacterServices>() is null
// without one, and the caller gives its neutral answer.
#pragma once
#include <cstdint>

#include "client/ui/wnd/game_services.h"

class UiOwnCharacterServices {
public:
    virtual ~UiOwnCharacterServices() = default;
#define UI_OWN_CHARACTER_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_OWN_CHARACTER_OP
};
