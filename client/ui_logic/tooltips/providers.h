// The tooltip providers of stage windows beside the binding table's members (tooltip_members.h):
// the providers that the slot icons and the item-tooltip lists are bound to at run time, and the
// list tooltip functions.
#pragma once
#include <cstdint>

#include "client/ui_logic/binding/wnd_handler.h"

class CWndBase;

// OnTooltip of a control that shows one item or magic (the slot icons and the item-tooltip
// lists): a list shows the item under the pointer, a slot icon the magic (kind 1) or the item id
// (kind 2) its value names (kind << 24 | id); anything else clears both tooltips.
void TipBoundItem(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);
void TipBoundMagic(CStageProc& proc, CWndBase* wnd, uint32_t p1, uint32_t p2);

// Binds OnTooltip of the definition to TipBoundItem or TipBoundMagic, unless the binding table
// already gives the control its own provider (the quick-command slots, the reward controls).
void BindTooltipProvider(CWndHandler& handler, int defId);
void BindMagicTooltipProvider(CWndHandler& handler, int defId);

// Fires the tooltip event of a list or tree with the row and cell under the screen point (row -1
// and cell 0 when none); nothing for another kind of window.
void RaiseListTooltip(CWndBase* list, int x, int y);
// Gives a list's or tree's scroll bar the range first..last; nothing for another window or a
// list without a scroll bar.
void SetListRange(CWndBase* list, int first, int last);
// The dice window's two item controls get their captions: text 2688 on 28010, 2689 on 28011.
void AddSpecialTooltip(CWndBase* window);
