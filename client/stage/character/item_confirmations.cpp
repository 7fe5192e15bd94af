// The item-use confirmations of the character area: the box of a buff item that would replace
// a state of its target, the boxes of the salon items and their answers, the stall licence's
// prompt and the confirmation of an item used on a party member.
#include <string>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/character/character_area.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "client/world/links/world_links.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/autoplay_natives.h"

namespace {
// Asks the player before certain item uses go out and carries the answer back to the request. A
// box is built from a window definition, its text is filled in, and the bag slot or item id is
// stored in the appdata of its button, so an answer handler needs nothing but the button. The
// handlers take that value, destroy the box and look the item up again before sending. The party
// member confirmation instead leaves slot and character id with the stage UI and disarms the
// cursor.
constexpr int kBuffBoxWnd = 12960, kBuffBoxText = 12961, kBuffBoxButton = 12962, kBuffBoxFormat = 2143;
constexpr int kConfirmBoxWnd = 12174, kConfirmBoxText = 12175, kConfirmBoxButton = 12176;
constexpr int kItemConfirmText = 2122, kSalonConfirmText = 2123;
constexpr int kSalonCommand = 35, kSalonCommandPage5 = 36;
constexpr int kLicenceWnd = 2957, kLicenceText = 2958, kLicenceButton = 2959, kLicenceFormat = 882;
constexpr int kLicenceSlot = 241, kLicenceOffsetX = -79, kLicenceOffsetY = -33;
// The auto-play setting that lets a buff item replace a state without asking (set by the robot's
// item use, cleared by the use it lets through).
constexpr int kRobotSkipsBuffBox = 1038;
// A magic chain is followed at most this far.
constexpr int kOverrideChain = 5;

// A window of the definition centred on the screen (null without the window manager or the
// definition).
CWndBase* CreateCentredWnd(CWndManagerEx* windows, int defId) {
    // Created at 0, 0 because its size is known only afterwards; a window 300 wide on a screen
    // 1024 wide then moves to x = 362.
    CWndBase* wnd = windows ? windows->CreateWnd(defId, 0, 0, GetStageUi().StageWndNotify()) : nullptr;
    if (wnd) wnd->MoveTo((WndScreenSize(true) - wnd->Width()) / 2, (WndScreenSize(false) - wnd->Height()) / 2);
    return wnd;
}

void SetChildText(CWndManagerEx* windows, CWndBase* wnd, int control, const std::string& text) {
    if (auto* field = wnd && windows ? dynamic_cast<CWndStatic*>(windows->FindChild(wnd->handle, control)) : nullptr)
        field->SetText(text.c_str());
}

void SetChildValue(CWndManagerEx* windows, CWndBase* wnd, int control, int value) {
    if (CWndBase* child = wnd && windows ? windows->FindChild(wnd->handle, control) : nullptr) child->appdata = uint32_t(value);
}

// The box a confirmation button belongs to (its parent), destroyed; the button's kept value.
int TakeBoxValue(CWndManagerEx* windows, CWndBase* button) {
    if (!button || !windows) return -1;
    // Read first, as destroying the parent can take the button with it. Without a button the
    // result is -1, which both answer handlers reject.
    const int value = int(button->appdata);
    windows->DestroyWnd(button->parentHandle ? button->parentHandle : button->handle);
    return value;
}
}  // namespace

// Returns the state of the target that the item's magic would replace, or 0 when there is none or
// the target is not a character. The search starts at the item's magic and follows add_magic from
// link to link.
int CharacterArea::FindOverriddenState(ObjectHandle target, int itemId) {
    CSpriteManager* sprites = context_.Sprites();
    CSprite* sprite = sprites ? sprites->GetObject(target) : nullptr;
    const CCharObject* ch = sprite ? sprite->AsCharObject() : nullptr;
    const ItemDefine* item = datas::GetItemData(itemId);
    if (!ch || !item || item->magic <= 0) return 0;
    const int itemMagic = item->magic;
    int id = itemMagic;
    // The bound counts the item's own magic too, so a long or circular chain is given up after
    // five magics.
    for (int step = 0; step < kOverrideChain && id > 0; ++step) {
        const MagicDefine* magic = datas::GetMagicData(id);
        if (!magic) break;
        if (magic->replace != 0) {
            // The test is for the item's own magic, not the current link, so a repeated use is
            // reported before groups are compared.
            if (ch->stateMap.count(itemMagic)) return itemMagic;
            for (const auto& [state, end] : ch->stateMap) {
                const MagicDefine* held = datas::GetMagicData(state);
                // A held state of the same group matches when its level is not higher: against
                // level 3, a held level 2 is returned and a held level 4 is passed over. Group 0
                // with level 0 matches nothing.
                if (held && held->group == magic->group && (magic->group != 0 || magic->magic_level != 0) &&
                    held->magic_level <= magic->magic_level)
                    return state;
            }
        }
        id = magic->add_magic;
    }
    return 0;
}

