// The Lua "window" library: one row per function in registration order, each a thin function over
// the window manager, the window base class and the layout code, bound through LuaFn (the binder
// reads each argument by its type and raises "Not enough parameters" for a missing one). A handle
// that resolves to no window gives the function's neutral result.
#include "client/ui/lua/window_library.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>

#include "client/ui/game_controls/shop_lists.h"
#include "client/ui/lua/layout_file.h"
#include "client/ui/lua/lua_bind.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/wnd_notify.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/window_script.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_multi_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/magic_tables.h"
#include "client/ui/lua/script_refs.h"
#include "engine/core/clock.h"
#include "engine/script/script.h"
#include "engine/core/path.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"

namespace {

// Fetched again on every use and tested by the callers, since the manager can be null; the
// functions then do nothing or give their neutral result.
CWndManagerEx* Manager() { return GetLuaWindowManager(); }
// The common way from a script's handle to a window. No manager, the handle 0 and a handle unknown
// to the manager all come back as null, so callers need a single test.
CWndBase* Wnd(uint32_t handle) {
    CWndManagerEx* m = Manager();
    return m && handle ? m->GetWnd(handle) : nullptr;
}
// Copies by size into an owned string. Code that passes it on through c_str() still sees the text
// end at an embedded zero.
std::string Text(std::string_view text) { return std::string(text.data(), text.size()); }
// A string argument as the zero-terminated text Lua holds on its stack for the call (Lua ends
// every string with a zero byte; an embedded zero ends the text as a copy's c_str() would).
const char* LuaCString(std::string_view text) { return text.data(); }
// The window as a control of that kind or of a kind derived from it; null otherwise.
template <class T>
T* WndAs(uint32_t handle) {
    // dynamic_cast of a null pointer is null, so a missing window and a window of another kind
    // look the same to the caller, and both are passed over without an error.
    return dynamic_cast<T*>(Wnd(handle));
}
std::string Decimal(int32_t n) { return std::to_string(n); }

// ---- clock, trace, scripts ----

void Trace(std::string_view text) {
    // Either switch is enough to let the line through; with both off the text is not even copied.
    if (!UiDebugEnabled() && !GetWindowLuaDebug()) return;
    char line[1024];
    const std::string whole = Text(text);
    StrCopyN(line, whole.c_str(), 1023);  // whole characters within 1,023 bytes
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
}
uint32_t GetClock() { return ClockTickCount(); }
uint32_t GetLoop() { return UiLogicTickCount(); }
// The difference is returned as an unsigned 32-bit value, so it stays right across one wrap of the
// counter: start 0xFFFFFFF0 and end 0x10 give 0x20.
uint32_t GetClockDur(LuaNum start, LuaNum end) { return end.value - start.value; }
// A name not accepted as a relative path is dropped silently: the script gets no error and no
// result to test.
void Reload(std::string_view name) {
    const std::string file = Text(name);
    if (IsSafePathName(file, PathNameKind::RelativePath)) RunWindowScript(file.c_str());
}
// The handle is stored as given, without checking that it names a window.
void SetAlwaysEdit(LuaNum handle) {
    if (CWndManagerEx* m = Manager()) m->alwaysEditHandle = handle;
}

// The Kibra script function with four integers, the own character being the script's user value;
// nothing without an own character.
void CreateScript(std::string_view function, LuaOpt<LuaInt> a1, LuaOpt<LuaInt> a2, LuaOpt<LuaInt> a3,
                  LuaOpt<LuaInt> a4) {
    UiGameServices* services = GetUiGameServices();
    UiOwnCharacter own;
    // The order of the tests matters: the services pointer is checked before it is called, and
    // scriptUser is read only after OwnCharacter has reported success.
    if (!services || !services->OwnCharacter(&own) || !own.scriptUser) return;
    // Four values are passed however many the script supplied; an absent one goes in as the
    // default of its LuaOpt.
    const int32_t args[4] = {a1.value, a2.value, a3.value, a4.value};
    ScriptStartArray(own.scriptUser, LuaCString(function), args, 4);
}

// ---- layout ----

void RegSetting(LuaNum handle, std::string_view name) { RegisterLayoutWindow(handle, LuaCString(name)); }
void RegCustom(LuaNum handle, std::string_view name) { RegisterLayoutCustom(handle, LuaCString(name)); }
void UnregSetting(LuaNum handle) { UnregisterLayoutWindow(handle); }
void ChangeRegSetting(LuaNum oldHandle, LuaNum newHandle) { MoveLayoutRegistration(oldHandle, newHandle); }
void ResetSetting() { ResetLayout(nullptr, nullptr); }
// The folders are made one level at a time, the outer first, because the inner one cannot be
// created without it. The file name is built from the layout screen's width and height, so the
// size at the moment of saving decides which file is written.
void SaveSetting() {
    MakeDirectory("save");
    MakeDirectory("save\\cfg");
    SaveLayoutFile(UserLayoutFileName(LayoutScreenWidth(), LayoutScreenHeight()).c_str());
}
void BackupSetting() { BackupLayout(); }
void RestoreSetting() { RestoreLayout(); }

// ---- windows ----

// The fourth argument names the notify: a script reference to a window object that is a notify
// (a framed dialog, a message box) or to a published notify object; anything else gives the Lua
// handlers' notify.
IWndNotify* NotifyOfReference(uint32_t token) {
    // 0 is never an issued token, so it serves as "no notify given" and skips both lookups.
    if (!token) return luawnd::GetWndNotify();
    // A token carries an untyped address, so it has to be resolved as the type it was issued from:
    // GetWndPoint issues a CWndBase pointer. The dynamic_cast then finds the IWndNotify part,
    // which may lie at another address within the object; resolving straight to IWndNotify would
    // give a wrong pointer.
    if (auto* wnd = GetScriptRefs().Resolve<CWndBase>(token, ScriptRefKind::WindowObject)) {
        if (auto* notify = dynamic_cast<IWndNotify*>(wnd)) return notify;
    }
    // A window that is no notify arrives here too. Its token is of another kind, so this lookup
    // fails as well and the default notify is used.
    if (auto* notify = GetScriptRefs().Resolve<IWndNotify>(token, ScriptRefKind::NotifyObject)) return notify;
    return luawnd::GetWndNotify();
}
// The result is the new window's handle, or 0 when there is no manager or the window could not be
// created. The double value in the arguments unwraps first the LuaOpt and then the number inside
// it.
int32_t Create(LuaNum id, LuaOpt<LuaNum> parent, LuaOpt<LuaNum> style, LuaOpt<LuaInt> notify) {
    CWndManagerEx* m = Manager();
    if (!m) return 0;
    CWndBase* wnd = m->CreateWnd(static_cast<int32_t>(id.value), parent.value, style.value.value,
                                 NotifyOfReference(static_cast<uint32_t>(notify.value.value)), 0);
    return wnd ? static_cast<int32_t>(wnd->handle) : 0;
}
// A message box with the text of the id; the answer reaches the owner's "OnMsgBox" handler.
int32_t MsgBox(LuaOpt<LuaInt> textId, LuaOpt<LuaInt> kind, LuaOpt<LuaInt> owner, LuaOpt<LuaInt> userValue) {
    CWndManagerEx* m = Manager();
    if (!m) return 0;
    const char* text = GetMsgString(textId.value.value);
    // A text id without a text shows an empty box instead of passing a null pointer on. The user
    // value travels with the box, together with the message box notify rather than the one Create
    // uses.
    return static_cast<int32_t>(m->MessageBox(text ? text : "", kind.value.value, static_cast<uint32_t>(owner.value.value),
                                              userValue.value.value, luawnd::GetMBNotify()));
}
void Destroy(LuaNum handle) {
    if (CWndManagerEx* m = Manager()) m->DestroyWnd(handle);
}
// The search goes by definition id under the given parent, not by handle; the result is a handle
// that the other functions accept, or 0.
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
    // The argument count tells a call without arguments from one that passes 0: the first leaves
    // the focus as it is, the second stores 0 as the focus handle. The second parameter is
    // accepted and ignored.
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
    // No manager test is needed here, because Wnd gives a window only when there is a manager.
    const WndRect& area = Manager()->navArea;
    // Works in 64 bits so that v + size cannot overflow for an x near the 32-bit limit. With an
    // area of 0 to 1024 and a width of 200, x = -5 gives 0 and x = 900 gives 824. The low edge is
    // tested first, and a window wider than the area can end left of it: area 0 to 800, width 1000
    // and x = 10 give -200.
    const auto place = [](int64_t v, int64_t size, int64_t low, int64_t high) {
        if (v < low) return low;
        if (v + size > high) return high - size;
        return v;
    };
    const int64_t nx = place(x.value, w->Width(), area.left, area.right);
    const int64_t ny = place(y.value, w->Height(), area.top, area.bottom);
    // The results are brought back into the 32-bit range before the narrowing casts, which would
    // otherwise change the value.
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
    // Functions that read the handle as a signed number cast it back to unsigned; the bits stay
    // the same, so a handle above 0x7FFFFFFF that arrives as a negative number still finds its
    // window.
    CWndBase* w = Wnd(static_cast<uint32_t>(handle.value));
    return w && w->IsPointInside(x, y);
}
void SetPlane(LuaInt handle, LuaInt plane) {
    if (CWndBase* w = Wnd(static_cast<uint32_t>(handle.value))) w->SetPlane(plane);
}
void SetFont(LuaInt handle, LuaInt slot) {
    if (CWndBase* w = Wnd(static_cast<uint32_t>(handle.value))) w->font = slot;
}
// The four fields are written directly, with no clamping and no check against the window's own
// size.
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
// The application value is one 32-bit field with several uses: a plain number (SetAppData), a
// packed pair (SetAppDataForDualInt) and the id of the partner control (Partner). Writing it for
// one use destroys what another stored.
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
// The drag record named by an OnDrop or OnDropX reference; five zeros for anything else.
LuaTable GetDropData(LuaNum token) {
    const DragRecord* r = GetScriptRefs().Resolve<DragRecord>(token, ScriptRefKind::DragRecord);
    // A default record stands in for a token that does not resolve, so scripts get a table with
    // the same five keys in either case. The values are copied into the table before this local
    // goes away.
    const DragRecord none;
    if (!r) r = &none;
    LuaTable t;
    // The keys are what scripts index by, and they differ from the field names: dwMark, for
    // instance, comes from sourceDefId. A renamed key would read as nil in a script.
    t.Add("dwID", r->sourceHandle).Add("dwType", r->type).Add("dwSet", r->set).Add("dwMark", r->sourceDefId);
    t.Add("dwSimpleData", r->value);
    return t;
}
void EnableDropSelf(LuaNum handle, bool enable) {
    if (CWndBase* w = Wnd(handle)) w->acceptOwnDrops = enable ? 1 : 0;
}
void ModifyIconAttrib(LuaNum handle, LuaNum add, LuaNum remove) {
    CWndBase* w = Wnd(handle);
    // Bits are added first and removed second, so a bit named in both ends up cleared: attrib 1
    // with add 6 and remove 2 gives 5. A window without a main icon is left alone.
    if (w && w->mainIcon) w->mainIcon->attrib = (w->mainIcon->attrib | add) & ~remove.value;
}
// Answers from the window's own flag; the parent is not looked up here.
bool IsVisible(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w && w->visible;
}
// ---- texts ----

