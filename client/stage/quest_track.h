// The quest-track file: the ids of the quests the player tracks, one decimal id and a line break
// each, under "save/data/Quest_<server>_<account>_<character>.data". The names are the client
// code page's; on disk they are UTF-8 and must each be one safe path component, or no file is
// read or written. Writing goes through a temporary file renamed over the old one.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CWndManagerEx;
class CWndTree;

// The file's path for the owner identity, or "" when a name is empty, does not convert or is not
// one safe path component.
std::string QuestTrackFileName(int serverNumber, const char* accountName, const char* charName);
// The ids as the file holds them: decimal numbers ("%d": leading white space, a sign, digits)
// read until a text that is not a number, at most 2048 of them; only quest ids (1 to 2048) enter
// the set. Answers the count of numbers read.
constexpr int kMaxTrackedQuestId = 2048;
int ParseTrackedQuests(std::string_view bytes, std::set<int>* out);
std::string FormatTrackedQuests(const std::vector<int>& ids);
// Empties *out, then reads the file (false when it is missing or unreadable: an empty set).
bool ReadTrackedQuestsFile(const std::string& path, std::set<int>* out);
// Creates "save" and "save/data" and writes the ids through WriteFileAtomic (a new temporary
// file beside the path, renamed over it). False (the old file unchanged) when any step fails.
bool WriteTrackedQuestsFile(const std::string& path, const std::vector<int>& ids);

// The quest window's tree: control 16811 of the window named by the Lua global WND_QUEST.
constexpr int kQuestTreeControl = 16811;
const CWndTree* FindQuestTree(CWndManagerEx* wnd);
bool QuestTreeHasRoots(const CWndTree& tree);
// The ids of the quest rows (not headings) marked as tracked, in tree order: each row, then the
// rows chained behind it.
std::vector<int> TrackedQuestsOfTree(const CWndTree& tree);

// Tests: while set, writing fails as a failed rename would (the old file stays).
void SetQuestTrackRenameFaultForTests(bool fail);
