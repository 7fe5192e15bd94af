// The registered window-side implementation and the null one.
#include "client/stage/stage_ui.h"

#include <cstdio>

namespace {
IStageUi*& Registered() {
    static IStageUi* ui = nullptr;
    return ui;
}
std::vector<SystemMessage>& Kept() {
    static std::vector<SystemMessage> messages;
    return messages;
}
}  // namespace

void RegisterStageUi(IStageUi* ui) { Registered() = ui; }

IStageUi& GetStageUi() {
    static NullStageUi null;
    return Registered() ? *Registered() : null;
}

void KeepSystemMessage(const char* text, int kind) {
    Kept().push_back({text ? text : "", kind});
    std::printf("%s\n", text ? text : "");
}

const std::vector<SystemMessage>& GetSystemMessages() { return Kept(); }
void ClearSystemMessages() { Kept().clear(); }