void SetTitle(LuaNum handle, std::string_view text) {
    if (auto* w = WndAs<CWndStatic>(handle)) w->SetText(LuaCString(text));
}
void SetTitleInt(LuaNum handle, LuaInt n) {
    if (auto* w = WndAs<CWndStatic>(handle)) w->SetText(Decimal(n).c_str());
}
std::string GetTitle(LuaNum handle) {
    auto* w = WndAs<CWndStatic>(handle);
    // The four letters "NULL" are the answer for a handle that is no static. A script cannot tell
    // them from a static that really shows that text.
    return w ? std::string(w->GetText()) : std::string("NULL");
}
// A text's leading decimal number (0 when none), kept within 32 bits.
int32_t LeadingNumber(const char* text) {
    return static_cast<int32_t>(std::clamp<long long>(std::strtoll(text, nullptr, 10), INT32_MIN, INT32_MAX));
}
int32_t GetTitleInt(LuaNum handle) {
    auto* w = WndAs<CWndStatic>(handle);
    return w ? LeadingNumber(w->GetText()) : 0;
}
void InputText(LuaNum handle, std::string_view text) {
    if (auto* w = WndAs<CWndEdit>(handle)) w->InsertText(LuaCString(text));
}

// The casts keep the low 8 bits of each component and do not clamp: 256 becomes 0 and -1 becomes
// 255.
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
    // 0 also stands for a missing window, so a script that must tell the two apart has to ask
    // isexist first.
    return w ? w->GetRadioIndex() : 0;
}
bool IsCheck(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    return w && w->GetCheckFlag();
}
void SetCheck(LuaNum handle, bool check) {
    if (CWndBase* w = Wnd(handle)) w->SetCheckFlag(check);
}
int32_t IsListCheckItemBuyMultiple() { return 0; }
// The purchase text of the selected mall row: text 4279 with the item's name, the unit price (the
// second price, or the first when there is none), the count, count / 10 and the whole price in
// 64 bits; "" without a mall list, a selected row or an item record.
std::string GetListCheckItemBuyMultipleDetails(LuaNum handle, LuaNum count) {
    auto* list = WndAs<CWndMallList>(handle);
    // With nothing selected, the selected index is passed on as it is and RowAt is relied on to
    // answer null.
    const MallRow* row = list ? list->RowAt(list->GetSelIndex()) : nullptr;
    if (!row || !datas::GetItemData(row->itemId)) return {};
    const char* format = GetMsgString(4279);
    char name[256];
    if (!format || !datas::FormatItemName(row->itemId, name, sizeof name, 0)) return {};
    // A second price of 0 means there is none: price 100 with second price 80 charges 80, with
    // second price 0 it charges 100.
    const int32_t unit = row->secondPrice != 0 ? row->secondPrice : row->price;
    const int32_t n = static_cast<int32_t>(count.value);
    // The arguments must match the placeholders of text 4279 in order and type: name, unit price,
    // count, count / 10 rounded toward zero, and the total. The count is widened before the
    // multiplication, since 50,000 pieces at 100,000 make 5,000,000,000, which does not fit in 32
    // bits.
    const std::string text = FormatCheckedString(format, name, unit, n, n / 10, int64_t{n} * unit);
    char out[2048];  // the design's buffer, cut by whole characters
    // One byte less than the buffer, which leaves room for the terminating zero.
    StrCopyN(out, text.c_str(), sizeof out - 1);
    return out;
}

