// Using an own item: the rules of UseCharItem in their order, one function each (the condition
// and its outcome; true ends the use), the equipment slot an item goes to, the cursor modes a
// use arms, and the small members of the item-use path; casting a magic; small stage operations
// of the item path (the treasure map's deletion, the summoned pet's server id).
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/achievement_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/character/bag_rules.h"
#include "client/stage/character/salon_pages.h"
#include "client/stage/net/item_requests.h"
#include "client/stage/net/request_index.h"
#include "client/data/strings/msg_format.h"
#include "client/stage/stage_features.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/links/world_links.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/char_object.h"
#include "client/world/chars/player_object.h"
#include "client/world/objects/sprite_manager.h"
#include "client/world/script/autoplay_natives.h"
#include "platform/input/dxinput.h"
#include "client/world/items/item.h"
#include "client/world/items/items.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"
#include "client/world/objects/class_codes.h"

namespace {

constexpr int kOfferedText = 375, kNoBagSlotText = 318, kFusedText = 2699, kStallListedText = 376,
              kSalonPreviewText = 2142;
constexpr uint8_t kDeadPose = 7;
constexpr uint32_t kStateCannotAct = 0x8000000;
constexpr int kShoutWnd = 23800, kNameInputWnd = 953, kNameInputEdit = 955;
constexpr int kType49Capsule = 49;
constexpr uint32_t kEquipFlags = 0x81FF, kUsableFlag = 0x40000000;
constexpr uint32_t kFlagHand = 0x4, kFlagBubble = 0x80, kFlagBadge = 0x8000;
constexpr int kDollType = 46, kBubbleType = 81, kTexts43Type = 43, kHouseDeedType = 57, kType53 = 53;
constexpr int kLifeSkillOffHand = 16;

struct ItemUse {
    CStageProc& proc;
    int slot;
    const CItem& item;
    CCharObject& own;
    const ItemDefine* define;  // may be null
    uint32_t Flags() const { return define ? uint32_t(define->flag) : 0; }
    int Type() const { return item.ItemType(); }
    int Id() const { return item.header.itemId; }
    const CItem* At(int s) const { return proc.ownItems.GetAt(s); }
    void Message(int text) const { CStageProc::AddSystemMessage(GetMsgString(text), kSystemLineKind); }
    void Move(int to) const { SendItemSlotCommand(uint32_t(slot), uint32_t(to)); }
    void Arm(int mode) const {
        proc.SetTargetingItemSlot(slot);
        proc.cursorMode = mode;
    }
    void Use() const { SendUseItem(proc, slot, 0); }
};

bool In(int v, std::initializer_list<int> values) { return std::find(values.begin(), values.end(), v) != values.end(); }
bool InRanges(int v, std::initializer_list<std::pair<int, int>> ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [v](const auto& r) { return v >= r.first && v <= r.second; });
}
bool IsType9to12or63At(const ItemUse& u, int slot) {
    const CItem* i = u.At(slot);
    return i && bag_rules::IsType9to12or63(i->ItemType());
}

// The equipment slot of an item whose flag word has an equipment bit (-1: none, nothing sent).
int EquipmentSlot(const ItemUse& u) {
    const uint32_t flags = u.Flags();
    if (flags & kFlagHand) {
        if (u.Type() == kDollType) {
            const DollDefine* doll = u.define ? datas::GetDollData(int(u.define->outlook)) : nullptr;
            if (doll && (doll->flag & 0xC) == 4) return !u.At(245) && u.At(244) ? 245 : 244;
            return 244;
        }
        const CPlayerData* data = u.own.PlayerData();
        const bool offHand = bag_rules::IsType9to12or63(u.Type()) && !u.At(ItemSlot::kOffHand) && data &&
                             data->HasLifeSkillLevel(kLifeSkillOffHand, 0) && IsType9to12or63At(u, ItemSlot::kWeapon);
        return offHand ? ItemSlot::kOffHand : ItemSlot::kWeapon;
    }
    if (flags & kFlagBubble) return u.Type() == kBubbleType ? ItemSlot::kBubble : u.At(9) ? 8 : 9;
    if (flags & kFlagBadge) {
        const CPlayerData* data = u.own.PlayerData();
        return data && data->attrCode51 >= (u.define ? u.define->rank : 0) ? ItemSlot::kBadge : -1;
    }
    uint32_t slot = 0;
    const bool found = u.Type() == kDollType ? ItemRule::FlagToValueA(flags, &slot) : ItemRule::FlagToValueB(flags, &slot);
    return found ? int(slot) : -1;
}

