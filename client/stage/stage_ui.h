// The window-side seam of the stage proc: the members that the in-game window logic carries out
// (stage_ui_ops.def) as one interface whose rows answer the list's absent values. client/ui_logic
// registers its implementation at start-up; while none is registered the proc uses NullStageUi.
// client/stage never includes client/ui_logic.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "client/stage/hit_parade/hit_parade_lists.h"
#include "client/stage/house/house_records.h"
#include "client/stage/mall/mall_rows.h"
#include "client/ui/wnd/game_services.h"
#include "engine/core/seam_list.h"

class CItem;
class IWndNotify;

class IStageUi {
public:
    virtual ~IStageUi() = default;
#define STAGE_UI_OP SEAM_VIRTUAL
#include "client/stage/stage_ui_ops.def"
#undef STAGE_UI_OP
};

// The answers while nothing is registered: every row's absent value.
class NullStageUi : public IStageUi {};

// client/ui_logic registers its implementation once at start-up (null unregisters); the object
// lives as long as the program.
void RegisterStageUi(IStageUi* ui);
// The registered implementation, else the one NullStageUi.
IStageUi& GetStageUi();