// ---- scroll and progress bars ----

void SetRange(LuaNum handle, LuaNum minimum, LuaNum maximum) {
    const int32_t lo = static_cast<int32_t>(minimum.value), hi = static_cast<int32_t>(maximum.value);
    if (auto* bar = WndAs<CWndScroll>(handle)) bar->SetRange(lo, hi);
    else if (auto* progress = WndAs<CWndProgress>(handle)) progress->SetRange(lo, hi);
}
void SetPos(LuaNum handle, LuaNum pos) {
    const int32_t p = static_cast<int32_t>(pos.value);
    if (auto* bar = WndAs<CWndScroll>(handle)) bar->ScrollTo(p);
    else if (auto* progress = WndAs<CWndProgress>(handle)) progress->SetPos(p);
}
int32_t GetPos(LuaNum handle) {
    auto* bar = WndAs<CWndScroll>(handle);
    // Read from scroll bars alone; a handle of another kind gives 0, as a missing window does.
    return bar ? bar->GetPos() : 0;
}

// ---- edits ----

void ClearEdit(LuaNum handle) {
    if (auto* w = WndAs<CWndEdit>(handle)) w->ClearText();
}
// This stores the limit and nothing more; the text already in the edit is not touched here.
// SetMinNumber does the same for the lower limit.
void SetMaxNumber(LuaNum handle, LuaInt n) {
    if (auto* w = WndAs<CWndEdit>(handle)) w->maxNumber = n.value;
}
void SetMinNumber(LuaNum handle, LuaInt n) {
    if (auto* w = WndAs<CWndEdit>(handle)) w->minNumber = n.value;
}

