// The roulette window's tooltips: the start button says whether a spin is running, the prize
// control lists the open roulette's prizes.
#include <algorithm>
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/stage/stage_proc.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui_logic/text/drop_list_text.h"
#include "client/ui_logic/tooltips/tooltip_members.h"

namespace {

constexpr int kRouletteSpinningText = 3791, kRouletteIdleText = 3792;
// The prize list wraps at its widest name plus the count and chance columns, never narrower.
constexpr int kPrizeListExtraColumns = 22, kPrizeListMinColumns = 44;

}  // namespace

void TipToggleText(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd) return;
    const std::string text = MsgStringF(proc.progression().RouletteIsSpinning() ? kRouletteSpinningText : kRouletteIdleText);
    wnd->SetTooltipText(text.c_str());
}

void TipComposedText(CStageProc& proc, CWndBase* wnd, uint32_t, uint32_t) {
    if (!wnd) return;
    wnd->SetTooltipText("");
    const int dropId = proc.progression().RoulettePrizeDropId();
    const int widest = MaxDropNameWidth(dropId);
    if (widest < 0) return;
    const std::string text = DropListText(dropId, ' ', widest, false);
    TooltipWrapScope wrap(wnd, std::max(widest + kPrizeListExtraColumns, kPrizeListMinColumns));
    wnd->AddTooltipLine(text.c_str());
}
