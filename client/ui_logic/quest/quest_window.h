// The quest window (WND_QUEST): the tree of the quests the own character has taken (16811) with
// its tracking marks, the three lists of quests offered to it (16813, 16815, 16817), the detail
// panel of the selected quest, and the quest-track window (WND_QUEST_TRACK) beside the screen's
// edge. Rows carry a QuestRowRecord (row kind, quest id, tracked flag; never a quest record).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/ui/game_controls/event_quest_lists.h"
#include "client/ui/lua/lua_bind.h"

struct ListItem;
struct QuestRecord;
struct QuestDefine;
class CStageProc;

namespace quest_window {

constexpr int kTakenList = 16811;
constexpr int kOfferedLists[] = {16813, 16815, 16817};
constexpr int kMaxTracked = CWndQuestTree::kMaxTracked;

// Row predicates: a row whose record is a quest row of that id (compared as 16-bit), and a
// header row showing exactly that text.
bool IsQuestRowOf(const ListItem* row, int questId);
bool IsHeaderRowNamed(const ListItem* row, const char* name);

// A taken quest's state: 3 when its deadline word (the entry's first 32 bits) is 0xFFFFFFFF
// (failed), else 1 while its progress (the entry's step) is below the quest's step count and
// 2 (done) once it has reached it.
int GetQuestState(const QuestRecord& quest);

// The first bytes of the text that hold whole characters of the client's character set and
// number at most `limit`.
size_t WholeCharBytes(const char* text, size_t limit);
// A track title of 31 bytes or more cut to the whole characters within 30 bytes.
std::string CutTrackTitle(const char* title);
// A quest's list title: text 3960 with its level (1 for level 0), then its name.
std::string QuestListTitle(const QuestDefine& quest);

// The quest-window members the stage calls (stage_ui_ops.def) and the rows' bodies.
void InitQuestList();
void UpdateQuestWnd();
void UpdateQuestListEntry(int questId, int keepRow);
bool SetQuestTracked(int questId, bool on);
void UpdateQuestContent();
void UpdateQuestDetail();
void UpdateQuestInfoPanel(int listId);
void AddQuestListEntry(int listId, int questId);
void ClearQuestPage();
void UpdateQuestTrack();
// The quest marks of the quest-giving NPCs in view: every one is queued by name for a refresh
// (the stage refreshes one queued name every few ticks), and one name's NPCs are refreshed.
void QueueQuestNpcMarks();
void UpdateQuestMarksByName(const char* text, const char* name);

// Rows of "game" whose results depend on the selected row (a boolean, the top or nothing).
int EnableQuestTrackRow(lua_State* L);
int IsQuestTrackEnableRow(lua_State* L);
bool IsQuestTrackFull();
// game.deletequest: the selected row of 16811 (in the window of the handle), when it is a quest
// row, asks the server to give the quest up (net command 8 with its id).
void DeleteQuest(LuaNum window);
// game.findnpc (on): 0 forgets the world map's target NPC; otherwise the NPC of the current step
// of the selected taken quest becomes it.
void FindNpc(LuaInt on);
// game.QuestJumpMapGo: the selected row of the current quest page, when its quest id is not 0,
// asks for the quest's teleport (out-id 360).
LuaTop QuestJumpMapGo();

}  // namespace quest_window