// ---- multi-line statics and edits ----

void AddLine(LuaNum handle, std::string_view text) {
    if (auto* w = WndAs<CWndMultiStatic>(handle)) w->AddText(LuaCString(text), 0);
}
void CopyFrom(LuaNum handle, LuaNum source) {
    if (auto* w = WndAs<CWndMultiStatic>(handle)) w->CopyFrom(source);
}
void SetMaxLine(LuaNum handle, LuaInt n) {
    if (auto* w = WndAs<CWndMultiStatic>(handle)) w->SetMaxLines(n);
    else if (auto* edit = WndAs<CWndMultiEdit>(handle)) edit->SetMaxLines(n);
}
void EnableBreakLine(LuaNum handle, bool enable) {
    const uint32_t bit = kEditStyleNewline;
    // ModifyStyle takes the bits to add and the bits to remove. The newline bit goes into one of
    // the two and 0 into the other, so the remaining style bits keep their state.
    if (auto* edit = WndAs<CWndMultiEdit>(handle)) edit->ModifyStyle(enable ? bit : 0u, enable ? 0u : bit);
}
void SetLines(LuaNum handle, LuaInt n) {
    if (auto* w = WndAs<CWndMultiStatic>(handle)) w->SetLines(n);
}
void SetWordsPerLine(LuaNum handle, LuaInt n) {
    // The static's field is written directly, so the range 0 to kMaxWordsCap is enforced here; the
    // edit takes the raw number through its own setter.
    if (auto* w = WndAs<CWndMultiStatic>(handle)) w->wordsPerLine = std::clamp<int32_t>(n, 0, CWndMultiEdit::kMaxWordsCap);
    else if (auto* edit = WndAs<CWndMultiEdit>(handle)) edit->SetWordsPerLine(n);
}
void SetLineHeight(LuaNum handle, LuaInt n) {
    if (auto* w = WndAs<CWndMultiStatic>(handle)) w->lineHeight = n;
    else if (auto* edit = WndAs<CWndMultiEdit>(handle)) edit->SetLineHeight(n);
}
void SetTextDelay(LuaNum handle, LuaInt delay) {
    if (auto* w = WndAs<CWndMultiStaticEx>(handle)) w->SetTextDelay(delay);
}
// Unlike the other queries, this one answers true for a missing window and for a window of another
// kind. A script that waits for the end of the text would otherwise wait forever on a window that
// has none to play or has been destroyed.
bool IsMessageEnd(LuaNum handle) {
    CWndBase* w = Wnd(handle);
    auto* typewriter = dynamic_cast<CWndMultiStaticEx*>(w);
    return !typewriter || typewriter->IsFinished();
}
int32_t GetLines(LuaNum handle) {
    auto* w = WndAs<CWndMultiStatic>(handle);
    return w ? w->LineCount() : 0;
}
int32_t GetLineHeight(LuaNum handle) {
    if (auto* w = WndAs<CWndMultiStatic>(handle)) return w->lineHeight;
    if (auto* edit = WndAs<CWndMultiEdit>(handle)) return edit->lineHeight;
    return 0;
}
// Size-to-text: a static fits itself to its text, a multi-line static to its lines.
void Resize(LuaNum handle, LuaInt minWidth, LuaInt minHeight, LuaInt padWidth, LuaInt padHeight) {
    CWndBase* w = Wnd(handle);
    // The static_cast below checks nothing at run time, so this condition must let through
    // CWndStatic objects and classes derived from it, and nothing else.
    if (w && (w->IsKind(kWndKindStatic) || dynamic_cast<CWndMultiStatic*>(w)))
        static_cast<CWndStatic*>(w)->FitToText(minWidth, minHeight, padWidth, padHeight);
}

