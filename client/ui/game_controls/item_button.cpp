// The item and quick-command slots.
#include "client/ui/game_controls/item_button.h"

#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/item_draw.h"

void CWndItemButton::Draw() {
    if (slotBackground) slotBackground->Draw(left, top, plane, 0, 0);
    if (qualityFrame) qualityFrame->Draw(left, top, plane, 0, 0);
    CWndButton::Draw();
}

void CWndItemButton::SetItemIcon(int quality) { SetIconSlot(qualityFrame, QualityFrameIcon(quality)); }

void CWndItemButton::SetIconItemRule(int iconId, const void* item) {
    if (iconId == 0)
        SetItemIcon(0);
    else if (item)
        SetItemIcon(static_cast<const ItemDefine*>(item)->quality_color);
}

void CWndShortcutButton::Draw() {
    CWndButton::Draw();
    if (overlay) overlay->Draw(left, top, plane, 0, 0);
}

void CWndShortcutButton::Process() {
    CWndButton::Process();
    if (overlay) overlay->Animate();
}
