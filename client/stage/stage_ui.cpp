// The registered window-side implementation and the null one.
#include "client/stage/stage_ui.h"

namespace {
IStageUi*& Registered() {
    static IStageUi* ui = nullptr;
    return ui;
}
}  // namespace

void RegisterStageUi(IStageUi* ui) { Registered() = ui; }

IStageUi& GetStageUi() {
    static NullStageUi null;
    return Registered() ? *Registered() : null;
}