// ---- partners: an edit and the scroll bar beside it (the child of the same parent whose
// definition id is the window's application value) ----

CWndBase* Partner(CWndBase* w) {
    CWndManagerEx* m = Manager();
    return m && w->parentHandle ? m->FindChild(w->parentHandle, static_cast<int32_t>(w->appdata)) : nullptr;
}
// Works in two directions. With -1 the handle is the edit: the number in its text scrolls the
// partner bar, so "40" scrolls to 40 and an empty text to 0. With another value the handle is the
// bar, and the value is written into the partner's text.
void ScrollEdit(LuaNum handle, LuaInt value) {
    CWndBase* w = Wnd(handle);
    CWndBase* partner = w ? Partner(w) : nullptr;
    if (!partner) return;
    if (value.value == -1) {
        auto* text = dynamic_cast<CWndStatic*>(w);
        auto* bar = dynamic_cast<CWndScroll*>(partner);
        if (text && bar) bar->ScrollTo(LeadingNumber(text->GetText()));
    } else if (auto* text = dynamic_cast<CWndStatic*>(partner)) {
        text->SetText(Decimal(value).c_str());
    }
}
// -1 is the marker that makes ScrollEdit read the edit's own text.
void OnEdit(LuaNum handle) { ScrollEdit(handle, LuaInt{-1}); }
// Writes the position itself instead of going through ScrollEdit, where a position of -1 would be
// taken as the marker; here it is shown as "-1". A missing partner stays null through the cast.
void OnScroll(LuaNum handle, LuaInt pos) {
    CWndBase* w = Wnd(handle);
    if (auto* text = w ? dynamic_cast<CWndStatic*>(Partner(w)) : nullptr) text->SetText(Decimal(pos).c_str());
}

// ---- lists (rows from scripts are checked by the list: out of range gives the neutral result) ----

