// The own character's status window (the window the Lua global WND_CHAR_INFO holds) as the game
// world writes it: the level line, the title and rank lines, the ten level stars and the arrows
// of the fourteen stat positions. Without the window or a control nothing is written.
#pragma once
#include <cstdint>
#include <string>

#include "client/stage/attributes/attribute_mirrors.h"

class CWndManager;

namespace char_info {

constexpr int kLevelControl = 262;
constexpr int kTitleControl = 850;
constexpr int kRankControl = 853;
constexpr int kFirstStarControl = 813, kStars = 10;
constexpr int kFirstStatControl = 358;
constexpr int kStatAboveColour = 21001, kStatBelowColour = 21002, kStatEqualColour = 103;

// The text of a control of the window (a static text control).
void SetText(CWndManager* manager, int control, const std::string& text);

}  // namespace char_info

// The ten star controls 813, 815, ..., 831: the first `lit` show the icon of their id plus 1, the
// others the icon of their own id; a count above ten lights all ten, one below 0 none.
void ShowLevelStars(CWndManager* manager, int64_t lit);
// The stat controls 358 to 371: the colour of each position's current value against its base
// (above, below, equal).
void ShowStatArrows(CWndManager* manager, const OwnMirror& mirror);
// The colour id of one stat position.
int StatArrowColour(int32_t base, int32_t current);
