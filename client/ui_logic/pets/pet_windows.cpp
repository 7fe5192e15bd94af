// The own pet's windows and rows.
#include "client/ui_logic/pets/pet_windows.h"

#include <algorithm>
#include <array>
#include <span>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/pet_tables.h"
#include "client/stage/net/world_requests.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui_logic/commands/command_members.h"
#include "client/ui_logic/pets/looked_up_numbers.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/chars/char_object.h"
#include "client/world/items/item.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/sprite_manager.h"

namespace pets {
namespace {

constexpr int kPetType = 23;
// The own slots searched for dead pets: the carried items (with the rented part 60 to 69), then
// the bag.
constexpr int kCarriedFirst = 20, kCarriedLast = 69, kBagFirst = 70, kBagLast = 169;
// The pet-aspect answers and their head icons, shown for 3000 ms.
constexpr int kFirstAnswerCommand = 4, kLastAnswerCommand = 6;
// Answers 0, 1 and 2 add to this base, giving icons 699, 700 and 701.
constexpr int kFirstAnswerIcon = 699;
constexpr int32_t kAnswerIconMs = 3000;
// The resurrection prices by level band (5 levels a band).
constexpr std::array<int32_t, 20> kResurrectPrices = {10,    20,    30,    90,    150,    400,    930,
                                                      2300,  4500,  6600,  8700,  15000,  25000,  41000,
                                                      60000, 90000, 110000, 150000, 240000, 470000};
constexpr int kLevelsPerBand = 5;
// The resurrection window's list and the choice window with its two buttons.
constexpr int kResurrectList = 2964;
constexpr int kChoiceWnd = 943;
// Compared with the choice window's appdata: 1 resurrects every dead pet, while another value
// takes just the selected row.
constexpr uint32_t kChoiceAll = 1;
// The pet information window's controls.
constexpr int kName = 881, kLevel = 883, kExperienceBar = 884, kHpBar = 885, kMpBar = 886, kPicture = 887;
constexpr int kFirstStat = 904, kFirstSkill = 920, kFirstPercent = 923, kLifeBar = 925, kEnabledControl = 926;
constexpr int kStarIcon = 16002, kFirstStar = 16003, kStarControls = 9;
constexpr int kStarIconBase = 319;
constexpr int kStats = 16;
// These are stat indices 9, 11, 13 and 15 counted from control 904, all of them in the resistance
// part of PetStat.
constexpr int kBonusStats[] = {913, 915, 917, 919};
constexpr int kColourBelow = 21001, kColourAbove = 21002, kColourEqual = 103;
constexpr int32_t kPercentMax = 100;
// The picture of a pet that is an NPC, by the NPC's kind (2 to 6; another kind the first).
constexpr int kNpcKindIcons[] = {11595, 11595, 11596, 11597, 11598, 11599, 11600};
// The suit choices and their texts.
constexpr int kSuitChoices = 4;
constexpr int kFirstSuitText = 3454;

// What the pet window's live records read.
enum class PetValue : int { Zero, Level, Hp, MaxHp, Mp, MaxMp, Life, LifeMax, Percent, Stat, Experience, ExperienceLow, ExperienceHigh };

// Null outside a stage, so the lookups built on it also give null and callers need one check on
// the final result.
CWndManagerEx* Windows() { return CurrentStageProc ? CurrentStageProc->wndManager_ : nullptr; }

CWndBase* WindowOf(const char* global) {
    CWndManagerEx* windows = Windows();
    return windows ? maps::WindowOfGlobal(windows, global) : nullptr;
}

// Accepts a null window, so the result of WindowOf can be passed straight in; a dynamic_cast of
// the null result is null as well.
CWndBase* ControlOf(CWndBase* window, int id) { return window ? maps::ChildOf(Windows(), window, id) : nullptr; }

// Gives null for an empty slot and for an item of another type, so callers may read the pet fields
// of whatever is returned.
const CItem* PetItemAt(const CStageProc& proc, int slot) {
    const CItem* item = proc.ownItems.GetAt(slot);
    return item && item->ItemType() == kPetType ? item : nullptr;
}

// A stat i of the pet (0 to 15) and its base: the six stats, then the ten resistances.
std::pair<int64_t, int64_t> PetStat(const PetMirror& pet, int i) {
    // The index runs on across both tables: the first index past the stat pairs reads resistance
    // 0, the next one resistance 1. Callers must keep i from 0 to 15, as nothing is checked here.
    if (i < PetMirror::kStatPairs) return {pet.stats[size_t(i)][0], pet.stats[size_t(i)][1]};
    const auto& pair = pet.resistances[size_t(i - PetMirror::kStatPairs)];
    return {pair[0], pair[1]};
}

// Runs at each read of a bound control and takes the values from the current stage's pet mirror,
// so a changed mirror shows without rebinding. The tokens carry what as a plain int, which is
// turned back into PetValue here.
bool ReadPetValue(int what, int index, uint64_t* out) {
    if (!CurrentStageProc) return false;
    const PetMirror& p = CurrentStageProc->Objects().OwnPetMirror();
    // Keeps the 32-bit pattern of a negative value: -5 is stored as 4294967291, which a control
    // bound with kWndTextSigned can show as -5 again.
    auto narrow = [out](int64_t v) {
        *out = uint32_t(v);
        return true;
    };
    switch (PetValue(what)) {
        case PetValue::Zero: return narrow(0);
        case PetValue::Level: return narrow(p.level);
        case PetValue::Hp: return narrow(p.hp);
        case PetValue::MaxHp: return narrow(p.maxHp);
        case PetValue::Mp: return narrow(p.mp);
        case PetValue::MaxMp: return narrow(p.maxMp);
        case PetValue::Life: return narrow(p.attribute55);
        case PetValue::LifeMax: return narrow(p.attribute56);
        // Index 0 reads the first percent bar and another index the second. The clamp matches the
        // fixed 0 to 100 range FillPetInfoWnd gives those bars, so 130 reads as 100.
        case PetValue::Percent: return narrow(std::clamp<int32_t>(index == 0 ? p.attribute53 : p.attribute54, 0, kPercentMax));
        // The range test comes first, so a bad index returns false before PetStat touches its
        // arrays.
        case PetValue::Stat: return index >= 0 && index < kStats && narrow(PetStat(p, index).first);
        // The three experience values use all 64 bits, so their tokens must be asked for as wide;
        // a narrow read would keep only the low half.
        case PetValue::Experience: *out = p.experience; return true;
        case PetValue::ExperienceLow: *out = p.experienceLow; return true;
        case PetValue::ExperienceHigh: *out = p.experienceHigh; return true;
    }
    return false;
}

uint32_t PetToken(PetValue what, int index = 0, bool wide = false) {
    return PartyAndPetNumbers().Token(&ReadPetValue, int(what), index, wide);
}

// The lower end is bound to a record that reads 0, so range and position are all live and the bar
// follows a changed maximum by itself.
void BindPetBar(CWndBase* window, int id, PetValue maximum, PetValue position) {
    auto* bar = dynamic_cast<CWndProgress*>(ControlOf(window, id));
    if (!bar) return;
    bar->BindRange(PetToken(PetValue::Zero), PetToken(maximum));
    bar->BindPos(PetToken(position));
}

// The own summoned pet's map object (null without one).
CCharObject* PetObject(CStageProc& proc) {
    const uint32_t id = proc.Objects().OwnPet().id;
    CSpriteManager* sprites = proc.spriteManager_;
    // An id of 0 means no summoned pet and skips the lookup. A handle other than 0 also proves
    // that sprites is not null, which the next line relies on.
    const ObjectHandle handle = id && sprites ? sprites->FindHandleByServerId(id) : 0;
    return handle ? dynamic_cast<CCharObject*>(sprites->GetObject(handle)) : nullptr;
}

void SendResurrect(std::span<const int32_t> slots) {
    if (CurrentStageProc) SendPetResurrect(slots);
}

// The choice window of a button inside it (null when the button is not inside window 943).
CWndBase* ChoiceWndOf(CWndBase* button) {
    // The button's parent has to be the choice window itself. The definition id check keeps the
    // confirm and cancel handlers from acting on some other window.
    CWndManagerEx* windows = Windows();
    CWndBase* choice = button && windows ? windows->GetWnd(button->parentHandle) : nullptr;
    return choice && choice->definitionId == kChoiceWnd ? choice : nullptr;
}

}  // namespace

// ---- the rows ----

void PetCommand(LuaInt command) {
    CStageProc* proc = CurrentStageProc;
    if (!proc) return;
    // Every command is sent, whatever its number; the rest of the function only shows the head
    // icon for commands 4 to 6.
    SendPetCommandRequest(int(command));
    if (command < kFirstAnswerCommand || command > kLastAnswerCommand) return;
    CCharObject* pet = PetObject(*proc);
    if (!pet) return;
    int answer = int(command) - kFirstAnswerCommand;
    uint32_t& question = proc->Events().petQuestion;
    // A question of 0 means none is pending, and a number above INT32_MAX could not be passed as
    // an int id. Without a record the icon follows the command alone, so command 5 shows icon 700.
    const PetaspectDefine* record =
        question && question <= uint32_t(INT32_MAX) ? datas::GetPetaspectData(int(question)) : nullptr;
    if (record) {
        const int32_t values[] = {record->aspect1, record->aspect2, record->aspect3};
        const int32_t value = values[answer];
        // The sign of the aspect picks the icon: above 0 gives 699, exactly 0 gives 700 and below
        // 0 gives 701. Command 6 reads aspect3, so an aspect3 of -2 shows 701.
        answer = value > 0 ? 0 : value < 0 ? 2 : 1;
    }
    pet->ShowHeadIcon(kFirstAnswerIcon + answer, kAnswerIconMs);
    // The question is used up by this answer, so a later command is not judged by the same record.
    question = 0;
}

void SetPetName() {}

int32_t GetPetHp() { return CurrentStageProc ? CurrentStageProc->Objects().OwnPetMirror().hp : 0; }
int32_t GetPetMaxHp() { return CurrentStageProc ? CurrentStageProc->Objects().OwnPetMirror().maxHp : 0; }
double GetPetExp() { return CurrentStageProc ? double(CurrentStageProc->Objects().OwnPetMirror().experience) : 0; }

void CastOnPet() {
    if (CurrentStageProc) CurrentStageProc->CastOnPet();
}

void UpdatePetMagicState() {
    if (CurrentStageProc) GetStageUi().UpdatePetStateIcons();
}

void UpdatePetEquipSuit(LuaInt suit) { SetPetEquipSuit(int(suit)); }

LuaTop ClickPetSuitList(LuaNum list) {
    CWndManagerEx* windows = Windows();
    // A handle that names no list window turns into null here, which FillPetSuitList ignores.
    if (windows) FillPetSuitList(dynamic_cast<CWndList*>(windows->GetWnd(WndHandle(list))));
    return {};
}

// ---- the resurrection ----

int32_t PetResurrectValueByLevel(int32_t level) {
    // Levels 1 to 5 fall in band 0 (price 10), 6 to 10 in band 1 (price 20), and 96 upward stay in
    // band 19 (price 470000). The subtraction is done in 64 bits so the lowest int32 level cannot
    // overflow, and levels below 1 end in band 0.
    const int64_t band = std::clamp<int64_t>((int64_t{level} - 1) / kLevelsPerBand, 0, int64_t(kResurrectPrices.size()) - 1);
    return kResurrectPrices[size_t(band)];
}

std::vector<int32_t> DeadPetSlots(const CStageProc& proc) {
    std::vector<int32_t> slots;
    // The order here is the order of the resurrection list and of the slots sent: 20 to 69 first,
    // then 70 to 169. A pet counts as dead when its item count is 0 or less.
    for (auto [first, last] : {std::pair{kCarriedFirst, kCarriedLast}, {kBagFirst, kBagLast}})
        for (int slot = first; slot <= last; ++slot)
            if (const CItem* pet = PetItemAt(proc, slot); pet && pet->header.count <= 0) slots.push_back(slot);
    return slots;
}

void ResurrectAllPets() {
    if (CurrentStageProc) SendResurrect(DeadPetSlots(*CurrentStageProc));
}

void ResurrectSelectedPet() {
    auto* list = dynamic_cast<CWndList*>(ControlOf(WindowOf("WND_PET_RESURRECT"), kResurrectList));
    // A missing list and a list without a selection both give a negative row, so no row is read
    // and nothing is sent.
    const int row = list ? list->GetSelIndex() : -1;
    const ListItem* item = row >= 0 ? list->GetItem(row) : nullptr;
    if (!item || !CurrentStageProc) return;
    // The row names its pet by slot; a pet that is gone or alive again is not sent.
    const int32_t slot = int32_t(item->appValue);
    const CItem* pet = PetItemAt(*CurrentStageProc, slot);
    if (!pet || pet->header.count > 0) return;
    SendResurrect(std::span(&slot, 1));
}

void UpdatePetResurrectList() {
    auto* list = dynamic_cast<CWndList*>(ControlOf(WindowOf("WND_PET_RESURRECT"), kResurrectList));
    if (!list || !CurrentStageProc) return;
    list->Clear();
    for (int32_t slot : DeadPetSlots(*CurrentStageProc)) {
        // Not null: DeadPetSlots has just found a pet in this slot, and the loop changes no items.
        const CItem* pet = PetItemAt(*CurrentStageProc, slot);
        const int icon = pet->define ? int(pet->define->icon) : 0;
        if (!list->AddItem(kListItemText, pet->pet.name.data(), icon)) break;
        const int row = list->GetItemCount() - 1;
        // ResurrectSelectedPet reads the slot back from here, so the row stays tied to its pet
        // whatever its position in the list.
        list->GetItem(row)->appValue = uint32_t(slot);
        // The level is unsigned and is capped before the cast; otherwise a huge one would turn
        // negative and get the lowest price instead of the highest.
        list->SetSubItem(row, 0, kListItemNumber, PetResurrectValueByLevel(int32_t(std::min<uint32_t>(pet->pet.level, INT32_MAX))), 0);
    }
    // The first row starts selected, so a confirmation finds a pet even when the player has
    // clicked no row.
    if (list->GetItemCount() > 0) list->SetSel(0, true, false);
}

// The source is a control; the window holding it becomes the parent of the choice window and the
// area it is centred on. Returns 0 when either window is lacking.
WndHandle OpenCenteredChildWnd(CWndBase* source, uint8_t value) {
    CWndManagerEx* windows = Windows();
    CWndBase* over = source && windows ? windows->GetWnd(source->parentHandle) : nullptr;
    if (!over) return 0;
    CWndBase* choice = windows->CreateWnd(kChoiceWnd, over->handle, 0, GetStageUi().StageWndNotify());
    if (!choice) return 0;
    // With the parent at left 100 and 400 wide, a choice window 200 wide goes to 100 + (400 - 200)
    // / 2 = 200. The height works the same way.
    choice->MoveTo(over->left + (over->Width() - choice->Width()) / 2, over->top + (over->Height() - choice->Height()) / 2);
    // ConfirmChoice reads this value later to tell which button opened the window.
    choice->appdata = value;
    return choice->handle;
}

// ---- the pet information window ----

void InitPetInfoWnd() {
    if (!CurrentStageProc) return;
    // The script must run first, because FillPetInfoWnd finds the window through its Lua global
    // and does nothing when there is none.
    GetLua().CallFunction("CreatePetInfoWnd");
    FillPetInfoWnd();
}

void UpdatePetWnd() {
    if (WindowOf("WND_PET_INFO")) FillPetInfoWnd();
}

// Level, bars and stat numbers are bound and refresh on their own. The name, skill icons, stars,
// colours and picture are set once per call, so a change to those needs another call.
void FillPetInfoWnd() {
    CStageProc* proc = CurrentStageProc;
    CWndBase* window = proc ? WindowOf("WND_PET_INFO") : nullptr;
    if (!window) return;
    const PetMirror& p = proc->Objects().OwnPetMirror();
    if (auto* name = dynamic_cast<CWndStatic*>(ControlOf(window, kName))) name->SetText(p.name);
    if (auto* level = dynamic_cast<CWndStatic*>(ControlOf(window, kLevel)))
        level->BindNumber(PetToken(PetValue::Level), kWndTextSigned);
    BindPetBar(window, kHpBar, PetValue::MaxHp, PetValue::Hp);
    BindPetBar(window, kMpBar, PetValue::MaxMp, PetValue::Mp);
    BindPetBar(window, kLifeBar, PetValue::LifeMax, PetValue::Life);
    if (auto* bar = dynamic_cast<CWndProgress*>(ControlOf(window, kExperienceBar))) {
        // Experience uses the 64-bit bindings with wide tokens for the range and the position
        // alike; the lower end is the mirror's own low value rather than 0.
        bar->BindRange64(PetToken(PetValue::ExperienceLow, 0, true), PetToken(PetValue::ExperienceHigh, 0, true));
        bar->BindPos64(PetToken(PetValue::Experience, 0, true));
    }
    for (int k = 0; k < 2; ++k)
        if (auto* bar = dynamic_cast<CWndProgress*>(ControlOf(window, kFirstPercent + k))) {
            bar->BindRange(0, 0);
            // The range is a constant here, and only the position is live.
            bar->SetRange(0, kPercentMax);
            bar->BindPos(PetToken(PetValue::Percent, k));
        }
    for (int i = 0; i < kStats; ++i)
        if (auto* stat = dynamic_cast<CWndStatic*>(ControlOf(window, kFirstStat + i)))
            stat->BindNumber(PetToken(PetValue::Stat, i), kWndTextSigned);
    UpdatePetInfoEnable();
    for (size_t k = 0; k < p.values.size(); ++k) {
        const MagicDefine* magic = p.values[k] ? datas::GetMagicData(p.values[k]) : nullptr;
        CWndBase* skill = ControlOf(window, kFirstSkill + int(k));
        if (magic && skill) skill->SetIcon(int(magic->icon), nullptr);
    }
    if (proc->Objects().OwnPet().id) ShowPetStars(window, p.digitValue);
    ColourPetStats(window);
    UpdatePetPicture();
}

void UpdatePetInfoEnable() {
    if (!CurrentStageProc) return;
    const PetMirror& p = CurrentStageProc->Objects().OwnPetMirror();
    // Uses the same two values as the life bar, its position and its maximum; if one of them is 0
    // the control is disabled.
    if (CWndBase* control = ControlOf(WindowOf("WND_PET_INFO"), kEnabledControl))
        control->Enable(p.attribute55 != 0 && p.attribute56 != 0);
}

void ColourPetStats(CWndBase* window) {
    if (!CurrentStageProc || !window) return;
    const PetMirror& p = CurrentStageProc->Objects().OwnPetMirror();
    for (int i = 0; i < kStats; ++i) {
        CWndBase* control = ControlOf(window, kFirstStat + i);
        if (!control) continue;
        const auto [value, base] = PetStat(p, i);
        // A value of 12 over a base of 10 gets colour 21002, 8 gets 21001 and exactly 10 gets 103.
        control->SetFgColor(value < base ? kColourBelow : value > base ? kColourAbove : kColourEqual);
    }
    // Has to follow the loop, since it overrides the colour just given to these four controls,
    // even where the value equals or is below its base.
    if (p.petByte > 0)
        for (int id : kBonusStats)
            if (CWndBase* control = ControlOf(window, id)) control->SetFgColor(kColourAbove);
}

void UpdatePetPicture() {
    CStageProc* proc = CurrentStageProc;
    CWndBase* picture = proc ? ControlOf(WindowOf("WND_PET_INFO"), kPicture) : nullptr;
    // A missing stage or control leaves item null, then record null, so the single check below
    // covers every case and the picture stays as it was.
    const CItem* item = picture ? proc->GetActivePetItem() : nullptr;
    const PetDefine* record = item ? datas::GetPetData(int(item->pet.head[0])) : nullptr;
    if (!record) return;
    const uint16_t npcId = proc->Objects().OwnPetMirror().npcId;
    // An NPC id takes precedence over the pet's own picture. Kind 3 shows icon 11597; kind 7, or
    // an NPC without a record, falls back to 11595.
    if (npcId != 0) {
        const NpcDefine* npc = datas::GetNpcData(npcId);
        const uint32_t kind = npc ? npc->kind : 0;
        picture->SetIcon(kind < std::size(kNpcKindIcons) ? kNpcKindIcons[kind] : kNpcKindIcons[0], nullptr);
    } else {
        picture->SetIcon(int(record->pic), nullptr);
    }
}

void ShowPetStars(CWndBase* window, uint32_t stars) {
    if (CWndBase* icon = ControlOf(window, kStarIcon)) {
        // The number is split into digits: 23 shows icon 319 + 2 = 321 and the first three star
        // controls, while 7 hides the icon and shows seven stars.
        const uint32_t tens = stars / 10;
        // The cap keeps the sum within int for a very large number.
        if (tens != 0) icon->SetIcon(kStarIconBase + int(std::min<uint32_t>(tens, INT32_MAX - kStarIconBase)), nullptr);
        icon->Show(tens != 0);
    }
    // The remainder is at most 9, so the nine controls are enough; those past it are hidden, which
    // clears stars of an earlier, higher number.
    for (int k = 0; k < kStarControls; ++k)
        if (CWndBase* star = ControlOf(window, kFirstStar + k)) star->Show(uint32_t(k) < stars % 10);
}

void UpdatePetInfoIcons() {
    CStageProc* proc = CurrentStageProc;
    CWndBase* window = proc ? WindowOf("WND_PET_INFO") : nullptr;
    if (!window) return;
    // With no summoned pet the count is 0, which hides the icon and all nine stars.
    ShowPetStars(window, proc->Objects().OwnPet().id ? proc->Objects().OwnPetMirror().digitValue : 0);
}

// ---- the suit ----

void FillPetSuitList(CWndList* list) {
    if (!list) return;
    list->Clear();
    for (int k = 0; k < kSuitChoices; ++k) {
        const char* text = GetMsgString(kFirstSuitText + k);
        // A failed append ends the fill, because the next line takes row k to be the one just
        // added. A missing text still gives an empty row, which keeps row and choice number equal.
        if (!list->AppendItem(kListItemText, text ? text : "", 0)) return;
        list->GetItem(k)->appValue = uint32_t(k);
    }
}

void SetPetEquipSuit(int choice) {
    // The range is tested before the cast to a byte; otherwise 256 would be cut to 0 and sent as a
    // valid choice.
    if (CurrentStageProc && choice >= 0 && choice < kSuitChoices) CurrentStageProc->SendPetSuitStyle(uint8_t(choice));
}

void SendPetEquipSuit() {
    // Sends the style held in the progression data again, through the same range check as a new
    // choice.
    if (CurrentStageProc) SetPetEquipSuit(CurrentStageProc->progression().PetSuitStyle());
}

void ConfirmChoice(CWndBase* button) {
    CWndBase* choice = ChoiceWndOf(button);
    if (!choice) return;
    // The selected pet comes from the list of WND_PET_RESURRECT, not from this window, so that
    // window must still be open for the second branch to send anything.
    if (choice->appdata == kChoiceAll)
        ResurrectAllPets();
    else
        ResurrectSelectedPet();
    // Destroyed last, after its appdata has been read. Windows() cannot be null here, since
    // ChoiceWndOf found the window through it.
    Windows()->DestroyWnd(choice->handle);
}

void CancelChoice(CWndBase* button) {
    if (CWndBase* choice = ChoiceWndOf(button)) Windows()->DestroyWnd(choice->handle);
}

}  // namespace pets

// The choice window's buttons, bound through the window-event table.
void OnChoiceOpen0(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) { pets::OpenCenteredChildWnd(wnd, 0); }
// The 1 equals kChoiceAll, so confirming resurrects all dead pets; the 0 of OnChoiceOpen0 leads to
// the selected one.
void OnChoiceOpen1(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) { pets::OpenCenteredChildWnd(wnd, 1); }

void OnChoiceConfirm(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) { pets::ConfirmChoice(wnd); }
void OnChoiceCancel(CStageProc&, CWndBase* wnd, uint32_t, uint32_t) { pets::CancelChoice(wnd); }