int32_t Row(LuaNum row) { return static_cast<int32_t>(row.value); }
// Gives -1 rather than 0 without a list, because 0 is a valid row. Two rows of the table below
// lead here: getlistcheckitem and getcheckitem.
int32_t GetListCheckItem(LuaNum handle) {
    auto* list = WndAs<CWndList>(handle);
    return list ? list->GetSelIndex() : -1;
}
void InsertItemStr(LuaNum handle, std::string_view text, LuaInt icon) {
    if (auto* list = WndAs<CWndList>(handle)) list->AddItem(kListItemText, LuaCString(text), icon);
}
void InsertItemStrAppNum(LuaNum handle, std::string_view text, LuaInt icon, LuaInt value) {
    auto* list = WndAs<CWndList>(handle);
    // Stops when the row was not added; otherwise the value would go to the row that was last
    // before the call.
    if (!list || !list->AddItem(kListItemText, LuaCString(text), icon)) return;
    // Relies on AddItem appending at the end: in a list that had 4 rows, the new one is at index
    // 4.
    if (ListItem* row = list->GetItem(list->GetItemCount() - 1)) row->appValue = static_cast<uint32_t>(value.value);
}
uint32_t GetItemAppData(LuaNum handle, LuaInt row) {
    auto* list = WndAs<CWndList>(handle);
    const ListItem* item = list ? list->GetItem(row) : nullptr;
    return item ? item->appValue : 0;
}
void InsertItemInt(LuaNum handle, LuaNum number, LuaInt icon) {
    if (auto* list = WndAs<CWndList>(handle)) list->AddItem(kListItemNumber, ListValue(number.value), icon);
}
void SetSubItemStr(LuaNum handle, LuaNum row, LuaNum cell, std::string_view text, LuaInt icon) {
    if (auto* list = WndAs<CWndList>(handle)) list->SetSubItem(Row(row), Row(cell), kListItemText, LuaCString(text), icon);
}
void ScrollListToLast(LuaNum handle) {
    if (auto* list = WndAs<CWndList>(handle)) list->EnsureVisible(list->GetItemCount() - 1);
}
std::string GetItemTitle(LuaNum handle, LuaInt row) {
    auto* list = WndAs<CWndList>(handle);
    const char* text = list ? list->GetItemText(row) : nullptr;
    // A null text must not reach std::string, so a missing list, row or text becomes "".
    return text ? text : "";
}
void DeleteItemIndex(LuaNum handle, LuaInt row) {
    if (auto* list = WndAs<CWndList>(handle)) list->DeleteItem(row);
}
int32_t GetListItemNum(LuaNum handle) {
    auto* list = WndAs<CWndList>(handle);
    return list ? list->GetItemCount() : 0;
}
// Row 0 is deleted until the list is empty (a must-one-check list ends empty too).
void ClearList(LuaNum handle) {
    auto* list = WndAs<CWndList>(handle);
    // The result of DeleteItem is part of the condition because a refused deletion leaves the
    // count unchanged, and the loop would never end.
    while (list && list->GetItemCount() > 0 && list->DeleteItem(0)) {
    }
}
std::tuple<int32_t, int32_t, int32_t, int32_t> GetItemRange(LuaNum handle, LuaNum row) {
    auto* list = WndAs<CWndList>(handle);
    int l = 0, t = 0, r = 0, b = 0;
    // A failed lookup returns four explicit zeros, so a partly filled rectangle never reaches the
    // script.
    if (!list || !list->GetItemRect(Row(row), &l, &t, &r, &b)) return {0, 0, 0, 0};
    return {l, t, r, b};
}
bool IsItemCheck(LuaNum handle, LuaNum row) {
    auto* list = WndAs<CWndList>(handle);
    const ListItem* item = list ? list->GetItem(Row(row)) : nullptr;
    return item && item->checked;
}
// The third argument (absent: true) selects or unselects the row.
void SetItemCheck(lua_State* L, LuaNum handle, LuaNum row) {
    // Read by hand so that an absent argument can mean true. A nil passed explicitly counts as
    // present and unselects the row, since lua_toboolean takes nil as false.
    const bool select = lua_gettop(L) < 3 || lua_toboolean(L, 3);
    if (auto* list = WndAs<CWndList>(handle)) list->SetSel(Row(row), select, true);
}
void SetListMustOneCheck(LuaNum handle, bool flag) {
    if (auto* list = WndAs<CWndList>(handle)) list->SetMustOneCheck(flag);
}
bool IsChildItem(LuaNum handle, LuaInt row) {
    auto* list = WndAs<CWndList>(handle);
    return list && list->IsChildItem(row);
}
int32_t GetListRows(LuaNum handle) {
    auto* list = WndAs<CWndList>(handle);
    return list ? list->rows : 0;
}

// ---- references ----

// The window object as a script reference (revoked when the window is destroyed).
LuaPushed GetWndPoint(lua_State* L, LuaNum handle) {
    CWndBase* w = Wnd(handle);
    const uint32_t token = w ? GetScriptRefs().Issue(w, ScriptRefKind::WindowObject, ScriptRefLife::Owned) : 0;
    if (token) lua_pushnumber(L, token);
    else lua_pushboolean(L, 0);
    return {1};
}
void SetICustom(LuaNum handle, LuaInt token) {
    auto* w = WndAs<CWndCustom>(handle);
    // A token resolves under the kind it was issued with and no other, so the two kinds that share
    // the IWndCustom type are asked for one after the other.
    auto* content = GetScriptRefs().Resolve<IWndCustom>(static_cast<uint32_t>(token.value), ScriptRefKind::CustomContent);
    // The running table game (game.getminigame) is custom content of its own kind.
    if (!content) content = GetScriptRefs().Resolve<IWndCustom>(static_cast<uint32_t>(token.value), ScriptRefKind::MiniGame);
    // A token that resolves to nothing leaves the present content in place, so passing 0 does not
    // clear it. The window keeps the object, not the token: the content has to live for as long as
    // the window uses it.
    if (w && content) w->content = content;
}
// A text an event handed over; "" for anything else and for the own character's name.
std::string GetBufferString(LuaNum token) {
    const char* text = GetScriptRefs().Resolve<const char>(token, ScriptRefKind::Text);
    if (!text) return {};
    UiOwnCharacter own;
    UiGameServices* services = GetUiGameServices();
    // The name is checked for null before strcmp, which must not get a null pointer. The
    // comparison is exact, including upper and lower case.
    if (services && services->OwnCharacter(&own) && own.name && std::strcmp(text, own.name) == 0) return {};
    // The text is copied into the result, so it stays usable after the token has expired.
    return text;
}
void SetTooltipText(LuaNum handle, std::string_view text) {
    if (CWndBase* w = Wnd(handle)) w->SetTooltipText(LuaCString(text));
}
// nil for a window without a tooltip text.
LuaPushed GetTooltipText(lua_State* L, LuaNum handle) {
    CWndBase* w = Wnd(handle);
    if (!w) lua_pushstring(L, "NULL");
    else if (!w->tooltipText || !w->tooltipText[0]) lua_pushnil(L);
    else lua_pushstring(L, w->tooltipText);
    return {1};
}

