// The start of a drag from an item, emote, magic, quick-key or star-card slot: the cursor shows
// the icon's picture.
#pragma once

// The cursor's drag shape from the icon's first shape (a missing icon clears it); the tint on
// with the icon's colour values when the icon has them (flag 0x400), else off.
void BeginItemDrag(int iconId);