// The pet equipment slots each of the types 75 to 77 may take, in the order they are tried.
constexpr std::array<int, 9> kType75Slots = {674, 677, 680, 675, 678, 681, 676, 679, 682};
constexpr std::array<int, 6> kType76Slots = {675, 678, 681, 676, 679, 682};
constexpr std::array<int, 3> kType77Slots = {676, 679, 682};

// The cursor mode a usable item's type arms (0: the type has another action or none).
int TypeCursorMode(int type) {
    switch (type) {
    case 37: return 13;
    case 34: return 11;
    case 38: case 50: case 54: return 14;
    case 29: case 80: return 12;
    case 65: return 28;
    case 67: return 33;
    case 72: return 35;
    case 73: case 74: return 36;
    case 40: return 21;
    case 41: return 22;
    case 60: return 30;
    case 61: return 31;
    case 52: return 26;
    default: return 0;
    }
}

// The cursor mode of a use kind ("target"): -1 sends the use at once, 0 does nothing.
int TargetCursorMode(int target) {
    switch (target) {
    case 0: case 3: case 4: case 58: return -1;
    case 1: return 23;
    case 2: case 5: return 10;
    case 6: return 22;
    case 7: return 24;
    case 8: return 25;
    case 9: return 32;
    default: return 0;
    }
}

bool NamesMatch(const std::array<char, TextsExtra::kTextSize + 1>& text, const char* name) {
    return std::strncmp(text.data(), name, TextsExtra::kTextSize) == 0;
}

// The items of rule 12 that ask for a text before they are used.
bool AsksForText(int id) {
    return In(id, {4296, 4297, 4840, 4892, 20139, 22646}) ||
           InRanges(id, {{4458, 4460}, {6385, 6389}, {22497, 22499}});
}
bool IsStallLicence(int id) { return InRanges(id, {{491, 493}, {2701, 2709}, {15715, 15717}}); }
bool IsPortableBank(int id) { return In(id, {6854, 7173, 19254}); }

bool WndExists(CWndManagerEx* windows, const char* global) {
    const int handle = GetLua().GetGlobalNumber(global);
    return handle && windows && windows->GetWnd(WndHandle(handle));
}

using Rule = bool (*)(const ItemUse&);