// True tells UseCharItem to stop, so the use waits for an answer; false lets it go on to the next
// rule.
bool CharacterArea::ConfirmBuffOverride(int slot, CSprite* target, int itemId, int kind) {
    if (kind != 0 && kind != 4) return false;
    if (RobotStore* store = GetRobotStore(); store && store->RobotBool(kRobotSkipsBuffBox)) {
        // Cleared on reading, so the permission covers a single use, even one that would have
        // replaced nothing.
        store->RobotSetBool(kRobotSkipsBuffBox, false);
        return false;
    }
    // Kind 4 is aimed at the summoned pet, so the pet's states count and the passed target is
    // dropped.
    if (kind == 4) {
        CSpriteManager* sprites = context_.Sprites();
        target = sprites ? sprites->GetObject(sprites->FindHandleByServerId(context_.SummonedPetId())) : nullptr;
    }
    if (!target || (kind == 4 && context_.SummonedPetId() == 0)) return false;
    const int state = FindOverriddenState(target->handle, itemId);
    if (state == 0) return false;
    ShowBuffOverrideBox(slot, itemId, state);
    return true;
}

void CharacterArea::ShowBuffOverrideBox(int slot, int itemId, int stateId) {
    const ItemDefine* item = datas::GetItemData(itemId);
    const MagicDefine* magic = datas::GetMagicData(stateId);
    CWndBase* box = CreateCentredWnd(context_.Windows(), kBuffBoxWnd);
    if (!box) return;
    // Missing definitions or names become empty strings, so the format gets no null pointers.
    SetChildText(context_.Windows(), box, kBuffBoxText,
                 MsgStringF(kBuffBoxFormat, item && item->prefix ? item->prefix : "", item && item->name ? item->name : "",
                            magic && magic->name ? magic->name : ""));
    // Keeps the slot and not the item id, because OnUseItemConfirm looks the item up by slot.
    SetChildValue(context_.Windows(), box, kBuffBoxButton, slot);
}

// The value is an item id, which OnNetCommandConfirm reads back; UseCharItem comes here for salon
// pages 1 to 4.
void CharacterArea::ShowItemConfirmBox(int value) {
    CWndBase* box = CreateCentredWnd(context_.Windows(), kConfirmBoxWnd);
    if (!box) return;
    SetChildText(context_.Windows(), box, kConfirmBoxText, GetMsgString(kItemConfirmText));
    SetChildValue(context_.Windows(), box, kConfirmBoxButton, value);
}

void CharacterArea::ShowSalonConfirmBox(int value) {
    if (CWndBase* box = CreateCentredWnd(context_.Windows(), kConfirmBoxWnd)) {
        SetChildText(context_.Windows(), box, kConfirmBoxText, GetMsgString(kSalonConfirmText));
        SetChildValue(context_.Windows(), box, kConfirmBoxButton, value);
    }
    CLua& lua = GetLua();
    CWndManagerEx* windows = context_.Windows();
    for (const char* global : {"WND_SALON", "WND_MALL"})
        if (const int handle = lua.GetGlobalNumber(global); handle && windows) windows->DestroyWnd(WndHandle(handle));
    // Zeroed only after the loop above has taken the handles from these globals. With WND_SALON at
    // 0, GetSalonWndObject reports no previewed item.
    for (const char* global : {"WND_SALON", "WND_SALON_TYPE", "WND_MALL"}) lua.SetGlobalInt(global, 0);
}

