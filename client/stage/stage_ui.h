// The window-side seam of the stage proc: the members that the in-game window logic carries out
// (stage_ui_ops.def) as one abstract interface. client/ui_logic registers its implementation at
// start-up; while none is registered the proc uses NullStageUi, whose answers are the list's
// absent values. client/stage never includes client/ui_logic.
#pragma once
#include <string>
#include <vector>

// NullStageUi's system line: kept (GetSystemMessages) and printed on stdout.
void KeepSystemMessage(const char* text, int kind);

class IStageUi {
public:
    virtual ~IStageUi() = default;
#define STAGE_UI_OP(R, name, params, args, absent) virtual R name params = 0;
#include "client/stage/stage_ui_ops.def"
#undef STAGE_UI_OP
};

class NullStageUi : public IStageUi {
public:
#define STAGE_UI_OP(R, name, params, args, absent) \
    R name params override { return absent; }
#include "client/stage/stage_ui_ops.def"
#undef STAGE_UI_OP
};

// client/ui_logic registers its implementation once at start-up (null unregisters); the object
// lives as long as the program.
void RegisterStageUi(IStageUi* ui);
// The registered implementation, else the one NullStageUi.
IStageUi& GetStageUi();

struct SystemMessage {
    std::string text;
    int kind = 0;
};
// The system messages kept so far (tests; the chat windows keep theirs).
const std::vector<SystemMessage>& GetSystemMessages();
void ClearSystemMessages();