// Rule 1 (the item exists) is made before the table.
const Rule kRules[] = {
    // 2. An item offered in the running trade.
    [](const ItemUse& u) {
        if (!u.proc.progression().TradeOfferContainsSerial(u.item.header.serial)) return false;
        u.Message(kOfferedText);
        return true;
    },
    // 3. An item lying in the item fuse (whose slots empty while the fuse window is closed).
    [](const ItemUse& u) {
        IStageUi& ui = GetStageUi();
        if (!WndExists(u.proc.wndManager_, "WND_FUSE")) ui.ClearFuseSlots();
        if (!ui.FuseContains(u.item.header.serial)) return false;
        u.Message(kFusedText);
        return true;
    },
    // 4. An item the stall being set up sells or wants to buy.
    [](const ItemUse& u) {
        ISocialRecords& social = u.proc.social();
        if (!social.StallSetupActive() || !social.StallListsItem(u.item.header.serial, u.Id())) return false;
        u.Message(kStallListedText);
        return true;
    },
    // 5. The item the salon window previews.
    [](const ItemUse& u) {
        if (u.proc.GetSalonWndObject() != u.Id()) return false;
        u.Message(kSalonPreviewText);
        return true;
    },
    // 6. The own character refuses the item.
    [](const ItemUse& u) { return !u.own.CanUseItemMagic(u.Id(), u.own.handle); },
    // 7. Equipment goes to its slot.
    [](const ItemUse& u) {
        if (!(u.Flags() & kEquipFlags) || (u.Flags() & kUsableFlag)) return false;
        if (const int to = EquipmentSlot(u); to >= 0) u.Move(to);
        return true;
    },
    // 8. Pet equipment: the first empty slot its type allows.
    [](const ItemUse& u) {
        if (!u.item.IsType75to77()) return false;
        const std::span<const int> slots = u.Type() == 75   ? std::span<const int>(kType75Slots)
                                           : u.Type() == 76 ? std::span<const int>(kType76Slots)
                                                            : std::span<const int>(kType77Slots);
        for (int s : slots)
            if (!u.At(s)) {
                u.Move(s);
                break;
            }
        return true;
    },
    // 9. The shout items ask for their line in window 23800, which keeps the item id.
    [](const ItemUse& u) {
        if (!CStageProc::IsSuperShoutItem(u.Id(), true) && u.Id() != 8658) return false;
        CWndManagerEx* windows = u.proc.wndManager_;
        if (CWndBase* wnd = windows ? windows->CreateWnd(kShoutWnd, 0, 0, nullptr) : nullptr) wnd->appdata = uint32_t(u.Id());
        return true;
    },
    // 10. The item-use notice.
    [](const ItemUse& u) {
        if (!In(u.Id(), {20078, 9953})) return false;
        SendCommand316(uint32_t(u.Id()));
        return true;
    },
    // 11. The furniture recycler.
    [](const ItemUse& u) {
        if (u.Id() != 11184) return false;
        GetStageUi().OpenFurnitureRecycleWnd();
        return true;
    },
    // 12. Items that ask for a text: window 953 keeps the bag slot and its edit 955 takes the
    // keys, unless the own character is dead or may not act.
    [](const ItemUse& u) {
        if (!AsksForText(u.Id())) return false;
        if (u.own.specialPose == kDeadPose || (u.own.stateWord1 & kStateCannotAct)) return true;
        CWndManagerEx* windows = u.proc.wndManager_;
        CWndBase* wnd = windows ? windows->CreateWnd(kNameInputWnd, 0, 0, GetStageUi().StageWndNotify()) : nullptr;
        if (!wnd) return true;
        wnd->appdata = uint32_t(u.slot);
        if (CWndBase* edit = windows->FindChild(wnd->handle, kNameInputEdit)) windows->focusHandle = edit->handle;
        return true;
    },
    // 13. Stall licences.
    [](const ItemUse& u) {
        if (!IsStallLicence(u.Id())) return false;
        u.proc.Character().OpenStallLicencePrompt(u.slot);
        return true;
    },
    // 14. Salon items: pages 1 to 4 and page 5 ask first, pages 6 to 9 open the salon window.
    [](const ItemUse& u) {
        const int page = CharacterArea::GetSalonPage(u.Id());
        if (page == 0) return false;
        if (page <= 4) u.proc.Character().ShowItemConfirmBox(u.Id());
        else if (page == 5) u.proc.Character().ShowSalonConfirmBox(u.Id());
        else u.proc.Character().OpenSalonWnd(u.Id());
        return true;
    },
    // 15. A usable item by its type; without the usable bit nothing.
    [](const ItemUse& u) {
        if (!(u.Flags() & kUsableFlag)) return true;
        if (const int mode = TypeCursorMode(u.Type())) {
            u.Arm(mode);
            return true;
        }
        if (u.Type() == kTexts43Type) {
            const char* own = u.proc.Character().Own().name;
            if ((u.Id() == 1926 && NamesMatch(u.item.texts.first, own)) ||
                (In(u.Id(), {124, 125}) && NamesMatch(u.item.texts.second, own)) || In(u.Id(), {4021, 4022}))
                u.Use();
            return true;
        }
        if (u.Type() == kHouseDeedType) {
            u.Move(ItemSlot::kHouse);
            return true;
        }
        if (u.Type() == kType49Capsule) {
            IProgressionRecords& records = u.proc.progression();
            if (records.CapsuleEnqueue(u.item.header.serial)) records.CapsuleStart(u.own.handle);
            return true;
        }
        return false;
    },
    // 16. Portable bank items while the bank window is closed and the bank holds money.
    [](const ItemUse& u) {
        if (!IsPortableBank(u.Id())) return false;
        if (!WndExists(u.proc.wndManager_, "WND_BANK") && u.proc.bankItems.GetMoney() > 0) {
            u.proc.portableBank = true;
            u.Use();
        }
        return true;
    },
    // 17. Type 53.
    [](const ItemUse& u) {
        if (u.Type() != kType53) return false;
        u.Arm(27);
        return true;
    },
    // 18. A buff item that would replace a state asks first.
    [](const ItemUse& u) {
        return u.proc.Character().ConfirmBuffOverride(u.slot, &u.own, u.Id(), u.define ? u.define->target : -1);
    },
    // 19. By the use kind: sent at once, or a cursor armed.
    [](const ItemUse& u) {
        const int mode = TargetCursorMode(u.define ? u.define->target : -1);
        if (mode < 0) u.Use();
        else if (mode > 0) u.Arm(mode);
        return true;
    },
};

}  // namespace

