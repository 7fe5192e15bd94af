// The chat input parser: a typed line addressed by its first character (a whisper, a channel, a
// shout) or a slash command; the caller sends any other line by the chat window's speech mode.
#include "client/stage/chat_input.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

#include "client/app/net/device_fingerprint.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/stage/net/chat_requests.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/world/chars/char_object.h"
#include "client/world/route/route_map.h"
#include "engine/core/clock.h"
#include "engine/core/keys.h"
#include "engine/script/script.h"
#include "engine/util/client_utils.h"

namespace {

// The top bit of the own character's stateWord1. Commands marked true in the table run only while
// it is set.
constexpr uint32_t kStateBit31 = 0x80000000u;
// The command type SetQuickMagic stores with a quick slot, next to the magic's number.
constexpr int kMagicCommand = 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Stops at the terminator as well, because that is not a blank, so the result may point to an
// empty string but never past the end.
const char* SkipBlanks(const char* p) {
    while (IsBlank(*p)) ++p;
    return p;
}

void SystemLine(const char* text) { UiWindowLogic().AddSystemMessage(text, kSystemLineKind); }

void Shout(int kind, const char* argument) { SendShout(kind, argument); }

// Prints nothing when the lookup fails or yields an empty address.
void ShowIp(CStageProc&, const char*) {
    std::string address;
    if (GetLocalIPv4(address) && !address.empty()) SystemLine(address.c_str());
}

// Only stores the id; nothing is cast here. Without a number the stored id becomes 0.
void SetTargetingMagic(CStageProc& proc, const char* argument) { proc.pendingMagicId = ReadChatNumber(argument); }

void SetTargetingMagicByEffect(CStageProc& proc, const char* argument) {
    proc.pendingMagicId = datas::FindMagicByEffect(ReadChatNumber(argument));
}

// Takes a slot index and a magic number: for "3 1201" the split stops at the blank, the index
// reads as 3, and the second read skips the blank and gives 1201. The page comes from the Lua
// side.
void SetQuickMagic(CStageProc& proc, const char* argument) {
    const char* split = argument;
    while (*split && !IsBlank(*split)) ++split;
    // A number with no blank after it is ignored, so the slot is not overwritten by an incomplete
    // command.
    if (split == argument || !*split) return;
    const int index = ReadChatNumber(argument);
    const int32_t value = ReadChatNumber(split);
    proc.SetQuickCommand(GetLua().GetGlobalInt("QUICK_COMMAND_PAGE"), index, kMagicCommand, uint32_t(value), true);
}

void ShowWnd(CStageProc&, const char* argument) {
    if (*argument) GetStageUi().CreateWndWithHandler(ReadChatNumber(argument));
}

void RunRouteToMap(CStageProc& proc, const char*) {
    const CSprite* own = proc.OwnCharacter();
    // The script receives the handle's number in a pointer-sized argument, not the address of the
    // sprite.
    if (own) ScriptStart(reinterpret_cast<void*>(static_cast<uintptr_t>(own->handle)), "runRouteToMap");
}

void ReloadRouteMap(CStageProc& proc, const char* argument) {
    if (proc.routeMap) proc.routeMap->Load(argument);
    SystemLine("Corvan Walk Reload route map path.");
}

// The house password of the registration command: keys.ini's, never written to any log.
void RegisterHousePassword(CStageProc& proc, const char*) {
    proc.SendHousePassword(KeysGetString("HouseRegisterPassword", "97086").c_str());
}

// The own items the quests ask for, listed as system lines between two dashed lines: the carried
// items, the second bag, the quest slots and slot 241, each present item as its index, id, name
// and count (the name is an argument of the checked formatter, never a format).
void DumpQuestItems(CStageProc& proc, const char*) {
    static constexpr const char* kDashes = "------------------------";
    struct Range {
        int first, last;
    };
    // Both ends are included: 60, 60, 10 and 1 indexes. Index 230 lies between two ranges and is
    // not listed.
    static constexpr Range kRanges[] = {{170, 229}, {572, 631}, {231, 240}, {241, 241}};
    SystemLine(kDashes);
    for (const Range& range : kRanges)
        for (int index = range.first; index <= range.last; ++index) {
            const CItem* item = proc.ownItems.GetAt(index);
            if (!item) continue;
            // An item without a record, or with a record that has no name, is still listed, with
            // an empty name.
            const ItemDefine* record = datas::GetItemData(item->header.itemId);
            char line[256] = {};
            // Going through uint32_t first keeps a negative value from widening to 64 bits where
            // long is that wide; the second cast matches %lu.
            FormatChecked(line, sizeof line, "[%d](%lu:%s) (%lu)", index, (unsigned long)uint32_t(item->header.itemId),
                          record && record->name ? record->name : "", (unsigned long)uint32_t(item->header.count));
            SystemLine(line);
        }
    SystemLine(kDashes);
}

// Each row is a name, whether state bit 31 is needed, and the action. A null action still counts
// as a known command: the line is consumed and nothing is sent to the chat.
constexpr SlashCommand kSlashCommands[] = {
    {"bcast", false, [](CStageProc&, const char* a) { Shout(0, a); }},
    {"gcast", false, [](CStageProc&, const char* a) { Shout(1, a); }},
    {"mcast", false, [](CStageProc&, const char* a) { Shout(12, a); }},
    {"showip", false, ShowIp},
    {"batch", false, nullptr},
    {"buff", false, nullptr},
    {"showinfo", false, nullptr},
    {"magic", false, SetTargetingMagic},
    {"effect", false, SetTargetingMagicByEffect},
    {"freewin", false, [](CStageProc& p, const char* a) { p.RunConsoleFreeWin(a); }},
    {"setquickmagic", false, SetQuickMagic},
    {"lockquickkey", false, nullptr},
    {"draw", false, nullptr},
    {"showquestitem", true, DumpQuestItems},
    {"robot", false, [](CStageProc&, const char*) {}},
    {"jack1", true, [](CStageProc& p, const char*) { p.SendFurnishHouse(); }},
    {"jackleave", true, [](CStageProc& p, const char*) { p.SendLeaveHouse(); }},
    {"jackreg", true, RegisterHousePassword},
    {"jackauto", true, [](CStageProc&, const char*) { GetLua().CallFunction("CreateRobotWindow"); }},
    {"showwnd", true, ShowWnd},
    {"gvgwnd", true, [](CStageProc&, const char*) { GetLua().CallFunction("OnOpenGvGUI"); }},
    {"fjj1", true, nullptr},
    {"fjj3", true, RunRouteToMap},
    {"cvwreloadpath", false, ReloadRouteMap},
};

}  // namespace