void CharacterArea::OnNetCommandConfirm(CWndBase* button) {
    const int itemId = TakeBoxValue(context_.Windows(), button);
    // The answer of a box whose item has left the bag sends nothing.
    if (itemId <= 0 || !context_.OwnItems().FindById(ItemSlot::kCarryFirst, ItemSlot::kBagLast, itemId)) return;
    // Id 7028 is page 1 and sends command 35, id 7032 is page 5 and sends 36; other pages send
    // nothing.
    const int page = CharacterArea::GetSalonPage(itemId);
    if (page >= 1 && page <= 4) SendNetCommand(kSalonCommand, uint32_t(itemId));
    else if (page == 5) SendNetCommand(kSalonCommandPage5, uint32_t(itemId));
}

void CharacterArea::OnUseItemConfirm(CWndBase* button) {
    const int slot = TakeBoxValue(context_.Windows(), button);
    if (slot >= 0 && context_.OwnItems().GetAt(slot)) context_.SendUseItem(slot);
}

void CharacterArea::OpenStallLicencePrompt(int slot) {
    const CItem* item = context_.OwnItems().GetAt(slot);
    if (!item) return;
    // With slot 241 empty there is nothing to ask about and the use is sent at once.
    if (!context_.OwnItems().GetAt(kLicenceSlot)) {
        context_.SendUseItem(slot);
        return;
    }
    CWndManagerEx* windows = context_.Windows();
    CWndBase* wnd = windows ? windows->CreateWnd(kLicenceWnd, 0, 0, GetStageUi().StageWndNotify()) : nullptr;
    if (!wnd) return;
    int mouseX = 0, mouseY = 0;
    context_.MousePosition(&mouseX, &mouseY);
    // Opens around the cursor: with the mouse at 400, 300 the window's corner lands at 321, 267.
    wnd->MoveTo(mouseX + kLicenceOffsetX, mouseY + kLicenceOffsetY);
    SetChildText(context_.Windows(), wnd, kLicenceText, MsgStringF(kLicenceFormat, GetItemDisplayName(item)));
    SetChildValue(context_.Windows(), wnd, kLicenceButton, slot);
}

namespace {
// The confirmation of an item used on a party member: its window, text control and record mode,
// the cursor mode of an item waiting for a character, and the texts by the item's use formula.
constexpr int kPartnerConfirmWnd = 24200, kPartnerConfirmText = 24201, kPartnerConfirmMode = 13;
constexpr int kPartnerCursorMode = 23;
constexpr int kPartnerFormulaA = 2, kPartnerFormulaB = 7, kPartnerTextA = 929, kPartnerTextB = 930;
}  // namespace

void CharacterArea::OpenPartnerItemConfirm(int memberIndex) {
    // Mode 23 is the one UseCharItem arms for use kind 1; in another mode the call does nothing.
    if (memberIndex < 0 || memberIndex >= CGroupData::kSlots || context_.CursorMode() != kPartnerCursorMode) return;
    const std::span<const StagePartyMember> members = context_.PartyMembers();
    // The span may hold fewer members than kSlots, so the index is checked against its size as
    // well.
    const StagePartyMember* member = size_t(memberIndex) < members.size() ? &members[size_t(memberIndex)] : nullptr;
    const CItem* item = context_.OwnItems().GetAt(context_.PendingItemSlot());
    CWndManagerEx* windows = context_.Windows();
    if (!member || !member->present || !item || !windows) return;
    CWndBase* wnd = windows->CreateWnd(kPartnerConfirmWnd, 0, 0, GetStageUi().StageWndNotify());
    if (!wnd) return;
    GetStageUi().AttachItemUseConfirm(wnd->handle, kPartnerConfirmMode, context_.PendingItemSlot(), member->characterId, false);
    const int formula = item->define ? item->define->use_formula : 0;
    // Formula 2 takes text 929 and formula 7 text 930; another formula still opens the window,
    // with an empty text.
    const int text = formula == kPartnerFormulaA ? kPartnerTextA : formula == kPartnerFormulaB ? kPartnerTextB : 0;
    SetChildText(windows, wnd, kPartnerConfirmText, text ? MsgStringF(text, member->name) : std::string());
    // Reset only once the window exists, so an early return leaves the cursor armed for another
    // try.
    context_.SetCursorMode(0);
}
