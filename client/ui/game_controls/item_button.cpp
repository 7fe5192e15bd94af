// The item and quick-command slots.
#include "client/ui/game_controls/item_button.h"

#include "client/data/tables/item_tables.h"
#include "client/ui/game_controls/item_draw.h"

// Layers extra icons around a button's own picture: the item slot draws its background and quality
// frame before the base button, the shortcut slot draws its overlay after it and animates it in
// Process. Two free functions switch the main icon's level attribute on and off.
void CWndItemButton::Draw() {
    if (slotBackground) slotBackground->Draw(left, top, plane, 0, 0);
    if (qualityFrame) qualityFrame->Draw(left, top, plane, 0, 0);
    CWndButton::Draw();
}

void CWndItemButton::SetItemIcon(int quality) { SetIconSlot(qualityFrame, QualityFrameIcon(quality)); }

// The pointer is cast unchecked, so a non-null item must be an ItemDefine.
void CWndItemButton::SetIconItemRule(int iconId, const void* item) {
    if (iconId == 0)
        SetItemIcon(0);
    else if (item)
        SetItemIcon(static_cast<const ItemDefine*>(item)->quality_color);
}

void GreySlotIcon(CWndBase& wnd, bool grey) {
    constexpr int32_t kGreyLevel = 8;
    if (!wnd.mainIcon || !grey) return;
    // The double attribute is dropped here, and UngreySlotIcon does not bring it back.
    wnd.mainIcon->attrib = (wnd.mainIcon->attrib & ~kIconAttribDouble) | kIconAttribLevel;
    wnd.mainIcon->level = kGreyLevel;
}

void UngreySlotIcon(CWndBase& wnd) {
    constexpr int32_t kPlainLevel = 16;
    // Without the level attribute the icon's level is left alone.
    if (!wnd.mainIcon || !(wnd.mainIcon->attrib & kIconAttribLevel)) return;
    wnd.mainIcon->attrib &= ~kIconAttribLevel;
    wnd.mainIcon->level = kPlainLevel;
}

void CWndShortcutButton::Draw() {
    CWndButton::Draw();
    if (overlay) overlay->Draw(left, top, plane, 0, 0);
}

void CWndShortcutButton::Process() {
    CWndButton::Process();
    if (overlay) overlay->Animate();
}