// Reads a leading decimal number and ignores what follows: "  -42abc" gives -42. Null, an empty
// string and text without leading digits give 0, so callers cannot tell these from a typed 0.
int32_t ReadChatNumber(const char* text) {
    if (!text) return 0;
    const char* p = SkipBlanks(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Past 32 bits the value stays at the range's end (and the 64-bit sum cannot overflow).
        value = std::min<int64_t>(value * 10 + (*p - '0'), int64_t(std::numeric_limits<int32_t>::max()) + 1);
    }
    // The sum is capped at 2147483648, one above the largest int32_t, so that its negation is
    // exactly the smallest one. The clamp brings the positive case down to 2147483647.
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::span<const SlashCommand> SlashCommands() { return kSlashCommands; }

// Returns true when the line is used up, even by a command that did nothing. On false OnChatSend
// passes the same line to SendBySpeechMode.
bool CStageProc::ParseChatInput(const char* line) {
    const auto* own = dynamic_cast<const CCharObject*>(OwnCharacter());
    if (!own || !line) return false;
    // Only spaces are skipped here, so a line that starts with a tab matches no prefix and is sent
    // by the speech mode.
    const char* p = line;
    while (*p == ' ') ++p;
    switch (*p) {
        case '"': {
            const char* end = p + 1;
            while (*end && !IsBlank(*end)) ++end;
            // The line needs a blank and at least one character after the name. For "\"Anna hello"
            // the name is Anna and the text is hello; "\"Anna" alone returns false and is sent as
            // an ordinary line.
            if (!*end || !end[1]) return false;
            const std::string name(p + 1, end);
            SendWhisper(name.c_str(), end + 1);
            return true;
        }
        case '#':
        case '@':
            // A lone prefix character carries no message, so it is left to the speech mode like
            // any other text.
            if (!p[1]) return false;
            SendChannelChat(*p == '#' ? 4 : 5, p + 1);
            return true;
        case '$':
        case '&':
            if (!p[1]) return false;
            // These are the shout kinds of speech modes 2 and 1, here chosen for a single line.
            SendShout(*p == '$' ? 10 : 2, p + 1);
            return true;
        case '/': {
            const char* name = p + 1;
            const char* end = name;
            while (*end && !IsBlank(*end)) ++end;
            const size_t length = size_t(end - name);
            for (const SlashCommand& command : kSlashCommands) {
                // The lengths must agree, so neither "mag" nor "magics" matches "magic". The typed
                // name ends at a blank and not at a terminator, hence the comparison bounded by
                // length; case is ignored.
                if (std::strlen(command.name) != length || strncasecmp(command.name, name, length) != 0) continue;
                // Without the state bit the command is consumed silently: it neither runs nor
                // appears in the chat.
                if (command.needsStateBit31 && !(own->stateWord1 & kStateBit31)) return true;
                if (command.run) command.run(*this, SkipBlanks(end));
                return true;
            }
            // An unknown command is sent as chat without its slash but with its arguments: "/foo
            // bar" sends "foo bar".
            SendChat(name);
            return true;
        }
        default:
            return false;
    }
}

// Limits lines per burst. It only asks; the caller must report an allowed line through Sent, or
// the count never grows.
bool ChatInputState::MayPost(uint32_t now) {
    if (!burstStarted) {
        burstStarted = true;
        burstStart = now - kFirstBurstBack;
    }
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
    // 32. Only the count is reset here; the next Sent moves the start.
    if (now - burstStart > kBurstMs) burstCount = 0;
    return burstCount < kBurstLines;
}

void ChatInputState::Sent(uint32_t now) {
    // The burst is timed from its first line, so later lines do not extend it.
    if (burstCount++ == 0) burstStart = now;
}

void ChatInputState::AddHistory(const char* line) {
    char kept[kHistoryBytes] = {};
    StrCopyN(kept, line ? line : "", int(sizeof kept - 1));
    // Makes room before adding, so the oldest line goes and the history never exceeds
    // kHistoryLines.
    if (history.size() >= kHistoryLines) history.pop_front();
    history.emplace_back(kept);
    // -1 means no line is selected: the next step back starts at the newest line, a step forward
    // at the oldest.
    recall = -1;
}

// Returns a pointer into the history, to be used before the next AddHistory, which may drop that
// line. Null means an empty history or another key, and the position is then unchanged.
const std::string* ChatInputState::Recall(uint32_t key) {
    if (history.empty()) return nullptr;
    const int count = int(history.size());
    if (key == kRecallPrevious) {
        // With three lines, repeated steps back give 2, 1, 0 and then 2 again.
        recall = recall <= 0 ? count - 1 : recall - 1;
    } else if (key == kRecallNext) {
        // With three lines, steps forward from -1 give 0, 1, 2 and then 0 again.
        recall = (recall + 1) % count;
    } else {
        return nullptr;
    }
    return &history[size_t(recall)];
}

namespace {

// The texts shown when the speech mode's audience is missing.
constexpr int kFloodText = 776, kNoPartyText = 368, kNoGuildText = 665, kNoWatchText = 1843;
constexpr int kPartyChannel = 4, kGuildChannel = 5, kWatchChannel = 14;

// A missing text becomes an empty line instead of a null pointer.
void SystemTextLine(int textId) {
    const char* text = GetMsgString(textId);
    SystemLine(text ? text : "");
}

}  // namespace

// The mode is read from Lua for each line. Modes 3 to 5 need a party, a guild or a watch id, and
// without it the player sees a text and nothing is sent. An unknown mode drops the line.
void CStageProc::SendBySpeechMode(const char* line) {
    switch (GetLua().GetGlobalInt("SYSTEM_CUR_SPEECH")) {
        case 0: SendSay(line); break;
        case 1: SendShout(2, line); break;
        case 2: SendShout(10, line); break;
        case 3:
            if (!party_.PartyMembers().empty()) SendChannelChat(kPartyChannel, line);
            else SystemTextLine(kNoPartyText);
            break;
        case 4:
            if (!ownGuildName.empty()) SendChannelChat(kGuildChannel, line);
            else SystemTextLine(kNoGuildText);
            break;
        // The watch channel: the watch id of message 106 in the conversation field.
        case 5:
            if (noticeValue != 0) SendChannelChat(kWatchChannel, line, noticeValue);
            else SystemTextLine(kNoWatchText);
            break;
        case 6: SendSpecialChat(line); break;
        default: break;
    }
}

// Returns true when the line passed the burst limit, even if it was a command or its speech mode
// had no audience. The early returns leave the edit's text in place.
bool CStageProc::OnChatSend(CWndBase* wnd) {
    auto* edit = dynamic_cast<CWndEdit*>(wnd);
    if (!edit || !*edit->GetText()) return false;
    // Without the own character in the world the line waits in the edit.
    if (!OwnCharacter() || waitingStep != kInGameStep) return false;
    const std::string line = edit->GetText();
    const uint32_t now = ClockTickCount();
    bool sent = false;
    if (!chatInput.MayPost(now)) {
        SystemTextLine(kFloodText);
    } else {
        if (!ParseChatInput(line.c_str())) SendBySpeechMode(line.c_str());
        // Counted after either route, so slash commands use up the burst limit just like spoken
        // lines.
        chatInput.Sent(now);
        sent = true;
    }
    // A line refused by the burst limit is kept too: the edit is emptied either way, and the
    // player can recall the line to send it again.
    chatInput.AddHistory(line.c_str());
    edit->SetText("");
    return sent;
}

void CStageProc::OnChatHistoryKey(CWndBase* wnd, uint32_t key) {
    auto* edit = dynamic_cast<CWndEdit*>(wnd);
    if (!edit) return;
    // When Recall gives null, the text being typed stays as it is.
    if (const std::string* line = chatInput.Recall(key)) edit->SetText(line->c_str());
}
