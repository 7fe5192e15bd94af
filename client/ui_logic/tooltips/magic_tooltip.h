// Magic tooltips: the whole tooltip of a magic by id (title, requirements, times, costs,
// cooldown, effect lines, description), and the effect and description sections that item
// tooltips embed for an item's magic.
#pragma once
#include <string>

class CWndBase;
struct MagicDefine;

// The value formatters: text 568 (direction word 564 for a value of 1 or more, else 565; the
// magnitude; the label's text; text 563 appended with the marker) and 570 (never the marker);
// their rate forms give text 2074 and the value itself.
std::string FormatMagicValue568(int value, int label, bool marker);
std::string FormatMagicValue570(int value, int label);
std::string FormatMagicRate568(int value, int label);
std::string FormatMagicRate570(int value, int label);

// The whole tooltip of a magic: cooldown is the remaining cooldown to show, -1 for the magic's
// own value. A magic id without a record leaves the tooltip empty.
void SetMagicTooltip(CWndBase* window, int magicId, bool shortForm, int cooldown);
// The effect lines of a magic, each beginning with a line break (or text 2073 where a line
// follows the one it belongs to); "" when the magic has none.
std::string MagicEffectLines(const MagicDefine& magic);
// The effect lines of a magic after the prefix's text (0: none), one white block wrapped at 40
// columns; false when the magic has no effect line.
bool AddMagicEffects(CWndBase* window, const MagicDefine& magic, int prefixText);
// The magic's text with its markers filled: %0 the effect duration, %1 the cooldown, %2 and %3
// the magnitudes of the first two effect values, other digit markers nothing; then the
// replacement magic's text the same way.
std::string MagicDescriptionText(const MagicDefine& magic);
// The description as a white block wrapped at 40 columns, after the prefix's text (0: none).
void AddMagicDescription(CWndBase* window, const MagicDefine& magic, int prefixText);