void CStageProc::UseCharItem(int slot) {
    CSprite* sprite = OwnCharacter();
    CCharObject* own = sprite ? sprite->AsCharObject() : nullptr;
    const CItem* item = ownItems.GetAt(slot);
    if (!own || !item) return;
    const ItemUse use{*this, slot, *item, *own, item->define};
    for (Rule rule : kRules)
        if (rule(use)) return;
}

bool CStageProc::UseItemBySerial(uint32_t serialLow, uint32_t serialHigh) {
    const uint64_t serial = uint64_t(serialHigh) << 32 | serialLow;
    const CItem* item = serial ? ownItems.FindBySerial(ItemSlot::kCarryFirst, ItemSlot::kBagLast, serial) : nullptr;
    return item && SendUseItem(*this, item->header.slot, 0);
}

void CStageProc::UnequipToBag(int slot) {
    const CItem* item = ownItems.GetAt(slot);
    const bool equipment = InRanges(slot, {{1, 12}, {242, 250}, {451, 451}, {633, 633}, {674, 682}, {691, 691}});
    if (!item || !equipment) return;
    const int last = IsBagRented() ? bag_rules::kRentedLast : bag_rules::kBaseBagLast;
    for (int s = ItemSlot::kCarryFirst; s <= last; ++s)
        if (!ownItems.GetAt(s)) return SendItemSlotCommand(uint32_t(slot), uint32_t(s));
    if (item->ItemType() != 7)
        for (int s = bag_rules::kExtraFirst; s < bag_rules::kExtraFirst + GetBagCapacity(); ++s)
            if (!ownItems.GetAt(s)) return SendItemSlotCommand(uint32_t(slot), uint32_t(s));
    AddSystemMessage(GetMsgString(kNoBagSlotText), kSystemLineKind);
}

bool CStageProc::IsSuperShoutItem(int itemId, bool second) {
    return second ? In(itemId, {2003, 79739}) : In(itemId, {2002, 79738});
}

bool CStageProc::IsBankBagItem(int itemId, int kind) {
    if (kind == 1) return In(itemId, {1999, 79744});
    if (kind == 30) return In(itemId, {2001, 79743});
    return In(itemId, {2734, 79742});
}

// ---- casting a magic ----

namespace {
// The keyboard device's slot held to cast a targeted magic on the own character.
constexpr int kSelfCastKeySlot = 3;
constexpr int kCursorTargetFilterSet = 18, kCursorTargetFilterClear = 17, kCursorGround = 19, kCursorArea = 20;
}  // namespace