// Which targets a skill (kind 1) or an item (kind 2) may be used on: four flags.
std::tuple<bool, bool, bool, bool> GetAssistCheckboxEnableInfo(LuaInt kind, LuaInt id) {
    if (kind.value == 1) {
        const MagicDefine* magic = datas::GetMagicData(id);
        // A single set bit of the mask is enough to refuse all four targets, whatever the skill's
        // target value is.
        if (!magic || (magic->flag & 0x700C5)) return {false, false, false, false};
        const int32_t t = magic->target;
        // Target 0 sets base alone, 1 and 2 set both, and other values set neither.
        const bool base = t >= 0 && t <= 2, allowed = t == 1 || t == 2;
        const bool single = (magic->flag & 0x1000) != 0, noGroup = (magic->flag & 0x8000) != 0;
        // Flag 0x1000 switches off the first two results and 0x8000 the last two. Target 1 with
        // 0x1000 gives false, false, true, true; target 1 with 0x8000 gives true, true, false,
        // false; target 0 with neither gives true and three times false.
        return {base && !single, allowed && !single, allowed && !noGroup, allowed && !noGroup};
    }
    if (kind.value == 2) {
        const ItemDefine* item = datas::GetItemData(id);
        // A missing item record becomes -1, which no case matches, so it ends in the same four
        // false values as an unlisted target.
        switch (item ? item->target : -1) {
            case 0: return {true, false, false, false};
            case 1: return {true, true, false, false};
            case 4: return {false, false, true, false};
            case 7: return {true, true, true, true};
            default: break;
        }
    }
    return {false, false, false, false};
}

// Serves two script names, getsysmousexy and getcursorpos, so a change here shows in both.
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
    // The shift is unsigned, so a first number of 200 comes back as 200. Negative numbers do not
    // survive the round trip: -1 returns as 255 in the first place and as 16777215 in the second.
    return {v >> 24, v & 0xFFFFFF};
}
// Bit 0, 4, 8, 12 for the second to fifth window when it is enabled and checked.
int32_t GetByteIndexFromTargetBtn(LuaNum h0, LuaNum h1, LuaNum h2, LuaNum h3, LuaNum h4) {
    Wnd(h0);
    int32_t bits = 0;
    const uint32_t handles[4] = {h1, h2, h3, h4};
    for (int i = 0; i < 4; ++i) {
        CWndBase* w = Wnd(handles[i]);
        // The bits are four apart, one hexadecimal digit per window: with the second and fourth
        // windows enabled and checked the result is 0x101, or 257. A checked window that is
        // disabled does not count.
        if (w && w->enabled && w->GetCheckFlag()) bits |= 1 << (4 * i);
    }
    return bits;
}
// Replaces all 32 bits, including a packed pair or a partner id stored there before.
void SetAppData(LuaNum handle, LuaInt value) {
    if (CWndBase* w = Wnd(handle)) w->appdata = static_cast<uint32_t>(value.value);
}

