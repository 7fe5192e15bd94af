// The chat history's payload clicks, the translate button and the experience and gold strip.
#include "client/ui/game_controls/chat_statics.h"

#include <climits>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"

namespace {
constexpr uint32_t kLeftPress = 0x80000001u, kRightPress = 0x80000002u;

const WndLineData* BaseLineData(const CWndMultiStatic& wnd, int line) {
    return &wnd.lines[static_cast<size_t>(line)].data;
}
}  // namespace

WndLineData ChatLinePayload(const WndLineData& value) {
    return value.kind == WndLineData::Kind::Text ? WndLineData::Text(value.text) : WndLineData{};
}

// Runs before handedOut_ is destroyed, so each reference is revoked while the characters it points
// to still exist.
ChatPayloadClicks::~ChatPayloadClicks() {
    for (const std::string& text : handedOut_) GetScriptRefs().RevokeObject(text.c_str());
}

// True does not mean that an event was posted. A point inside the window that hits no payload also
// gives true, so the caller goes on to the base hit test.
bool ChatPayloadClicks::Click(CWndMultiStatic& wnd, int x, int y, uint32_t mouseCode, int lineCount,
                              const WndLineData* (*lineData)(const CWndMultiStatic&, int line)) {
    if (!wnd.CWndBase::IsPointInside(x, y)) return false;
    if ((mouseCode != kLeftPress && mouseCode != kRightPress) || !wnd.IsPointInside(x, y)) return true;
    // A line height below 1 (a script may set 0) hits no row.
    if (wnd.lineHeight < 1) return true;
    const int64_t row = (int64_t{y} - wnd.top - wnd.workY - wnd.textOffsetY) / wnd.lineHeight;
    if (row < 0 || row >= wnd.visibleLines) return true;
    const int64_t line = row + wnd.FirstShownLine();
    if (line < 0 || line >= lineCount) return true;
    const WndLineData* data = lineData(wnd, static_cast<int>(line));
    if (!data || data->kind != WndLineData::Kind::Text || !wnd.manager) return true;
    // The payload goes out as a transient text reference to a copy the control keeps.
    if (handedOut_.size() >= kKeptPayloads) {
        // The key is the front string's own buffer, so the revoke has to come before the pop.
        GetScriptRefs().RevokeObject(handedOut_.front().c_str());
        handedOut_.pop_front();
    }
    // A deque keeps its other elements in place when one is pushed or popped at an end, so the
    // pointers issued earlier stay valid.
    handedOut_.push_back(data->text);
    const uint32_t token =
        GetScriptRefs().Issue(handedOut_.back().c_str(), ScriptRefKind::Text, ScriptRefLife::Transient);
    wnd.manager->PostEvent(wnd.handle, mouseCode == kLeftPress ? kWndEvCommand : kWndEvCommandEx,
                           static_cast<uint32_t>(line), token);
    return true;
}

WndHandle CWndChatStatic::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    if (!clicks_.Click(*this, x, y, mouseCode, LineCount(), BaseLineData)) return 0;
    return CWndMultiStatic::HitTest(x, y, wheel, mouseCode);
}

// ---- the experience and gold strip ----

void CWndExpGoldStatic::AddMessage(const char* text, int kind) {
    const char* global = kind == 0 ? "ShowObjMsg" : kind == 1 ? "ShowCharExpMsg" : kind == 2 ? "ShowSkillExpMsg" : nullptr;
    if (global && !ScriptOptionOn(global)) return;
    AddText(text, 0);
    countdown = kCountdown;
}

void CWndExpGoldStatic::Draw() {
    // Reached 290 hit tests after the last message (300 down to 10). Kind -1 passes every option
    // check and restarts the countdown, so the four blank lines are not pushed again on the next
    // frame.
    if (countdown <= kCountdownEnd) {
        for (int i = 0; i < 3; ++i) AddText(" ", 0);
        AddMessage(" ", -1);
    }
    CWndMultiStatic::Draw();
}

WndHandle CWndExpGoldStatic::HitTest(int, int, int, uint32_t) {
    if (countdown > INT_MIN) --countdown;
    return 0;
}
