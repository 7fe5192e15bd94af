// The factory of the game kinds and the program's window manager's creation by kind over it.
#include "client/ui/game_controls/game_kinds.h"

#include <memory>

#include "client/ui/game_controls/chat_statics.h"
#include "client/ui/game_controls/chat_translate.h"
#include "client/ui/game_controls/check_vote_lists.h"
#include "client/ui/game_controls/crown.h"
#include "client/ui/game_controls/dialog.h"
#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/game_controls/exchange_list.h"
#include "client/ui/game_controls/exchange_rows.h"
#include "client/ui/game_controls/img_number.h"
#include "client/ui/game_controls/item_button.h"
#include "client/ui/game_controls/make_lists.h"
#include "client/ui/game_controls/pet_skill_lists.h"
#include "client/ui/game_controls/ranking_lists.h"
#include "client/ui/game_controls/reward_lists.h"
#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_tree.h"

namespace {

// Expanded from the same macro list as the switch in CreateGameWnd, so a kind added there reaches
// both the table and the factory.
constexpr GameWndKindInfo kKinds[] = {
#define VEYRUN_GAME_KIND_ROW(kind, cls, base, made) {kind, #cls, base, #made},
    VEYRUN_GAME_WND_KINDS(VEYRUN_GAME_KIND_ROW)
#undef VEYRUN_GAME_KIND_ROW
};
// Adding or removing a kind in the list stops the build here until this number is changed too.
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == 61, "the game kinds are 61");

// T must be a complete type with a default constructor that converts to CWndBase.
template <class T>
CWndBase* Make() {
    return new T();
}

}  // namespace

const GameWndKindInfo* GameWndKinds(int* count) {
    if (count) *count = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));
    return kKinds;
}

// Returns a pointer into the static table, which the caller must not free.
const GameWndKindInfo* FindGameWndKind(uint32_t kind) {
    for (const GameWndKindInfo& row : kKinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

// Makes the window by a switch generated from the kind list; a kind listed twice would not
// compile, as its case label would repeat. An unknown kind returns before anything is allocated.
CWndBase* CreateGameWnd(uint32_t kind) {
    CWndBase* wnd = nullptr;
    switch (kind) {
#define VEYRUN_GAME_KIND_CASE(k, cls, base, made) \
    case k: wnd = Make<made>(); break;
        VEYRUN_GAME_WND_KINDS(VEYRUN_GAME_KIND_CASE)
#undef VEYRUN_GAME_KIND_CASE
        default: return nullptr;
    }
    // Stored after construction: a constructor never sees its own kind.
    wnd->classCode = kind;
    return wnd;
}

// Game kinds are tried first and the rest fall through to the base manager: 0x5009 gives a
// CWndExchangeList, while 0x9 is not in the list and goes to CWndManager.
CWndBase* CWndManagerEx::CreateByKind(uint32_t kind) {
    if (CWndBase* wnd = CreateGameWnd(kind)) return wnd;
    return CWndManager::CreateByKind(kind);
}
