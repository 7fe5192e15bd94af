// Item drawing helpers shared by the item slots and the game lists.
#include "client/ui/game_controls/item_draw.h"

#include <cstdio>
#include <cstring>

#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/ui/wnd/wnd_manager.h"

int QualityFrameIcon(int quality) {
    switch (quality) {
        case 2: return 3102;
        case 3: return 3101;
        case 4: return 3103;
        case 5: return 3104;
        case 6: return 3105;
        default: return 0;
    }
}

bool DrawTableIcon(CWndManager* manager, int iconId, int x, int y, int depth, uint32_t addAttrib, int* width,
                   int* height) {
    const IconDefinition* def = manager && iconId != 0 ? manager->GetIconDefinition(iconId) : nullptr;
    if (!def) return false;
    CIconShape icon;
    icon.Init(def);
    icon.attrib |= addAttrib;
    icon.Draw(x, y, depth, 0, 0);
    if (width) *width = icon.GetWidth();
    if (height) *height = icon.GetHeight();
    return true;
}

void DrawItemQualityFrame(CWndManager* manager, int quality, int x, int y, int depth) {
    if (const int icon = QualityFrameIcon(quality)) DrawTableIcon(manager, icon, x, y, depth);
}

bool IsInItemBox(int pointX, int pointY, int boxX, int boxY) {
    return int64_t{boxX} <= pointX && pointX <= int64_t{boxX} + 36 && int64_t{boxY} <= pointY &&
           pointY <= int64_t{boxY} + 36;
}

int ItemCountOffset(int count, bool stackable) {
    if (stackable || count < 10) return 29;
    if (count < 100) return 23;
    if (count < 1000) return 17;
    return 11;
}

bool FormatItemNameAndCount(int itemId, int count, ItemNameAndCount* out) {
    *out = ItemNameAndCount{};
    const ItemDefine* item = datas::GetItemData(itemId);
    if (!item) return false;
    // Room for the name, "(", 11 digits and ")" in the output.
    char name[sizeof(out->name) - 16];
    // The display name without a count: the row shows the count itself (in the name of a
    // stackable item, else as the count text), never twice.
    if (!datas::FormatItemName(itemId, name, sizeof name, 0)) return false;
    out->stackable = IsStackableType26Or27(item);
    if (out->stackable) {
        std::snprintf(out->name, sizeof out->name, "%s(%d)", name, count);
        out->countText = 1;
    } else {
        std::memcpy(out->name, name, sizeof name);  // terminated: the output is larger
        out->countText = count;
    }
    return true;
}
