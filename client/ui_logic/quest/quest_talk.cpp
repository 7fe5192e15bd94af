// The conversation text and its options, the talk action and the treasure-map panel reset.
#include "client/ui_logic/quest/quest_talk.h"

#include <algorithm>
#include <string>

#include "client/data/strings/string_tables.h"
#include "client/stage/name_template.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/maps/map_marks.h"
#include "engine/charset/charset.h"

namespace quest_talk {
namespace {

constexpr int kOptionList = 28012, kFirstOptionRow = 28014, kOptionRows = 5;
constexpr int kOptionGlobals = 6;
// Lines of text and options the window shows without moving the text up.
constexpr int kPlainLines = 6, kRewardLines = 2, kRowStep = 20;
constexpr int kNoTreasureMapText = 722;

int HighestOption() {
    CLua& lua = GetLua();
    int highest = 0;
    for (int i = 1; i <= kOptionGlobals; ++i)
        if (lua.GetGlobalInt(("MESSAGE_OPTION" + std::to_string(i)).c_str()) != 0) highest = i;
    return highest;
}

// The treasure-map panel of a kind: its ten slots, the extra control, the count and the text.
struct TreasurePanel {
    int firstSlot, extra, count, text;
};
constexpr TreasurePanel kTreasurePanels[] = {
    {12301, 12315, 12314, 12312},
    {12331, 12345, 12344, 12342},
    {12354, 12364, 12368, 12366},
    {12376, 12386, 12390, 12388},
};
constexpr int kTreasureSlots = 10;

// Whether the character at `p` is valid and whole (not cut by the text's end); its length.
bool WholeCharacter(const char* p, int* length) {
    *length = CharSetStepLen(p);
    return *length > 0 && *length >= CharSetCharLen(p);
}

// Appends the whole characters of `text` within `limit` bytes; an invalid character or one cut by
// the text's end ends it there (a lone lead byte is left out).
void AppendWholeCharacters(std::string& out, const char* text, size_t limit) {
    size_t used = 0;
    int length = 0;
    for (const char* p = text; *p && WholeCharacter(p, &length) && used + size_t(length) <= limit; p += length) {
        out.append(p, size_t(length));
        used += size_t(length);
    }
}

}  // namespace

std::string ExpandTalkText(const char* text, const TalkTextTable& params) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p;) {
        // A character cut by the text's end (a lone lead byte) is left out like an invalid one; a
        // parameter (the server's words) is written in by the same rule.
        int length = 0;
        if (!WholeCharacter(p, &length)) break;
        if (length == 1 && p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            AppendWholeCharacters(out, params.Get(p[1] - '1'), kTalkParamBytes);
            p += 2;
            continue;
        }
        out.append(p, size_t(length));
        p += length;
    }
    return out;
}

int SetTalkMessageRow(lua_State* L) {
    const uint32_t handle = LuaArg<LuaNum>::Read(L, 1).value;
    const int textId = LuaArg<LuaInt>::Read(L, 2).value;
    CWndManagerEx* windows = CurrentStageProc ? GetLuaWindowManager() : nullptr;
    CWndBase* target = windows && handle ? windows->GetWnd(handle) : nullptr;
    auto* lines = dynamic_cast<CWndMultiStatic*>(target);
    if (lines) {
        const char* raw = GetMsgString(textId);
        lines->SetText(ExpandTalkText(raw ? raw : "", CurrentStageProc->talkTexts).c_str());
        if (auto* revealing = dynamic_cast<CWndMultiStaticEx*>(lines)) revealing->SetDelay(2);
    }
    CWndBase* talk = windows ? maps::WindowOfGlobal(windows, "WND_MESSAGE") : nullptr;
    CWndBase* options = talk ? maps::ChildOf(windows, talk, kOptionList) : nullptr;
    if (!options) {
        lua_pushinteger(L, 0);
        return 1;
    }
    const int left = talk->left, top = talk->top;
    int f = (lines ? lines->LineCount() : 0) + HighestOption();
    if (f < kPlainLines + 1 && GetLua().GetGlobalInt("MESSAGE_REWARD1") != 0) f += kRewardLines;
    if (f > kPlainLines) {
        if (target) target->MoveTo(left + 22, top - kRowStep * f + 145);
        const int n = std::min(f - kPlainLines, kOptionRows);
        for (int i = 0; i < kOptionRows; ++i) {
            CWndBase* row = maps::ChildOf(windows, talk, kFirstOptionRow + i);
            if (!row) continue;
            if (i < n - 1) row->MoveTo(left, top - kRowStep * i + 1);
            row->Show(i < n - 1);
        }
        options->MoveTo(left - 1, top - kRowStep * n + 9);
        options->Show(true);
        lua_pushinteger(L, 1);
        return 1;
    }
    if (target) target->MoveTo(left + 22, top + 20);
    options->Show(false);
    for (int i = 0; i < kOptionRows; ++i)
        if (CWndBase* row = maps::ChildOf(windows, talk, kFirstOptionRow + i)) row->Show(false);
    lua_pushinteger(L, 0);
    return 1;
}

void TalkAction(LuaInt action) { SendTalkAction(action); }

void DeleteTreasureMap(LuaInt kind) {
    if (!CurrentStageProc || !CurrentStageProc->OwnCharacter()) return;
    if (kind < 0 || kind >= int(std::size(kTreasurePanels))) return;
    const TreasurePanel& panel = kTreasurePanels[size_t(kind.value)];
    CWndManagerEx* windows = GetLuaWindowManager();
    if (CWndBase* quest = windows ? maps::WindowOfGlobal(windows, "WND_QUEST") : nullptr) {
        for (int k = 0; k < kTreasureSlots; ++k)
            if (CWndBase* slot = maps::ChildOf(windows, quest, panel.firstSlot + k)) slot->Show(false);
        if (CWndBase* extra = maps::ChildOf(windows, quest, panel.extra)) extra->Show(false);
        if (auto* count = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, quest, panel.count))) count->SetText(" 0/10");
        if (auto* text = dynamic_cast<CWndStatic*>(maps::ChildOf(windows, quest, panel.text))) {
            const char* none = GetMsgString(kNoTreasureMapText);
            text->SetText(none ? none : "");
        }
    }
    CurrentStageProc->SendDeleteTreasureMap(uint32_t(kind.value));
}

}  // namespace quest_talk
