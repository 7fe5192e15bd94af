// The quest window's lists, its detail panel and the quest-track window.
#include "client/ui_logic/quest/quest_window.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "client/data/strings/language.h"
#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/quest_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/game_controls/quest_row.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/chars/char_data.h"
#include "client/world/chars/char_object.h"
#include "client/world/maps/map_marks.h"
#include "client/world/objects/class_codes.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "engine/util/format_checked.h"
#include "gfx/font/text_draw.h"

namespace quest_window {
namespace {

// The name is taken from the tree control so that both sides read the same Lua global. Its value
// is the control id of the list being shown, which is why CurrentPage can be passed straight to
// QuestList.
constexpr const char* kPageGlobal = CWndQuestTree::kPageGlobal;
constexpr int kTitleText = 3960, kNoTrackedQuestText = 697;
constexpr int kSummaryControl = 16819, kNameControl = 16826, kDescriptionControl = 16827, kStepControl = 16828,
              kTargetControl = 16829, kGiverControl = 16830, kRewardControl = 16831;
constexpr int kDeleteButton = 16808, kJumpButton = 16809;
// The repeatable page's line of repeatable quests done.
constexpr int kRepeatCountControl = 16820;
constexpr int kTrackCorner = 672, kTrackLines = 673;
constexpr int kEnglish = 4, kIndonesian = 5;
// Counted in bytes, not characters.
constexpr size_t kTrackTitleCut = 30;
// Allows eight lines, title and wrapped step together, for each quest that may be tracked.
constexpr int kTrackLineCapacity = 8 * kMaxTracked;
constexpr int kGiveUpCommand = 8;

// Null while no stage proc exists. The lookups of the quest window, its lists and its controls
// start here, so they too give null outside a stage.
CWndManagerEx* QuestWindows() { return CurrentStageProc ? GetLuaWindowManager() : nullptr; }

CWndBase* QuestWnd() {
    CWndManagerEx* windows = QuestWindows();
    return windows ? maps::WindowOfGlobal(windows, "WND_QUEST") : nullptr;
}

// Null when the window or the control is missing, or when the control is not a quest tree; callers
// test the result before they touch a row.
CWndQuestTree* QuestList(int listId) {
    CWndBase* wnd = QuestWnd();
    return wnd ? dynamic_cast<CWndQuestTree*>(maps::ChildOf(QuestWindows(), wnd, listId)) : nullptr;
}

CPlayerData* OwnPlayerData() {
    CSprite* own = CurrentStageProc ? CurrentStageProc->OwnCharacter() : nullptr;
    CCharObject* ch = own ? own->AsCharObject() : nullptr;
    return ch ? ch->PlayerData() : nullptr;
}

// Null both without an own character and for a quest that character does not hold, so callers
// cannot tell the two apart.
const QuestRecord* HeldQuest(int questId) {
    CPlayerData* data = OwnPlayerData();
    return data ? data->FindActiveQuest(questId) : nullptr;
}

// A text field of a quest record (null while the record has none) as a text.
const char* Field(const char* text) { return text ? text : ""; }

QuestRowRecord* RecordOf(const ListItem* item) { return item ? static_cast<QuestRowRecord*>(item->data) : nullptr; }

// Clamped because the count bounds indexes into the definition's step arrays; a negative count
// becomes 0 steps.
int QuestSteps(const QuestDefine& quest) { return std::clamp(quest.step_count, 0, kQuestSteps); }
// Byte 6 of the entry is the zero-based current step. Bytes 0 to 3 hold the deadline
// (GetQuestState) and the item counts start at byte 7 (StepText).
int QuestStep(const QuestRecord& quest) { return quest.entry[6]; }

// Rows are owned by the tree once set (CWndQuestTree frees them).
void SetRowRecord(CWndQuestTree& tree, ListItem* item, QuestRowRecord value) {
    // Meant for a row that was just added: a record already hanging on the item would be replaced
    // without being freed.
    if (item) item->data = new QuestRowRecord(value);
    (void)tree;
}

// The quest row of the id: its top-level row and its child index (-1: the row itself).
struct RowPlace {
    int row = -1, child = -1;
    ListItem* item = nullptr;
};
// Child rows met in the walk are skipped because each is reached through its parent with
// GetChildItem. The indexes in the result hold only until rows are added, removed or expanded, so
// look the quest up again after a change.
RowPlace FindQuestRow(const CWndList& tree, int questId) {
    for (int row = 0; row < tree.GetItemCount(); ++row) {
        if (tree.IsChildItem(row)) continue;
        if (IsQuestRowOf(tree.GetItem(row), questId)) return {row, -1, tree.GetItem(row)};
        for (int n = 0; n < tree.GetChildCount(row); ++n)
            if (ListItem* child = tree.GetChildItem(row, n); IsQuestRowOf(child, questId)) return {row, n, child};
    }
    return {};
}

int FindHeaderRow(const CWndList& tree, const char* name) {
    for (int row = 0; row < tree.GetItemCount(); ++row)
        if (!tree.IsChildItem(row) && IsHeaderRowNamed(tree.GetItem(row), name)) return row;
    return -1;
}

// A place without an item is accepted and changes nothing. A quest that stands at top level goes
// together with whatever hangs under it.
void RemoveQuestRow(CWndList& tree, const RowPlace& place) {
    if (!place.item) return;
    if (place.child < 0) tree.DeleteItemTree(place.row);
    else tree.DeleteChildItem(place.row, place.child, true);
}

// A text cut so that it fits a list cell (at most 127 bytes of whole characters).
std::string CellText(const std::string& text) {
    return text.substr(0, WholeCharBytes(text.c_str(), ListItem::kTextSize - 2));
}

// The group a quest is listed under: the stage it is given on (a quest without a record goes
// under a header without a name).
std::string GroupTextOf(const QuestDefine* quest) { return quest ? CellText(Field(quest->area)) : std::string(); }

// Adds the quest under its group (made when missing); false when the tree refused a row.
bool AddQuestRow(CWndQuestTree& tree, int questId, const QuestDefine* quest) {
    const std::string group = GroupTextOf(quest);
    int header = FindHeaderRow(tree, group.c_str());
    if (header < 0) {
        if (!tree.AppendItem(kListItemText, ListValue(group.c_str()), 0)) return false;
        // The new header was appended, so it is the last row.
        header = tree.GetItemCount() - 1;
        // The header keeps the id of the quest that opened the group, but its header flag of 1
        // stops IsQuestRowOf from matching it as that quest.
        SetRowRecord(tree, tree.GetItem(header), {1, 0, uint16_t(questId), 0});
    }
    // A quest without a definition is listed by its number, so id 42 shows as "42".
    const std::string title = CellText(quest ? QuestListTitle(*quest) : std::to_string(questId));
    if (!tree.AddChildItem(header, kListItemText, ListValue(title.c_str()), 0)) return false;
    SetRowRecord(tree, tree.GetChildItem(header, tree.GetChildCount(header) - 1), {0, 0, uint16_t(questId), 0});
    return true;
}

// With rows, none selected and a record on the first: the first group expanded and row 1 (its
// first quest) selected.
bool SelectFirstQuest(CWndList& tree) {
    // An existing selection is never moved. The result tells the caller whether the selection
    // changed and the detail panel needs a refresh.
    if (tree.GetItemCount() == 0 || tree.GetSelIndex() >= 0 || !tree.GetItemData(0)) return false;
    // The group must be opened before the selection, since row 1 is its first quest only while the
    // group is expanded.
    tree.ExpandItem(0, true);
    tree.SetSel(1, true, true);
    return true;
}

CWndBase* PanelControl(int id) {
    CWndBase* wnd = QuestWnd();
    return wnd ? maps::ChildOf(QuestWindows(), wnd, id) : nullptr;
}

void SetPanelText(int id, const std::string& text) {
    // A missing control, or one that is not a text control, is passed over, so the panel can be
    // filled without checks at each call.
    if (auto* control = dynamic_cast<CWndStatic*>(PanelControl(id))) control->SetText(text.c_str());
}

void ScrollToEnd(int id) {
    // The line count depends on the text, so this has to follow the SetPanelText call for the same
    // control.
    if (auto* lines = dynamic_cast<CWndMultiStatic*>(PanelControl(id))) lines->SetScrollPos(lines->LineCount());
}

void EnablePanelButton(int id) {
    // Only enables; ClearQuestPage is the place where the panel's buttons are disabled.
    if (CWndBase* button = PanelControl(id)) button->Enable(true);
}

// The step's text with its numbered slots filled: by the quest book with the own character's held
// item counts, or without it from the entry's counts ("" without a prepared step).
std::string StepText(int questId, const QuestDefine& quest, int step, const QuestRecord* held) {
    // The step is zero-based here, while the quest book and FormatQuestStep count from 1, so step
    // 0 is requested as 1 below.
    if (step < 0 || step >= kQuestSteps || !quest.step[step]) return "";
    std::string filled;
    UiProgressionServices* services = GetUiService<UiProgressionServices>();
    if (services && services->QuestStepText(questId, step + 1, &filled)) return filled;
    int32_t values[kQuestStepParams] = {};
    int count = 0;
    // An offered quest has no held record, so its count stays 0 and the formatter gets no item
    // numbers.
    if (held)
        for (; count < kQuestStepParams; ++count) values[count] = held->entry[size_t(7 + count)];
    char text[1024] = {};
    if (!datas::FormatQuestStep(&quest, step + 1, values, count, text, sizeof text)) return "";
    return text;
}

// The target of a step: its NPC's name, with its map position when the NPC location map has it.
std::string TargetText(const char* name) {
    int x = 0, y = 0;
    UiProgressionServices* services = GetUiService<UiProgressionServices>();
    // Without a name the result is empty; with a name but no known position it is the name alone.
    if (!name || !*name || !services || !services->NpcLocation(name, &x, &y)) return name ? name : "";
    char text[128] = {};
    // A name "Smith" found at 120, 45 becomes "Smith(120,45)".
    FormatChecked(text, sizeof text, "%s(%d,%d)", name, x, y);
    return text;
}

// In these two languages the detail panel puts a line break before the first step, and the track
// window wraps the step's text instead of adding it as a measured line.
bool StepLinesSeparated() {
    const int language = GetLanguageIndex();
    return language == kEnglish || language == kIndonesian;
}

// The quest's page list by the page global; 0 for none.
int CurrentPage() { return GetLua().GetGlobalInt(kPageGlobal); }

// With nothing selected the item is null and RecordOf passes that on, so callers need to check
// only the record. A header row has a record too, so the header flag must be tested before the
// quest id is used.
const QuestRowRecord* SelectedRecord(const CWndList& tree) { return RecordOf(tree.GetItem(tree.GetSelIndex())); }

}  // namespace

bool IsQuestRowOf(const ListItem* row, int questId) {
    const QuestRowRecord* record = RecordOf(row);
    // The record stores the id in 16 bits, so the argument is narrowed the same way before the
    // comparison. Header rows never match, although they carry a quest id as well.
    return record && record->header == 0 && record->questId == uint16_t(questId);
}

bool IsHeaderRowNamed(const ListItem* row, const char* name) {
    const QuestRowRecord* record = RecordOf(row);
    // An empty name matches the nameless header, which is how further quests without a definition
    // land in the same group.
    return record && record->header == 1 && name && std::strcmp(row->text, name) == 0;
}

int GetQuestState(const QuestRecord& quest) {
    // The four bytes are joined with the lowest first: 0x10, 0x27, 0, 0 gives 10000.
    const uint32_t deadline =
        uint32_t(quest.entry[0]) | uint32_t(quest.entry[1]) << 8 | uint32_t(quest.entry[2]) << 16 | uint32_t(quest.entry[3]) << 24;
    // Tested before the steps, so a deadline with all bits set gives 3 however far the quest has
    // come.
    if (deadline == 0xFFFFFFFFu) return 3;
    // A quest without a definition counts as having no steps and therefore ends up in state 2.
    const int steps = quest.define ? QuestSteps(*quest.define) : 0;
    // With three steps, a current step of 2 gives state 1 and a step of 3 gives state 2. The lists
    // and the track window drop quests in state 2.
    return QuestStep(quest) < steps ? 1 : 2;
}

size_t WholeCharBytes(const char* text, size_t limit) {
    if (!text) return 0;
    // The character set function takes an int, so the limit is capped first; a larger size would
    // not survive the conversion.
    return size_t(CharSetFitBytes(text, int(std::min<size_t>(limit, 0x7FFFFFFF))));
}

std::string CutTrackTitle(const char* title) {
    if (!title) return "";
    const size_t length = std::strlen(title);
    if (length <= kTrackTitleCut) return title;
    // If a two-byte character covers bytes 30 and 31, the cut falls before it and leaves 29 bytes.
    return std::string(title, WholeCharBytes(title, kTrackTitleCut));
}

std::string QuestListTitle(const QuestDefine& quest) {
    // The level part is at most 30 bytes of whole characters, as the quest book's level name.
    char level[31] = {};
    // A lower level of zero or less is shown as level 1.
    FormatMsgString(level, sizeof level, kTitleText, quest.lower_level > 0 ? int(quest.lower_level) : 1);
    return level + std::string(Field(quest.name));
}

// ---- tracking ----

bool SetQuestTracked(int questId, bool on) {
    CWndQuestTree* tree = QuestList(kTakenList);
    if (!tree) return false;
    const RowPlace place = FindQuestRow(*tree, questId);
    // True only when the switch really changed something. Unlike EnableQuestTrackRow, this makes
    // no call to UpdateQuestTrack, so the caller has to see to the track window.
    return tree->SetRowTracked(RecordOf(place.item), on) == CWndQuestTree::TrackSwitch::Changed;
}

int EnableQuestTrackRow(lua_State* L) {
    // Scripts may pass a boolean or a number; any number but 0 switches tracking on.
    const bool on = lua_isboolean(L, 1) ? lua_toboolean(L, 1) != 0 : LuaArg<LuaInt>::Read(L, 1).value != 0;
    CWndQuestTree* tree = QuestList(kTakenList);
    QuestRowRecord* record = tree ? RecordOf(tree->GetItem(tree->GetSelIndex())) : nullptr;
    if (!record) {
        LuaPushTop(L);
        return 1;
    }
    // The number of Lua results depends on the selection: a quest row pushes one boolean, a header
    // row pushes nothing. The track window is rebuilt in both cases.
    int pushed = 0;
    if (record->header == 0) {
        // Every outcome except a refusal counts as success for the script.
        lua_pushboolean(L, tree->SetRowTracked(record, on) != CWndQuestTree::TrackSwitch::Refused);
        pushed = 1;
    }
    UpdateQuestTrack();
    return pushed;
}

int IsQuestTrackEnableRow(lua_State* L) {
    CWndQuestTree* tree = QuestList(kTakenList);
    const QuestRowRecord* record = tree ? SelectedRecord(*tree) : nullptr;
    if (!record) {
        lua_pushboolean(L, 0);
        return 1;
    }
    // A selected header gives the script no result at all, whereas no selection gives false.
    if (record->header != 0) return 0;
    lua_pushboolean(L, record->tracked != 0);
    return 1;
}

bool IsQuestTrackFull() {
    CWndQuestTree* tree = QuestList(kTakenList);
    // Without the taken list the answer is false, as if there were still room.
    return tree && tree->IsTrackFull();
}

// ---- the lists ----

void InitQuestList() {
    CSprite* own = CurrentStageProc ? CurrentStageProc->OwnCharacter() : nullptr;
    CPlayerData* data = OwnPlayerData();
    CWndQuestTree* tree = QuestList(kTakenList);
    // Everything below needs the character, its data and the list together, so a call made too
    // early changes nothing and leaves the remembered tracked quests in place.
    if (!own || !data || !tree) return;
    tree->SetMustOneCheck(true);
    bool switched = false;
    std::set<int>& trackSet = CurrentStageProc->trackedQuests;
    for (const QuestRecord* quest : data->Quests()) {
        const int id = quest->QuestId();
        // The row has to exist before it can be marked as tracked. Passing 1 keeps a row that is
        // already there, along with its tracked flag.
        UpdateQuestListEntry(id, 1);
        // The erase is both test and removal: each remembered id is used up once, so a later call
        // does not switch tracking on again for a quest the player has since untracked.
        if (trackSet.erase(id) == 0) continue;
        if (tree->SetRowTracked(RecordOf(FindQuestRow(*tree, id).item), true) == CWndQuestTree::TrackSwitch::Changed)
            switched = true;
    }
    // The Lua function is called once after the loop, and only if at least one quest was switched
    // to tracked.
    if (switched) GetLua().CallWithBool("ShowHideQuestTrackList", true);
    if (SelectFirstQuest(*tree)) UpdateQuestDetail();
    // The top bit of the side value is masked off before it is passed on. The refresh comes before
    // UpdateQuestWnd, which asks the services for the offered quests.
    if (const CCharObject* ch = own->AsCharObject())
        CurrentStageProc->progression().RefreshAvailableQuests(ch->level, ch->side & 0x7FFFFFFFu);
    UpdateQuestWnd();
}

void UpdateQuestWnd() {
    if (!QuestWnd()) return;
    UiProgressionServices* services = GetUiService<UiProgressionServices>();
    for (int book = 0; book < 3; ++book) {
        CWndQuestTree* list = QuestList(kOfferedLists[book]);
        if (!list) continue;
        std::vector<int> offered;
        if (services) services->OfferedQuests(book, &offered);
        // Cleared before the test for an empty offer, so a book that no longer offers anything
        // does not keep its old rows. Clearing also drops the selection, which is why the first
        // quest is selected again after the refill.
        list->Clear();
        if (offered.empty()) continue;
        list->SetMustOneCheck(true);
        for (int id : offered) {
            // An id that the service reports twice gets one row.
            if (FindQuestRow(*list, id).item) continue;
            AddQuestRow(*list, id, datas::GetQuestData(id));
        }
        SelectFirstQuest(*list);
    }
    std::string repeats;
    if (services && services->QuestRepeatCountText(&repeats)) SetPanelText(kRepeatCountControl, repeats);
    // Comes after the lists are rebuilt, because the panel shows the selected row of the current
    // page.
    UpdateQuestContent();
}

void UpdateQuestListEntry(int questId, int keepRow) {
    CWndQuestTree* tree = QuestList(kTakenList);
    if (!tree) return;
    const QuestRecord* quest = HeldQuest(questId);
    const RowPlace place = FindQuestRow(*tree, questId);
    // A quest that is no longer held, or whose steps are all done, must not stay in the taken
    // list; if it has no row either, nothing is left to refresh.
    if (!quest || GetQuestState(*quest) == 2) {
        if (!place.item) return;
        RemoveQuestRow(*tree, place);
        // The removed row may have been the selected one, so the panel is filled again from
        // whatever is selected now.
        UpdateQuestDetail();
        return;
    }
    // keepRow matters only here, for a quest still in progress that already has a row; a quest
    // without one is added whatever its value.
    if (place.item) {
        if (!keepRow) RemoveQuestRow(*tree, place);
    } else {
        AddQuestRow(*tree, questId, quest->define);
    }
    SelectFirstQuest(*tree);
    UpdateQuestDetail();
}

void AddQuestListEntry(int listId, int questId) {
    CWndQuestTree* list = QuestList(listId);
    if (!list) return;
    // A repeated call adds no second row, but the panel is refreshed either way.
    if (!FindQuestRow(*list, questId).item) {
        AddQuestRow(*list, questId, datas::GetQuestData(questId));
        SelectFirstQuest(*list);
    }
    UpdateQuestInfoPanel(listId);
}

// ---- the detail panel ----

void ClearQuestPage() {
    CWndBase* wnd = QuestWnd();
    if (!wnd) return;
    CWndManagerEx* windows = QuestWindows();
    std::vector<int> emptied;
    // On the second offered list's page the summary line is left standing; UpdateQuestInfoPanel
    // writes it for that list only.
    if (CurrentPage() != kOfferedLists[1]) emptied.push_back(kSummaryControl);
    // Relies on the control ids from the name to the reward being consecutive, 16826 to 16831.
    for (int id = kNameControl; id <= kRewardControl; ++id) emptied.push_back(id);
    for (int id : emptied) {
        CWndBase* control = maps::ChildOf(windows, wnd, id);
        // The first missing control ends the whole routine, so the texts after it and both buttons
        // keep their state.
        if (!control) return;
        if (auto* text = dynamic_cast<CWndStatic*>(control)) text->SetText("");
    }
    for (int id : {kDeleteButton, kJumpButton}) {
        CWndBase* button = maps::ChildOf(windows, wnd, id);
        if (!button) return;
        button->Enable(false);
    }
}

void UpdateQuestDetail() {
    CWndQuestTree* tree = QuestList(kTakenList);
    if (!tree) return;
    const QuestRowRecord* record = SelectedRecord(*tree);
    // A group header has no details of its own, so selecting one empties the panel just as no
    // selection does.
    if (!record || record->header != 0) {
        ClearQuestPage();
        return;
    }
    const QuestRecord* quest = HeldQuest(record->questId);
    // Here the panel keeps its previous contents, since there is no definition to fill it from.
    if (!quest || !quest->define) return;
    const QuestDefine& define = *quest->define;
    const int steps = QuestSteps(define);
    const int step = QuestStep(*quest);
    // Guards the step arrays: once every step is done, the current step equals the count and must
    // not be used as an index.
    const bool hasStep = step < steps;
    SetPanelText(kNameControl, Field(define.name));
    SetPanelText(kDescriptionControl, Field(define.foreword));
    SetPanelText(kStepControl, hasStep ? StepText(record->questId, define, step, quest) : "");
    SetPanelText(kTargetControl, hasStep ? TargetText(define.begin_texts[step]) : "");
    SetPanelText(kGiverControl, Field(define.begin));
    std::string reward = Field(define.afterword);
    if (StepLinesSeparated()) reward += "\n";
    // Lists the steps up to and including the current one. At step 1 of 3 the texts 0 and 1 are
    // added; at step 3 of 3 the second condition stops the loop after text 2.
    for (int k = 0; k <= step && k < steps; ++k) reward += StepText(record->questId, define, k, quest) + "\n";
    SetPanelText(kRewardControl, reward);
    // Scrolled to the end so that the current step, added last, is in view.
    ScrollToEnd(kRewardControl);
    EnablePanelButton(kDeleteButton);
    EnablePanelButton(kJumpButton);
}

void UpdateQuestInfoPanel(int listId) {
    CWndQuestTree* list = QuestList(listId);
    if (!list) return;
    const QuestRowRecord* record = SelectedRecord(*list);
    // Offered quests are not held yet, so the definition comes from the quest table and not from
    // the player's records as in UpdateQuestDetail.
    const QuestDefine* quest = record && record->header == 0 ? datas::GetQuestData(record->questId) : nullptr;
    if (!quest) {
        ClearQuestPage();
        return;
    }
    if (listId == kOfferedLists[1]) SetPanelText(kSummaryControl, QuestListTitle(*quest));
    SetPanelText(kNameControl, Field(quest->name));
    SetPanelText(kDescriptionControl, Field(quest->foreword));
    // An offered quest is shown at its first step, and the null record means no item counts are
    // passed.
    SetPanelText(kStepControl, StepText(record->questId, *quest, 0, nullptr));
    SetPanelText(kTargetControl, TargetText(quest->begin_texts[0]));
    SetPanelText(kGiverControl, Field(quest->begin));
    SetPanelText(kRewardControl, Field(quest->afterword));
    ScrollToEnd(kRewardControl);
    // Only the jump button is enabled, as a quest that has not been taken cannot be given up.
    EnablePanelButton(kJumpButton);
}

void UpdateQuestContent() {
    // The page global picks the source: held quests for the taken list, table data for the first
    // two offered lists, an empty panel for the third. Any other value leaves the panel untouched.
    switch (CurrentPage()) {
        case kTakenList: UpdateQuestDetail(); break;
        case kOfferedLists[0]:
        case kOfferedLists[1]: UpdateQuestInfoPanel(CurrentPage()); break;
        case kOfferedLists[2]: ClearQuestPage(); break;
        default: break;
    }
}

// ---- the quest-track window ----

void UpdateQuestTrack() {
    CWndManagerEx* windows = QuestWindows();
    CWndBase* wnd = windows ? maps::WindowOfGlobal(windows, "WND_QUEST_TRACK") : nullptr;
    auto* lines = wnd ? dynamic_cast<CWndMultiStatic*>(maps::ChildOf(windows, wnd, kTrackLines)) : nullptr;
    if (!lines) return;
    lines->SetText("");
    // Room for every tracked quest's title and wrapped step.
    lines->SetMaxLines(std::max(lines->GetMaxLines(), kTrackLineCapacity));
    int widest = 0;
    // Adds a line and lets it widen the window. The extra is padding that counts for the width but
    // is not part of the text.
    auto addMeasured = [&](const std::string& line, int extra) {
        lines->AddText(line.c_str(), 0);
        widest = std::max(widest, GetRichTextWidth(line.c_str(), false) + extra);
    };
    int shown = 0;
    if (const CWndQuestTree* tree = QuestList(kTakenList)) {
        for (int row = 0; row < tree->GetItemCount() && shown < kMaxTracked; ++row) {
            if (tree->IsChildItem(row)) continue;
            // The top-level row is examined along with its children, so a quest standing outside a
            // group is found too.
            std::vector<const ListItem*> rows{tree->GetItem(row)};
            for (int n = 0; n < tree->GetChildCount(row); ++n) rows.push_back(tree->GetChildItem(row, n));
            for (const ListItem* item : rows) {
                const QuestRowRecord* record = RecordOf(item);
                // The limit is tested again here because a single group may hold more tracked
                // quests than there is room for.
                if (shown >= kMaxTracked || !record || record->header != 0 || !record->tracked) continue;
                const QuestRecord* quest = HeldQuest(record->questId);
                if (!quest || !quest->define || GetQuestState(*quest) == 2) continue;
                // Counted only after all checks, so a finished quest or one without a definition
                // does not use up a place.
                ++shown;
                char title[128] = {};
                FormatChecked(title, sizeof title, "/c$2%s/c*", CutTrackTitle(QuestListTitle(*quest->define).c_str()).c_str());
                addMeasured(title, 0);
                const std::string step = StepText(record->questId, *quest->define, QuestStep(*quest), quest);
                // Wrapped text is not measured, so in these languages the titles alone set the
                // width.
                if (StepLinesSeparated()) lines->AddTextWidth(step.c_str(), lines->wordsPerLine, 0);
                else addMeasured(step, 0);
            }
        }
    }
    if (shown == 0) {
        const char* none = GetMsgString(kNoTrackedQuestText);
        addMeasured(none ? none : "", 10);
    }
    CWndBase* corner = maps::ChildOf(windows, wnd, kTrackCorner);
    const int screenWidth = WndScreenSize(true), screenHeight = WndScreenSize(false);
    // Has to be read before the resize, while the window still has its old width. It makes a
    // window docked at the right edge stay there: with a screen 1024 wide, a window at 824 that
    // shrinks from 200 to 150 moves to 874.
    const bool touchedRight = wnd->left + wnd->Width() >= screenWidth;
    const int width = (corner ? corner->Width() : 0) + widest;
    // Five lines of height 14 give 80. A line height of zero or less counts as 1, so the window
    // never collapses to the margin alone while it has lines.
    const int height = lines->LineCount() * std::max(1, int(lines->lineHeight)) + 10;
    wnd->Resize(width, height);
    lines->Resize(width, height);
    int x = wnd->left, y = wnd->top;
    if (x + width > screenWidth || touchedRight) x = screenWidth - width;
    if (y + height > screenHeight) y = screenHeight - height;
    // The clamp to 0 comes last, so a window larger than the screen keeps its top left corner
    // visible.
    wnd->MoveTo(std::max(0, x), std::max(0, y));
    if (corner) {
        // Placed from the window's final position and width, so it must follow both the resize and
        // the move.
        corner->MoveTo(wnd->left + wnd->Width() - corner->Width() - 1, wnd->top + 1);
        corner->Show(true);
    }
}

// ---- requests ----

void DeleteQuest(LuaNum window) {
    CWndManagerEx* windows = QuestWindows();
    CWndBase* wnd = windows ? windows->GetWnd(window) : nullptr;
    // The list is looked up under the window whose handle the script passed, not under the
    // WND_QUEST global that the other functions use.
    auto* tree = wnd ? dynamic_cast<CWndQuestTree*>(maps::ChildOf(windows, wnd, kTakenList)) : nullptr;
    const QuestRowRecord* record = tree ? SelectedRecord(*tree) : nullptr;
    // Only the request is sent; the row stays in the list until UpdateQuestListEntry runs for a
    // quest that is no longer held.
    if (record && record->header == 0) SendNetCommand(kGiveUpCommand, record->questId);
}

void FindNpc(LuaInt on) {
    if (!CurrentStageProc) return;
    if (on == 0) {
        CurrentStageProc->trackedNpcName.clear();
        return;
    }
    CWndQuestTree* tree = QuestList(kTakenList);
    const QuestRowRecord* record = tree ? SelectedRecord(*tree) : nullptr;
    const QuestRecord* quest = record && record->header == 0 ? HeldQuest(record->questId) : nullptr;
    // When the selection names no step to go to, the function leaves here and the name tracked
    // before stays in force.
    if (!quest || !quest->define || QuestStep(*quest) >= QuestSteps(*quest->define)) return;
    CurrentStageProc->trackedNpcName = Field(quest->define->begin_texts[QuestStep(*quest)]);
}

LuaTop QuestJumpMapGo() {
    // Works on whichever list the page global names, so a jump is possible for offered quests as
    // well as for taken ones.
    CWndQuestTree* list = QuestList(CurrentPage());
    const QuestRowRecord* record = list ? SelectedRecord(*list) : nullptr;
    // Headers carry a quest id too, so the flag is checked to keep a selected group from sending a
    // jump.
    if (record && record->header == 0 && record->questId != 0) SendFixedRequest(kQuestJumpLayout, {record->questId});
    return {};
}

// ---- the quest marks of the NPCs in view ----

namespace {

constexpr uint8_t kDeadPose = 7;

// The quest-giving NPCs in view, by handle (a mark's refresh may add or delete the mark's own
// object, so the objects are first listed and then looked up again one by one).
std::vector<ObjectHandle> QuestGiverHandles(CSpriteManager& sprites, const char* name) {
    std::vector<ObjectHandle> handles;
    for (CRoomCell* c = sprites.updateList.head; c; c = c->updateLinks.next) {
        // Cells of the update list are taken to be sprites without a check; only the step to a
        // character is tested, and other objects drop out there.
        auto* o = static_cast<CSprite*>(c);
        const auto* ch = dynamic_cast<const CCharObject*>(o);
        if (!ch || o->handle == sprites.mainPlayer || !o->IsKindOf(class_code::kNpc)) continue;
        if ((ch->stateWord1 & CCharObject::kState1Bit0) == 0 || ch->specialPose == kDeadPose) continue;
        // A null name accepts every quest giver; otherwise the name must match exactly.
        if (name && std::strcmp(ch->name, name) != 0) continue;
        handles.push_back(o->handle);
    }
    return handles;
}

}  // namespace

void QueueQuestNpcMarks() {
    CStageProc* proc = CurrentStageProc;
    if (!proc || !proc->spriteManager_) return;
    // Marks are only requested here, by name, whereas UpdateQuestMarksByName refreshes them at
    // once. The handle is resolved again for each NPC, and one that has gone in the meantime is
    // skipped.
    for (ObjectHandle handle : QuestGiverHandles(*proc->spriteManager_, nullptr))
        if (const auto* ch = dynamic_cast<const CCharObject*>(proc->spriteManager_->GetObject(handle)))
            CStageProc::AddQuestMarkRequest("", ch->name);
}

void UpdateQuestMarksByName(const char*, const char* name) {
    CStageProc* proc = CurrentStageProc;
    // A null name must stop here, because QuestGiverHandles would read it as every quest giver in
    // view.
    if (!proc || !proc->spriteManager_ || !name) return;
    for (ObjectHandle handle : QuestGiverHandles(*proc->spriteManager_, name))
        if (auto* ch = dynamic_cast<CCharObject*>(proc->spriteManager_->GetObject(handle))) ch->UpdateQuestMark();
}

}  // namespace quest_window
