// The item slot (kind 0x105): a button with a slot background and an item-quality frame drawn
// under its picture; and the quick-command slot (kind 0x205): a button with an animated overlay
// drawn over it.
#pragma once
#include <memory>

#include "client/ui/wnd/wnd_button.h"

class CWndItemButton : public CWndButton {
public:
    void Draw() override;
    // The quality frame of an item quality (QualityFrameIcon); no frame for other values.
    void SetItemIcon(int quality);

    std::unique_ptr<CIconShape> slotBackground;
    std::unique_ptr<CIconShape> qualityFrame;

protected:
    // SetIcon with an item: an icon and an item set the frame from the item's quality, icon 0
    // clears it, an icon without an item leaves it.
    void SetIconItemRule(int iconId, const void* item) override;
};

// The slot icons' looks. The cannot-use mark: the main icon drawn at colour level 8 (as a button
// draws its greyed lock state); false leaves the icon as it is. Unmark takes the level attribute
// away again. The 16.16 scale of an item's icon in a quick-command slot.
void GreySlotIcon(CWndBase& wnd, bool grey);
void UngreySlotIcon(CWndBase& wnd);
constexpr int32_t kSlotItemScale = 54613;

class CWndShortcutButton : public CWndButton {
public:
    void Draw() override;
    void Process() override;

    std::unique_ptr<CIconShape> overlay;
};
