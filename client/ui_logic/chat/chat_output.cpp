// The system lines of the chat area.
#include "client/ui_logic/chat/chat_output.h"

#include "client/data/strings/string_tables.h"
#include "client/ui/game_controls/chat_statics.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "engine/util/format_checked.h"

namespace {
constexpr int kSystemLineText = 195;
constexpr size_t kSystemLineBytes = 1024;
constexpr const char* kChatWindowGlobals[ChatOutput::kWindows] = {"WND_CHAT_CONTENT_0", "WND_CHAT_CONTENT_1",
                                                                   "WND_CHAT_CONTENT_2", "WND_CHAT_CONTENT_3"};

template <class T>
T* WindowOfGlobal(const char* name) {
    CWndManagerEx* manager = GetLuaWindowManager();
    if (!manager) return nullptr;
    const uint32_t handle = GetLua().GetGlobalNumber(name);
    return handle ? dynamic_cast<T*>(manager->GetWnd(handle)) : nullptr;
}
}  // namespace

void ChatOutput::ResetFilters() {
    for (auto& filter : filters) filter.fill(0);
    for (int c = 0; c <= 7; ++c) filters[0][size_t(c)] = 0xFF;
    for (int c : {3, 5, 6, 7}) filters[1][size_t(c)] = 0xFF;
    for (int c : {4, 5, 6, 7}) filters[2][size_t(c)] = 0xFF;
    for (int c : {5, 6, 7}) filters[3][size_t(c)] = 0xFF;
}

bool ChatOutput::ShowsSystemKind(int window, int kind) const {
    if (window < 0 || window >= kWindows || kind < 0 || kind > 7) return false;
    return (filters[size_t(window)][kSystemKindsByte] >> kind & 1) != 0;
}

bool ChatOutput::AddSystemMessage(const char* text, int kind, bool currentWindowOnly) {
    if (!text) text = "";
    CWndExpGoldStatic* strip = WindowOfGlobal<CWndExpGoldStatic>("WND_EXPGOLD");
    CWndExpGoldStatic* stripBack = WindowOfGlobal<CWndExpGoldStatic>("WND_EXPGOLDBACK");
    if (strip && stripBack && kind >= 0 && kind <= 3) {
        strip->AddMessage(text, kind);
        stripBack->AddMessage(text, kind);
    }
    CWndMultiStatic* windows[kWindows] = {};
    bool any = false;
    for (int i = 0; i < kWindows; ++i) {
        windows[i] = WindowOfGlobal<CWndMultiStatic>(kChatWindowGlobals[i]);
        any = any || windows[i];
    }
    if (!any) return false;
    const char* format = GetMsgString(kSystemLineText);
    char line[kSystemLineBytes];
    FormatChecked(line, sizeof line, format && *format ? format : "%s", text);
    for (int i = 0; i < kWindows; ++i) {
        if (currentWindowOnly && i != currentWindow) continue;
        if (windows[i] && ShowsSystemKind(i, kind)) windows[i]->AddLine(line, 0, WndLineData{}, 0);
    }
    return true;
}
