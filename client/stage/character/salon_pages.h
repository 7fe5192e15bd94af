// The hair salon's four pages (salon kinds 1 to 4, opened by the items of salon pages 6 to 9):
// what each sets, its count of choices and the controls of WND_SALON it uses. One table for the
// stage's salon window and the salon preview's rows.
#pragma once
#include <array>

struct SalonPage {
    int windowArgument;  // of the Lua "CreateSalonWnd"
    int previewControl;  // the custom control that shows the preview
    int listControl;     // the choice list (page 1: the height text)
    int keeperControl;   // keeps the item id as its user value; also the confirm button
    int choices;         // a chosen row must be below this
};

// Page 1 height, 2 hair style, 3 hair colour, 4 colour.
inline constexpr std::array<SalonPage, 4> kSalonPages = {{
    {12940, 12943, 12949, 12946, 3},
    {12911, 12915, 12914, 12918, 12},
    {12920, 12923, 12922, 12926, 36},
    {12930, 12933, 12932, 12936, 26},
}};

// The page of a salon kind 1 to 4; null for another kind.
inline const SalonPage* FindSalonPage(int kind) {
    return kind >= 1 && kind <= int(kSalonPages.size()) ? &kSalonPages[size_t(kind - 1)] : nullptr;
}