// The names are what scripts call, and Lua compares them with case, so the two mixed-case rows
// must keep their spelling. A new function needs a row here to be reachable. The table has no
// closing null row, so it must be walked by its length and not handed to a Lua routine that looks
// for such a row.
constexpr luaL_Reg kRows[] = {
    {"trace", LuaFn<&Trace>},
    {"getclock", LuaFn<&GetClock>},
    {"getloop", LuaFn<&GetLoop>},
    {"getclockdur", LuaFn<&GetClockDur>},
    {"reload", LuaFn<&Reload>},
    {"setalwaysedit", LuaFn<&SetAlwaysEdit>},
    {"createscript", LuaFn<&CreateScript>},
    {"regsetting", LuaFn<&RegSetting>},
    {"regcustom", LuaFn<&RegCustom>},
    {"unregsetting", LuaFn<&UnregSetting>},
    {"changeregsetting", LuaFn<&ChangeRegSetting>},
    {"create", LuaFn<&Create>},
    {"destroy", LuaFn<&Destroy>},
    {"find", LuaFn<&Find>},
    {"msgbox", LuaFn<&MsgBox>},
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
    {"getdropdata", LuaFn<&GetDropData>},
    {"enabledropself", LuaFn<&EnableDropSelf>},
    {"modifyiconattrib", LuaFn<&ModifyIconAttrib>},
    {"isvisible", LuaFn<&IsVisible>},
    {"settitle", LuaFn<&SetTitle>},
    {"settitleint", LuaFn<&SetTitleInt>},
    {"gettitle", LuaFn<&GetTitle>},
    {"gettitleint", LuaFn<&GetTitleInt>},
    {"inputtext", LuaFn<&InputText>},
    {"setbgcolor", LuaFn<&SetBgColor>},
    {"setfgcolor", LuaFn<&SetFgColor>},
    {"getlistcheckitem", LuaFn<&GetListCheckItem>},
    {"IsListCheckItemBuyMultiple", LuaFn<&IsListCheckItemBuyMultiple>},
    {"GetListCheckItemBuyMultipleDetails", LuaFn<&GetListCheckItemBuyMultipleDetails>},
    {"setradio", LuaFn<&SetRadio>},
    {"getradio", LuaFn<&GetRadio>},
    {"ischeck", LuaFn<&IsCheck>},
    {"setcheck", LuaFn<&SetCheck>},
    {"setrange", LuaFn<&SetRange>},
    {"setpos", LuaFn<&SetPos>},
    {"getpos", LuaFn<&GetPos>},
    {"clearedit", LuaFn<&ClearEdit>},
    {"setmaxnumber", LuaFn<&SetMaxNumber>},
    {"setminnumber", LuaFn<&SetMinNumber>},
    {"addline", LuaFn<&AddLine>},
    {"copyfrom", LuaFn<&CopyFrom>},
    {"setmaxline", LuaFn<&SetMaxLine>},
    {"enablebreakline", LuaFn<&EnableBreakLine>},
    {"setlines", LuaFn<&SetLines>},
    {"setwordsperline", LuaFn<&SetWordsPerLine>},
    {"setlineheight", LuaFn<&SetLineHeight>},
    {"seticustom", LuaFn<&SetICustom>},
    {"insertitemstr", LuaFn<&InsertItemStr>},
    {"insertitemstrappnum", LuaFn<&InsertItemStrAppNum>},
    {"getitemappdata", LuaFn<&GetItemAppData>},
    {"insertitemint", LuaFn<&InsertItemInt>},
    {"setsubitemstr", LuaFn<&SetSubItemStr>},
    {"scrolllisttolast", LuaFn<&ScrollListToLast>},
    {"getitemtitle", LuaFn<&GetItemTitle>},
    {"deleteitemindex", LuaFn<&DeleteItemIndex>},
    {"getlistitemnum", LuaFn<&GetListItemNum>},
    {"clearlist", LuaFn<&ClearList>},
    {"getitemrange", LuaFn<&GetItemRange>},
    {"isitemcheck", LuaFn<&IsItemCheck>},
    {"setitemcheck", LuaFn<&SetItemCheck>},
    {"setlistmustonecheck", LuaFn<&SetListMustOneCheck>},
    {"getwndpoint", LuaFn<&GetWndPoint>},
    {"settooltiptext", LuaFn<&SetTooltipText>},
    {"gettooltiptext", LuaFn<&GetTooltipText>},
    {"getsysmousexy", LuaFn<&GetSysMouseXY>},
    {"resize", LuaFn<&Resize>},
    {"scrolledit", LuaFn<&ScrollEdit>},
    {"onedit", LuaFn<&OnEdit>},
    {"onscroll", LuaFn<&OnScroll>},
    {"getcheckitem", LuaFn<&GetListCheckItem>},
    {"ischilditem", LuaFn<&IsChildItem>},
    {"settextdelay", LuaFn<&SetTextDelay>},
    {"ismessageend", LuaFn<&IsMessageEnd>},
    {"getlines", LuaFn<&GetLines>},
    {"getlineheight", LuaFn<&GetLineHeight>},
    {"getbufferstring", LuaFn<&GetBufferString>},
    {"getcursorpos", LuaFn<&GetSysMouseXY>},
    {"resetsetting", LuaFn<&ResetSetting>},
    {"savesetting", LuaFn<&SaveSetting>},
    {"backupsetting", LuaFn<&BackupSetting>},
    {"restoresetting", LuaFn<&RestoreSetting>},
    {"setappdatafordualint", LuaFn<&SetAppDataForDualInt>},
    {"getappdatafordualint", LuaFn<&GetAppDataForDualInt>},
    {"getbyteindexfromtargetbtn", LuaFn<&GetByteIndexFromTargetBtn>},
    {"getassistcheckboxenableinfo", LuaFn<&GetAssistCheckboxEnableInfo>},
    {"setappdata", LuaFn<&SetAppData>},
    {"getlistrows", LuaFn<&GetListRows>},
};

}  // namespace

// The span takes its length from the array and stays valid for the whole run, because the table
// has static storage.
std::span<const luaL_Reg> WindowLibraryRows() { return kRows; }
