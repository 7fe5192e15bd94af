// The quest-track file: its name from the owner identity, its reader and its writer.
#include "client/stage/quest_track.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "client/ui/game_controls/quest_row.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_tree.h"
#include "engine/config/profile_writer.h"
#include "engine/core/file_api.h"
#include "engine/timing/engine_math.h"
#include "engine/util/client_utils.h"
#include "engine/util/text_convert.h"
#include "engine/util/user_files.h"

namespace {
bool renameFault = false;
// A tracked-quest file is a few lines (the list tracks at most 20 quests); reading stops after
// this many bytes or numbers.
constexpr uint32_t kMaxFileBytes = 64u << 10;
// Numbers that are refused as quest ids count towards this limit too, so it bounds the parse and
// not the size of the set.
constexpr int kMaxTrackNumbers = 2048;

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

std::string QuestTrackFileName(int serverNumber, const char* accountName, const char* charName) {
    std::string account, character;
    if (!UserFileComponent(accountName, &account) || !UserFileComponent(charName, &character)) return "";
    const std::string file = "Quest_" + std::to_string(serverNumber) + "_" + account + "_" + character + ".data";
    std::string path;
    return UserDataPath("save/data", file, &path) ? path : "";
}

// Adds to the set without clearing it. "12 -7 abc 5" puts 12 in the set, counts -7 without storing
// it and stops at "abc": the answer is 2 and the 5 is never reached.
int ParseTrackedQuests(std::string_view bytes, std::set<int>* out) {
    size_t i = 0;
    int count = 0;
    while (count < kMaxTrackNumbers) {
        while (i < bytes.size() && IsSpace(bytes[i])) ++i;
        bool negative = false;
        // One sign at most is taken, and a digit must follow it directly; "+-5" or "- 5" ends the
        // reading.
        if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
        if (i >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[i]))) break;
        // Every digit belongs to the number; its value only matters up to the highest quest id.
        int64_t value = 0;
        while (i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i]))) {
            // The value sticks at 2049 once it passes the highest id: "99999" goes 9, 99, 999,
            // 2049, 2049. However many digits follow, it cannot overflow and stays outside the
            // accepted range.
            value = std::min<int64_t>(value * 10 + (bytes[i++] - '0'), kMaxTrackedQuestId + 1);
        }
        ++count;
        if (!negative && value >= 1 && value <= kMaxTrackedQuestId) out->insert(int(value));
    }
    return count;
}

// An empty list gives an empty text, which reads back as an empty set.
std::string FormatTrackedQuests(const std::vector<int>& ids) {
    std::string text;
    for (int id : ids) text += std::to_string(id) + "\n";
    return text;
}

bool ReadTrackedQuestsFile(const std::string& path, std::set<int>* out) {
    out->clear();
    const int handle = FileOpen(path.c_str(), 0);
    if (handle < 0) return false;
    const uint32_t size = FileGetSize(handle);
    std::string bytes(size < kMaxFileBytes ? size : kMaxFileBytes, '\0');
    const uint32_t got = FileRead(handle, bytes.data(), uint32_t(bytes.size()));
    FileClose(handle);
    // A short read would otherwise leave zero bytes behind the text.
    bytes.resize(got);
    // The count is not looked at: a file that opens but holds no number still answers true, with
    // an empty set.
    ParseTrackedQuests(bytes, out);
    return true;
}

bool WriteTrackedQuestsFile(const std::string& path, const std::vector<int>& ids) {
    // The parent comes first because "save/data" is created inside it. A failure here returns
    // without the trace record below.
    if (!MakeDirectory("save") || !MakeDirectory("save/data")) return false;
    // A temporary file of a new name beside the path, renamed over it when whole.
    if (renameFault || !WriteFileAtomic(path, FormatTrackedQuests(ids))) {
        TraceRecord("StageProc:questTrackWrite", nullptr, int32_t(ids.size()));
        return false;
    }
    return true;
}

const CWndTree* FindQuestTree(CWndManagerEx* wnd) {
    if (!wnd) return nullptr;
    CLua& lua = GetLua();
    // The type is tested before the number is read, so a global that is not set ends here.
    if (!lua.IsGlobalOfType("WND_QUEST", LUA_TNUMBER)) return nullptr;
    const WndHandle handle = lua.GetGlobalNumber("WND_QUEST");
    if (!handle || !wnd->GetWnd(handle)) return nullptr;
    // The cast gives null when the control is absent or is not a tree, so callers have one case to
    // test.
    return dynamic_cast<const CWndTree*>(wnd->FindChild(handle, kQuestTreeControl));
}

bool QuestTreeHasRoots(const CWndTree& tree) {
    for (int row = 0; row < tree.GetItemCount(); ++row) {
        const ListItem* item = tree.GetItem(row);
        if (item && !(item->flags & kListItemChild)) return true;
    }
    return false;
}

std::vector<int> TrackedQuestsOfTree(const CWndTree& tree) {
    std::vector<int> ids;
    for (int row = 0; row < tree.GetItemCount(); ++row) {
        for (const ListItem* item = tree.GetItem(row); item; item = item->next) {
            // The cast is unchecked: whatever fills this tree must store a QuestRowRecord, or
            // null, as the data of each row.
            const auto* record = static_cast<const QuestRowRecord*>(item->data);
            if (record && !record->header && record->tracked) ids.push_back(record->questId);
        }
    }
    return ids;
}

void SetQuestTrackRenameFaultForTests(bool fail) { renameFault = fail; }
