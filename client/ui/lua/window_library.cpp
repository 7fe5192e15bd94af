// The Lua "window" library: one row per function in registration order, each a thin function over
// the window manager, the window base class and the layout code, bound through LuaFn (the binder
// reads each argument by its type and raises "Not enough parameters" for a missing one). A handle
// that resolves to no window gives the function's neutral result.
#include "client/ui/lua/window_library.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>

#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/wnd_notify.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/window_script.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"
#include "engine/core/path.h"
#include "engine/util/client_utils.h"

namespace {

CWndManagerEx* Manager() { return GetLuaWindowManager(); }
CWndBase* Wnd(uint32_t handle) {
    CWndManagerEx* m = Manager();
    return m && handle ? m->GetWnd(handle) : nullptr;
}
std::string Text(std::string_view text) { return std::string(text.data(), text.size()); }

// ---- clock, trace, scripts ----

void Trace(std::string_view text) {
    if (!UiDebugEnabled() && !GetWindowLuaDebug()) return;
    char line[1024];
    const std::string whole = Text(text);
    StrCopyN(line, whole.c_str(), 1023);  // whole characters within 1,023 bytes
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}
uint32_t GetClock() { return ClockTickCount(); }
uint32_t GetLoop() { return UiLogicTickCount(); }
uint32_t GetClockDur(LuaNum start, LuaNum end) { return end.value - start.value; }
void Reload(std::string_view name) {
    const std::string file = Text(name);
    if (IsSafePathName(file, PathNameKind::RelativePath)) RunWindowScript(file.c_str());
}
void SetAlwaysEdit(LuaNum handle) {
    if (CWndManagerEx* m = Manager()) m->alwaysEditHandle = handle;
}

// ---- layout ----

void RegSetting(LuaNum handle, std::string_view name) { RegisterLayoutWindow(handle, Text(name).c_str()); }
void RegCustom(LuaNum handle, std::string_view name) { RegisterLayoutCustom(handle, Text(name).c_str()); }
void UnregSetting(LuaNum handle) { UnregisterLayoutWindow(handle); }
void ChangeRegSetting(LuaNum oldHandle, LuaNum newHandle) { MoveLayoutRegistration(oldHandle, newHandle); }
void ResetSetting() { ResetLayout(nullptr, nullptr); }
void SaveSetting() {
    MakeDirectory("save");
    MakeDirectory("save\\cfg");
    SaveLayoutFile(UserLayoutFileName(LayoutScreenWidth(), LayoutScreenHeight()).c_str());
}
void BackupSetting() { BackupLayout(); }
void RestoreSetting() { RestoreLayout(); }

// ---- windows ----

// Notify references come with the script references of window objects: until a script can hold
// one, every window made here reports to the Lua handlers.
int32_t Create(LuaNum id, LuaOpt<LuaNum> parent, LuaOpt<LuaNum> style, LuaOpt<LuaInt>) {
    CWndManagerEx* m = Manager();
    if (!m) return 0;
    CWndBase* wnd = m->CreateWnd(static_cast<int32_t>(id.value), parent.value, style.value.value, luawnd::GetWndNotify(), 0);
    return wnd ? static_cast<int32_t>(wnd->handle) : 0;
}
void Destroy(LuaNum handle) {
    if (CWndManagerEx* m = Manager()) m->DestroyWnd(handle);
}
int32_t Find(LuaNum parent, LuaNum id) {
    CWndManagerEx* m = Manager();
    CWndBase* wnd = m ? m->FindChild(parent, static_cast<int32_t>(id.value)) : nullptr;
    return wnd ? static_cast<int32_t>(wnd->handle) : 0;
}
bool IsExist(LuaNum handle) { return Wnd(handle) != nullptr; }
void SetForeground(LuaNum handle) {
    if (CWndManagerEx* m = Manager()) m->BringToFront(handle);
}
void SetFocus(lua_State* L, LuaOpt<LuaNum> handle, LuaOpt<bool>) {
    if (lua_gettop(L) == 0) return;
    if (CWndManagerEx* m = Manager()) m->focusHandle = handle.value;
}
void ModifyStyle(LuaNum handle, LuaNum add, LuaNum remove) {
    if (CWndBase* w = Wnd(handle)) w->ModifyStyle(add, remove);
}
void Move(LuaNum handle, LuaInt x, LuaInt y) {
    if (CWndBase* w = Wnd(handle)) w->MoveTo(x, y);
}
// Kept inside the navigation area: below its left or top gives the left or top; beyond its
// right or bottom gives right - width or bottom - height.
void LimitMove(LuaNum handle, LuaInt x, LuaInt y) {
    CWndBase* w = Wnd(handle);
    if (!w) return;
    const WndRect& area = Manager()->navArea;
    const auto place = [](int64_t v, int64_t size, int64_t low, int64_t high) {
        if (v < low) return low;
        if (v + size > high) return high - size;
        return v;
    };
    const int64_t nx = place(x.value, w->Width(), area.left, area.right);
    const int64_t ny = place(y.value, w->Height(), area.top, area.bottom);
    w->MoveTo(static_cast<int>(std::clamp<int64_t>(nx, INT32_MIN, INT32_MAX)),
              static_cast<int>(std::clamp<int64_t>(ny, INT32_MIN, INT32_MAX)));
}
void SetWindowSize(LuaNum handle, LuaInt width, LuaInt height) {
    if (CWndBase* w = Wnd(handle)) w->Resize(width, height);
}
void MoveOffset(LuaNum handle, LuaInt dx, LuaInt dy) {
    if (CWndBase* w = Wnd(handle)) w->Offset(dx, dy);
}
int32_t Parent(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w ? static_cast<int32_t>(w->parentHandle) : 0;
}
int32_t Width(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w ? w->Width() : 0;
}
int32_t Height(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w ? w->Height() : 0;
}
int32_t Left(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w ? w->left : 0;
}
int32_t Top(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w ? w->top : 0;
}
bool InRange(LuaInt handle, LuaInt x, LuaInt y) {
    CWndBase* w = Wnd(static_cast<uint32_t>(handle.value));
    return w && w->IsPointInside(x, y);
}
void SetPlane(LuaInt handle, LuaInt plane) {
    if (CWndBase* w = Wnd(static_cast<uint32_t>(handle.value))) w->SetPlane(plane);
}
void SetFont(LuaInt handle, LuaInt slot) {
    if (CWndBase* w = Wnd(static_cast<uint32_t>(handle.value))) w->font = slot;
}
void SetWorkRange(LuaInt handle, LuaInt x, LuaInt y, LuaInt width, LuaInt height) {
    CWndBase* w = Wnd(static_cast<uint32_t>(handle.value));
    if (!w) return;
    w->workX = x;
    w->workY = y;
    w->workWidth = width;
    w->workHeight = height;
}
void SetClipping(LuaNum handle, LuaInt x, LuaInt y, LuaInt width, LuaInt height) {
    if (CWndBase* w = Wnd(handle)) w->SetClipping(x, y, width, height);
}
void SetIcon(LuaNum handle, LuaInt icon) {
    if (CWndBase* w = Wnd(handle)) w->SetIcon(icon, nullptr);
}
void Show(LuaNum handle, bool show) {
    if (CWndBase* w = Wnd(handle)) w->Show(show);
}
void SetBmpIcon() {}
void Enable(LuaNum handle, bool enable) {
    if (CWndBase* w = Wnd(handle)) w->Enable(enable);
}
uint32_t GetAppData(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w ? w->appdata : 0;
}
void SetDrop(LuaNum handle, LuaNum type, LuaNum set) {
    CWndBase* w = Wnd(handle);
    if (!w) return;
    w->dropType = static_cast<int32_t>(type.value);
    w->dropSet = set;
}
void EnableDropSelf(LuaNum handle, bool enable) {
    if (CWndBase* w = Wnd(handle)) w->acceptOwnDrops = enable ? 1 : 0;
}
void ModifyIconAttrib(LuaNum handle, LuaNum add, LuaNum remove) {
    CWndBase* w = Wnd(handle);
    if (w && w->mainIcon) w->mainIcon->attrib = (w->mainIcon->attrib | add) & ~remove.value;
}
bool IsVisible(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w && w->visible;
}
void SetBgColor(LuaNum handle, LuaInt r, LuaInt g, LuaInt b, LuaInt a) {
    if (CWndBase* w = Wnd(handle))
        w->SetBgColorRGB(static_cast<uint8_t>(r.value), static_cast<uint8_t>(g.value), static_cast<uint8_t>(b.value),
                         static_cast<uint8_t>(a.value));
}
void SetFgColor(LuaNum handle, LuaInt colour) {
    if (CWndBase* w = Wnd(handle)) w->SetFgColor(colour);
}
void SetRadio(LuaNum handle, LuaInt index) {
    if (CWndBase* w = Wnd(handle)) w->SetRadioIndex(index);
}
int32_t GetRadio(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w ? w->GetRadioIndex() : 0;
}
bool IsCheck(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w && w->GetCheckFlag();
}
void SetCheck(LuaNum handle, bool check) {
    if (CWndBase* w = Wnd(handle)) w->SetCheckFlag(check);
}
std::tuple<int32_t, int32_t> GetSysMouseXY() {
    int x = 0, y = 0;
    Input().GetMousePos(&x, &y);
    return {x, y};
}
void SetAppDataForDualInt(LuaNum handle, LuaInt a, LuaInt b) {
    if (CWndBase* w = Wnd(handle))
        w->appdata = static_cast<uint32_t>(a.value) << 24 | (static_cast<uint32_t>(b.value) & 0xFFFFFF);
}
std::tuple<uint32_t, uint32_t> GetAppDataForDualInt(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    const uint32_t v = w ? w->appdata : 0;
    return {v >> 24, v & 0xFFFFFF};
}
// Bit 0, 4, 8, 12 for the second to fifth window when it is enabled and checked.
int32_t GetByteIndexFromTargetBtn(LuaNum h0, LuaNum h1, LuaNum h2, LuaNum h3, LuaNum h4) {
    Wnd(h0);
    int32_t bits = 0;
    const uint32_t handles[4] = {h1, h2, h3, h4};
    for (int i = 0; i < 4; ++i) {
        CWndBase* w = Wnd(handles[i]);
        if (w && w->enabled && w->GetCheckFlag()) bits |= 1 << (4 * i);
    }
    return bits;
}
void SetAppData(LuaNum handle, LuaInt value) {
    if (CWndBase* w = Wnd(handle)) w->appdata = static_cast<uint32_t>(value.value);
}

constexpr luaL_Reg kRows[] = {
    {"trace", LuaFn<&Trace>},
    {"getclock", LuaFn<&GetClock>},
    {"getloop", LuaFn<&GetLoop>},
    {"getclockdur", LuaFn<&GetClockDur>},
    {"reload", LuaFn<&Reload>},
    {"setalwaysedit", LuaFn<&SetAlwaysEdit>},
    {"regsetting", LuaFn<&RegSetting>},
    {"regcustom", LuaFn<&RegCustom>},
    {"unregsetting", LuaFn<&UnregSetting>},
    {"changeregsetting", LuaFn<&ChangeRegSetting>},
    {"create", LuaFn<&Create>},
    {"destroy", LuaFn<&Destroy>},
    {"find", LuaFn<&Find>},
    {"isexist", LuaFn<&IsExist>},
    {"setforeground", LuaFn<&SetForeground>},
    {"setfocus", LuaFn<&SetFocus>},
    {"modifystyle", LuaFn<&ModifyStyle>},
    {"move", LuaFn<&Move>},
    {"limitmove", LuaFn<&LimitMove>},
    {"setwindowsize", LuaFn<&SetWindowSize>},
    {"moveoffset", LuaFn<&MoveOffset>},
    {"parent", LuaFn<&Parent>},
    {"width", LuaFn<&Width>},
    {"height", LuaFn<&Height>},
    {"left", LuaFn<&Left>},
    {"top", LuaFn<&Top>},
    {"inrange", LuaFn<&InRange>},
    {"setplane", LuaFn<&SetPlane>},
    {"setfont", LuaFn<&SetFont>},
    {"setworkrange", LuaFn<&SetWorkRange>},
    {"setclipping", LuaFn<&SetClipping>},
    {"seticon", LuaFn<&SetIcon>},
    {"show", LuaFn<&Show>},
    {"setbmpicon", LuaFn<&SetBmpIcon>},
    {"enable", LuaFn<&Enable>},
    {"getappdata", LuaFn<&GetAppData>},
    {"setdrop", LuaFn<&SetDrop>},
    {"enabledropself", LuaFn<&EnableDropSelf>},
    {"modifyiconattrib", LuaFn<&ModifyIconAttrib>},
    {"isvisible", LuaFn<&IsVisible>},
    {"setbgcolor", LuaFn<&SetBgColor>},
    {"setfgcolor", LuaFn<&SetFgColor>},
    {"setradio", LuaFn<&SetRadio>},
    {"getradio", LuaFn<&GetRadio>},
    {"ischeck", LuaFn<&IsCheck>},
    {"setcheck", LuaFn<&SetCheck>},
    {"getsysmousexy", LuaFn<&GetSysMouseXY>},
    {"getcursorpos", LuaFn<&GetSysMouseXY>},
    {"resetsetting", LuaFn<&ResetSetting>},
    {"savesetting", LuaFn<&SaveSetting>},
    {"backupsetting", LuaFn<&BackupSetting>},
    {"restoresetting", LuaFn<&RestoreSetting>},
    {"setappdatafordualint", LuaFn<&SetAppDataForDualInt>},
    {"getappdatafordualint", LuaFn<&GetAppDataForDualInt>},
    {"getbyteindexfromtargetbtn", LuaFn<&GetByteIndexFromTargetBtn>},
    {"setappdata", LuaFn<&SetAppData>},
};

}  // namespace

std::span<const luaL_Reg> WindowLibraryRows() { return kRows; }