void CStageProc::CastMagic(int magicId, bool fromQuickKey) {
    const MagicDefine* magic = magicId > 0 ? datas::GetMagicData(magicId) : nullptr;
    CSprite* ownSprite = OwnCharacter();
    auto* own = dynamic_cast<CPlayerObject*>(ownSprite);
    if (!magic || !own) return;
    CSprite* current = spriteManager_ ? spriteManager_->GetObject(currentTarget) : nullptr;
    if (current && !current->IsKindOf(class_code::kCharacter) && !current->IsKindOf(class_code::kCharacterClient)) current = nullptr;
    pendingMagicId = magicId;
    castFromQuickKey = fromQuickKey;
    const uint32_t filter = uint32_t(magic->flag);
    switch (magic->target) {
    case 0:
    case 2: own->UseMagic(magicId, 0, 0, 0); break;
    case 1: {
        CSprite* target = KeyIsDown(kSelfCastKeySlot) ? ownSprite : current;
        CCharObject* targetChar = target ? target->AsCharObject() : nullptr;
        if (targetChar && own->CanTarget(filter, targetChar)) own->UseMagic(magicId, target->handle, 0, 0);
        else cursorMode = (filter & 1) ? kCursorTargetFilterSet : kCursorTargetFilterClear;
        break;
    }
    case 4: cursorMode = kCursorArea; break;
    default: {
        CCharObject* targetChar = current ? current->AsCharObject() : nullptr;
        if (fromQuickKey && targetChar && own->CanTarget(filter, targetChar))
            own->UseMagic(magicId, 0, current->x >> 16, current->y >> 16);
        else cursorMode = kCursorGround;
        break;
    }
    }
}

// ---- small operations ----

void CStageProc::SendDeleteTreasureMap(uint32_t id) { SendFixedRequest(kDeleteTreasureMapLayout, {id}); }

uint32_t CStageProc::GetActivePetServerId() { return objects_.OwnPet().id; }

// ---- the auto-play robot's item uses ----

int CStageProc::WorldLink::GetPendingItem() { return proc_.pendingItemSlot; }
bool CStageProc::WorldLink::HasQueuedItemUse() { return proc_.progression().CapsuleWaiting(); }
void CStageProc::WorldLink::ClearItemUseFlag() { proc_.progression().CapsuleEnd(); }
void CStageProc::WorldLink::UseQueuedItem() {
    const uint64_t serial = proc_.progression().CapsuleTakeNext();
    // A capsule moved or spent before its turn is skipped.
    if (serial) proc_.UseItemBySerial(uint32_t(serial), uint32_t(serial >> 32));
}

// ---- small operations of the item path ----

namespace {
constexpr int kFirstPetEquipWnd = 18151, kLastPetEquipWnd = 18189, kPetEquipDropText = 3425;
constexpr int kQuizAnswerControls[] = {24755, 24756, 24757, 24759, 24760};
constexpr int kQuizTimerControl = 24789;

CWndBase* QuizChild(CWndManagerEx* windows, int control) {
    const int quiz = GetLua().GetGlobalNumber("WND_QUESTION");
    return windows && quiz && windows->GetWnd(WndHandle(quiz)) ? windows->FindChild(WndHandle(quiz), control) : nullptr;
}
}  // namespace

void CStageProc::WarnPetEquipDrop(const CWndBase* wnd) {
    if (wnd && wnd->definitionId >= kFirstPetEquipWnd && wnd->definitionId <= kLastPetEquipWnd)
        AddSystemMessage(GetMsgString(kPetEquipDropText), kSystemLineKind);
}

void CStageProc::ClearGuildNameOfPlayers(const char* guildName) { objects_.ClearGuildNameOfPlayers(guildName); }

void CStageProc::DisableQuizAnswers() {
    for (int control : kQuizAnswerControls)
        if (CWndBase* answer = QuizChild(wndManager_, control)) answer->Enable(false);
}

void CStageProc::HideQuizTimer() {
    if (CWndBase* timer = QuizChild(wndManager_, kQuizTimerControl)) timer->Show(false);
}

bool IsItemExpired(const CItem* item) {
    return item && item->define && item->define->delete_time && *item->define->delete_time &&
           item->header.timeLimit > 0 && int64_t(item->header.timeLimit) <= ClockWallSeconds();
}
