// The window base class and the custom window.
#include "client/ui/wnd/wnd_base.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "client/ui/lua/wnd_notify.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/core/clock.h"
#include "engine/util/saturate.h"

namespace {

// Implements the behaviour windows share: building from a definition, geometry, visibility,
// colours, icons, child lists, radio groups and event delivery. Windows refer to one another by
// handle and look the handle up in the manager when needed, skipping one that yields no window.
// Moves, clipping and plane changes run down the child lists, while ancestor tests climb the
// parent handles, bounded by the slot count so that a cycle cannot loop forever. Events pass the
// game services filter, the Lua handler and then the notify object, and the first refusal ends the
// chain. A custom window hands its work to a content object it does not own.
constexpr int kMaxAncestorWalk = kWndSlotCount;

}  // namespace

bool IsNavigableWindow(const CWndBase* wnd) {
    if (!wnd) return false;
    // The low byte alone decides, so a derived kind counts with its base kind: 0x105 & 0xFF is 5,
    // a button.
    switch (wnd->classCode & 0xFF) {
        case kWndKindEdit:
        case kWndKindButton:
        case kWndKindScroll:
        case kWndKindList:
        case kWndKindMultiEdit:
        case kWndKindTree: return true;
        default: break;
    }
    return wnd->definitionId == 510 || wnd->definitionId == 521 || wnd->definitionId == 185;
}

CWndBase::~CWndBase() = default;

bool CWndBase::Create(const WndDefinition& def, WndHandle parent, uint32_t extraStyle) {
    style = def.style | extraStyle;
    parentHandle = parent;
    definitionId = def.id;
    const CWndBase* p = manager ? manager->GetWnd(parent) : nullptr;
    if (p) {
        // Definition positions are relative to the parent's content, but windows store absolute
        // ones: parent left 100, content offset 5 and x 20 give left 125. The sum is made in 64
        // bits so that it saturates instead of overflowing.
        left = ClampToInt32(int64_t{p->left} + p->contentOffsetX + def.x);
        top = ClampToInt32(int64_t{p->top} + p->contentOffsetY + def.y);
    } else {
        left = def.x;
        top = def.y;
    }
    // Right and bottom are inclusive: left 125 and width 50 give right 174, from which Width()
    // gets 50 back.
    right = ClampToInt32(int64_t{left} + def.width - 1);
    bottom = ClampToInt32(int64_t{top} + def.height - 1);
    // Only a range with all four values unset falls back to the whole window; one set value makes
    // all four count as they stand.
    const auto range = [&](const int32_t (&r)[4], int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
        if (r[0] == kWndRangeNone && r[1] == kWndRangeNone && r[2] == kWndRangeNone && r[3] == kWndRangeNone) {
            x = 0;
            y = 0;
            w = def.width;
            h = def.height;
        } else {
            x = r[0];
            y = r[1];
            w = r[2];
            h = r[3];
        }
    };
    range(def.fill, fillX, fillY, fillWidth, fillHeight);
    range(def.work, workX, workY, workWidth, workHeight);
    SetBgColor(def.bcolor);
    SetFgColor(def.fcolor);
    font = def.font;
    if (def.icon != 0) SetIcon(def.icon, nullptr);
    if (style & kWndStyleFrame)
        for (int i = 0; i < 9; ++i) SetIconSlot(framePieces[i], def.puzzle[i]);
    if (def.tooltip != 0) {
        tooltipDefId = def.tooltip;
        tooltipDelay = def.tooldelay;
        tooltipFlag = 1;
    }
    // Only the pointer is kept, so the text must outlive the window.
    if (def.tooltext && def.tooltext[0]) tooltipText = def.tooltext;
    if (def.appdata != 0) appdata = def.appdata;
    handlers = def.handlers;
    // Cached so that Process need not search the map each time. Code that changes the update
    // handler later must change this flag too.
    hasOnUpdate = handlers.count(kWndEvUpdate) ? 1 : 0;
    return true;
}

void CWndBase::Draw() {
    // The fill goes either under the icon and frame or over them, never both; the window state
    // picks the colour entry.
    if (!backgroundLast) FillBackground(FillLeft(), FillTop(), fillWidth, fillHeight, state);
    if (mainIcon)
        mainIcon->Draw(ClampToInt32(int64_t{left} + contentOffsetX), ClampToInt32(int64_t{top} + contentOffsetY), plane, Width(),
                       Height());
    if (HasFramePieces()) DrawFrame();
    if (backgroundLast) FillBackground(FillLeft(), FillTop(), fillWidth, fillHeight, state);
}

WndHandle CWndBase::HitTest(int x, int y, int, uint32_t) { return IsPointInside(x, y) ? handle : 0; }

void CWndBase::Process() {
    if (mainIcon) mainIcon->Animate();
    // Stays last, because the handler may destroy this window.
    if (hasOnUpdate) FireEvent(kWndEvUpdate, ClockTickCount(), UiLogicTickCount());
}

// The fields start out as visible and enabled, so only a set disabled bit or a missing visible bit
// needs action here.
void CWndBase::PostCreate() {
    if (style & kWndStyleDisabled) Enable(false);
    if (!(style & kWndStyleVisible)) Show(false);
}

void CWndBase::SetState(int32_t newState) {
    // The state number doubles as the main icon's frame number, so the icon is touched only on a
    // real change.
    if (newState == state) return;
    state = newState;
    if (mainIcon) mainIcon->SetFrame(newState);
}

void CWndBase::GetCenter(int* x, int* y) const {
    // Adding the inclusive size halved rounds toward the far edge: left 10 and right 19 give 10 +
    // 10 / 2 = 15.
    if (x) *x = ClampToInt32(int64_t{left} + (int64_t{right} - left + 1) / 2);
    if (y) *y = ClampToInt32(int64_t{top} + (int64_t{bottom} - top + 1) / 2);
}

// The tooltip forwards to the first tooltip window are in wnd_tooltip.cpp.

void CWndBase::Resize(int width, int height) {
    // The differences must be taken before right and bottom change, since Width() and Height()
    // read them. Fill and work areas grow by the same amount as the window: going from 100 to 120
    // wide turns a fill width of 80 into 100. Children are not resized.
    const int64_t dw = int64_t{width} - Width();
    const int64_t dh = int64_t{height} - Height();
    right = ClampToInt32(int64_t{left} + width - 1);
    bottom = ClampToInt32(int64_t{top} + height - 1);
    fillWidth = ClampToInt32(fillWidth + dw);
    workWidth = ClampToInt32(workWidth + dw);
    fillHeight = ClampToInt32(fillHeight + dh);
    workHeight = ClampToInt32(workHeight + dh);
}

bool CWndBase::IsPointInside(int x, int y) const {
    if (x < left || x > right || y < top || y > bottom) return false;
    // A clip width of zero or less means no clipping. The clip's far edges are exclusive, unlike
    // the window's own: clipX 10 and clipWidth 5 admit x from 10 to 14.
    if (clipWidth > 0) {
        if (int64_t{x} < clipX || int64_t{x} >= int64_t{clipX} + clipWidth) return false;
        if (int64_t{y} < clipY || int64_t{y} >= int64_t{clipY} + clipHeight) return false;
    }
    return true;
}

// Children hold absolute positions, so the whole subtree has to move by the same delta. A window
// listed as its own child is skipped, as it would recurse without end.
void CWndBase::Offset(int dx, int dy) {
    left = ClampToInt32(int64_t{left} + dx);
    right = ClampToInt32(int64_t{right} + dx);
    top = ClampToInt32(int64_t{top} + dy);
    bottom = ClampToInt32(int64_t{bottom} + dy);
    if (!manager) return;
    for (WndHandle h : children)
        if (CWndBase* child = manager->GetWnd(h); child && child != this) child->Offset(dx, dy);
}

void CWndBase::LimitMove(int x, int y, const CWndBase* below) {
    // The conditional yields a temporary copy of the area, which the reference keeps alive to the
    // end of the method.
    const WndRect& area = manager ? manager->navArea : WndRect{};
    const int64_t w = Width(), h = Height();
    int64_t nx = x, ny = y;
    // The area's right edge is exclusive: with right 1024, a window 200 wide asked to go to 900
    // lands at 824, so its last column is 1023.
    if (nx < area.left)
        nx = area.left;
    else if (nx + w > area.right)
        nx = area.right - w;
    // A window pushed above the area goes directly under `below` when one is given; the + 1 is
    // there because bottom is inclusive.
    if (ny < area.top)
        ny = below ? int64_t{below->bottom} + 1 : area.top;
    else if (ny + h > area.bottom)
        ny = area.bottom - h;
    MoveTo(ClampToInt32(nx), ClampToInt32(ny));
}

// The rectangle replaces whatever clip the descendants had; it is not intersected with theirs.
void CWndBase::SetClipping(int x, int y, int w, int h) {
    clipX = x;
    clipY = y;
    clipWidth = w;
    clipHeight = h;
    if (!manager) return;
    for (WndHandle hd : children)
        if (CWndBase* child = manager->GetWnd(hd); child && child != this) child->SetClipping(x, y, w, h);
}

void CWndBase::SetPlane(int depth) {
    plane = depth;
    if (!manager) return;
    for (WndHandle h : children)
        if (CWndBase* child = manager->GetWnd(h); child && child != this) child->SetPlane(depth);
}

void CWndBase::Show(bool show) {
    // A repeated call with the same value does nothing, so showing a visible window again does not
    // move the focus.
    if ((visible != 0) == show) return;
    if (!show) {
        visible = 0;
        if (manager) {
            // A hidden window must not keep the capture or stay in the navigable list.
            if (manager->captureHandle == handle) manager->captureHandle = 0;
            if (IsNavigableWindow(this)) manager->RemoveNavigable(this);
        }
        return;
    }
    visible = 1;
    runState = 2;
    if (manager) {
        // A disabled window is left out here; Enable adds it later, provided it is visible by
        // then.
        if (IsNavigableWindow(this) && enabled && handle) manager->AddNavigable(this);
        manager->FocusFirst(this);
    }
}

void CWndBase::Enable(bool enable) {
    enabled = enable ? 1 : 0;
    // There is no early return for an unchanged value, so AddNavigable can be called again for a
    // window that was already enabled. Hidden windows are left to Show.
    if (manager && handle && visible && IsNavigableWindow(this)) {
        if (enable)
            manager->AddNavigable(this);
        else
            manager->RemoveNavigable(this);
    }
    const int32_t wanted = enable ? kWndStateNormal : kWndStateDisable;
    // Enabling leaves a window in the normal state as it is; focus and down become normal.
    if (wanted != state) {
        SetState(wanted);
        // The arrows have a state of their own, so a scroll bar has to pass the change on to them.
        if (auto* scroll = IsKind(kWndKindScroll) ? dynamic_cast<CWndScroll*>(this) : nullptr)
            scroll->SetArrowState(wanted);
    }
}

// Climbs n parents: 1 gives the parent, 2 the grandparent. When the chain is shorter, the topmost
// ancestor reached is returned; 0 means n was below 1 or there is no parent.
WndHandle CWndBase::GetAncestor(int n) const {
    WndHandle result = 0;
    const CWndBase* w = this;
    for (int i = 0; i < n && i < kMaxAncestorWalk && manager; ++i) {
        const CWndBase* parent = manager->GetWnd(w->parentHandle);
        if (!parent) break;
        result = parent->handle;
        w = parent;
    }
    return result;
}

namespace {
// Tests start at the parent, so the window's own flags do not count. Without a manager no handle
// can be resolved and the answer is false.
template <typename Test>
bool AnyAncestor(const CWndBase* w, Test test) {
    if (!w->manager) return false;
    const CWndBase* p = w->manager->GetWnd(w->parentHandle);
    for (int i = 0; p && i < kMaxAncestorWalk; ++i) {
        if (test(p)) return true;
        p = w->manager->GetWnd(p->parentHandle);
    }
    return false;
}
}  // namespace

// Show changes only the window's own flag, so a child of a hidden parent still has `visible` set;
// this walk is what detects that case.
bool CWndBase::HasHiddenAncestor() const {
    return AnyAncestor(this, [](const CWndBase* p) { return !p->visible; });
}
bool CWndBase::HasModalAncestor() const {
    return AnyAncestor(this, [](const CWndBase* p) { return (p->style & kWndStyleModal) != 0; });
}
bool CWndBase::HasBlockedAncestor() const {
    return AnyAncestor(this, [](const CWndBase* p) { return !p->visible || !p->enabled; });
}

// The topmost window's run state answers for its whole tree; a window without a parent answers
// with its own.
int32_t CWndBase::GetRunState() const {
    const CWndBase* w = this;
    for (int i = 0; manager && i < kMaxAncestorWalk; ++i) {
        const CWndBase* parent = manager->GetWnd(w->parentHandle);
        if (!parent) break;
        w = parent;
    }
    return w->runState;
}

void CWndBase::SetBgColor(int colorId) {
    // Freeing the owned set leaves bgColors dangling if it pointed there, so it is reassigned
    // before returning.
    ownedBackground_.reset();
    ownsBackground = 0;
    bgColors = (colorId == 0 || !manager) ? nullptr : manager->GetColorSet(colorId);
}

void CWndBase::SetFgColor(int colorId) {
    fgColors = (colorId == 0 || !manager) ? nullptr : manager->GetColorSet(colorId);
}

void CWndBase::SetBgColorRGB(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (!ownedBackground_) ownedBackground_ = std::make_unique<ColorSet>();
    // Every entry gets the same colour, so the background no longer varies with the window state.
    for (ColorEntry& e : ownedBackground_->entry) e = {r, g, b, a};
    bgColors = ownedBackground_.get();
    ownsBackground = 1;
}

void CWndBase::FillBackground(int x, int y, int w, int h, int entry) {
    uint32_t colour;
    bool half;
    // `colour` and `half` are written only when this returns true, so neither may be read after a
    // false.
    if (!BackgroundFill(entry, &colour, &half)) return;
    if (half)
        Painter().FillRectHalf(x, y, w, h, colour, plane);
    else
        Painter().FillRect(x, y, w, h, colour, plane);
}

void CWndBase::SetIcon(int iconId, const void* item) {
    SetIconSlot(mainIcon, iconId);
    // 0x105 is not below 256, so IsKind compares the full class code and a plain button (5) does
    // not get the item rule.
    if (IsKind(0x105)) SetIconItemRule(iconId, item);
}

void CWndBase::SetIconSlot(std::unique_ptr<CIconShape>& slot, int iconId) {
    if (iconId == 0) {
        slot.reset();
        return;
    }
    // The drawing walk skips Draw while this flag is set, so an icon added without clearing it
    // would not appear.
    plainBackground = 0;
    if (!slot) slot = std::make_unique<CIconShape>();
    slot->Init(manager ? manager->GetIconDefinition(iconId) : nullptr);
}

void CWndBase::SetIconImage(const uint16_t* pixels, int width, int height, const uint8_t* mask) {
    plainBackground = 0;
    if (!mainIcon) mainIcon = std::make_unique<CIconShape>();
    mainIcon->SetBitmap(pixels, width, height, mask);
}

void CWndBase::ModifyStyle(uint32_t add, uint32_t remove) {
    const uint32_t before = style;
    // Removal wins when a bit is in both masks: style 0x1 with add 0xC and remove 0x4 becomes 0x9.
    style = (style | add) & ~remove;
    if (manager && ((before ^ style) & kWndStyleChild)) manager->WindowTreeChanged();
}

// Lists the child and sets its child style, but leaves its parentHandle alone; the ancestor walks
// and the radio groups depend on that handle. Duplicates are not filtered out.
void CWndBase::AddChild(WndHandle child) {
    children.push_back(child);
    if (manager) manager->WindowTreeChanged();
    if (manager)
        if (CWndBase* c = manager->GetWnd(child)) c->style |= kWndStyleChild;
}

void CWndBase::RemoveChild(WndHandle child) {
    // Erases every occurrence of the handle, so a child added twice is gone after one call.
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
    if (manager) manager->WindowTreeChanged();
    if (manager)
        if (CWndBase* c = manager->GetWnd(child)) c->style &= ~kWndStyleChild;
}

void CWndBase::DestroyChildren() {
    if (!manager) {
        children.clear();
        return;
    }
    // The loop runs over a copy, so a destroy that edits `children` cannot invalidate the
    // iteration. Handles are looked up one by one, since an earlier destroy may have taken a later
    // window with it.
    const std::vector<WndHandle> copy = children;
    for (WndHandle h : copy) {
        CWndBase* child = manager->GetWnd(h);
        // A listed window that has lost its child style is only dropped from the list, not
        // destroyed.
        if (child && (child->style & kWndStyleChild)) manager->DestroyWnd(h);
    }
    children.clear();
    manager->WindowTreeChanged();
}

void CWndBase::DestroyTooltipWnds() {
    for (WndHandle& h : tooltipHandles) {
        if (h && manager) manager->DestroyWnd(h);
        // Zeroing the slot keeps a second call from destroying a handle again.
        h = 0;
    }
}

namespace {
// The siblings of a radio group that `self` belongs to, in definition order. The child list
// holds the children in reverse definition order.
std::vector<CWndBase*> RadioGroup(const CWndBase* self) {
    std::vector<CWndBase*> group;
    if (!self->manager) return group;
    const CWndBase* parent = self->manager->GetWnd(self->parentHandle);
    if (!parent) return group;
    std::vector<CWndBase*> siblings;
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it)
        if (CWndBase* s = self->manager->GetWnd(*it)) siblings.push_back(s);
    std::vector<CWndBase*> current;
    bool open = false;
    for (CWndBase* s : siblings) {
        // A group opens at a RadioFirst sibling and closes at RadioLast. With A (first), B (radio
        // 1), C (last) and a plain D, asking for B returns A, B, C, and asking for D returns
        // nothing.
        if (s->style & kWndStyleRadioFirst) {
            current.clear();
            open = true;
        }
        if (!open) continue;
        if (!(s->style & (kWndStyleRadioFirst | kWndStyleRadio1 | kWndStyleRadio2 | kWndStyleRadioLast))) {
            open = false;
            current.clear();
            continue;
        }
        current.push_back(s);
        if (s->style & kWndStyleRadioLast) {
            if (std::find(current.begin(), current.end(), self) != current.end()) return current;
            open = false;
            current.clear();
        }
    }
    // A group still open when the siblings run out counts as well, even without a RadioLast.
    if (std::find(current.begin(), current.end(), self) != current.end()) return current;
    return group;
}
}  // namespace

// Gives the position of the first checked member in definition order, or -1 when none is checked
// or the window is in no group.
int CWndBase::GetRadioIndex() const {
    const std::vector<CWndBase*> group = RadioGroup(this);
    for (size_t i = 0; i < group.size(); ++i)
        if (group[i]->GetCheckFlag()) return static_cast<int>(i);
    return -1;
}

void CWndBase::SetRadioIndex(int n) {
    const std::vector<CWndBase*> group = RadioGroup(this);
    // Each member is set, not just the chosen one, so the others lose their check; an index
    // outside the group, such as -1, clears them all.
    for (size_t i = 0; i < group.size(); ++i) group[i]->SetCheckFlag(static_cast<int>(i) == n);
}

int CWndBase::FireEvent(int event, uint32_t p1, uint32_t p2) {
    if (!manager) return 1;
    // The guard keeps a window destroyed by a handler in memory, so the member reads after the Lua
    // call stay valid.
    CWndManager::WalkGuard guard(manager);
    // Copied before any receiver runs, since a handler may destroy the window.
    const WndHandle self = handle;
    const int id = definitionId;
    if (UiGameServices* services = GetUiGameServices())
        if (services->ItemLockFilter(this, event)) return 0;
    if (CallLuaWndHandler(this, event, id, p1, p2) == 0) return 0;
    // The handler may have destroyed this window: the object is parked until the outermost walk
    // returns, but its notify is not called any more.
    if (notify && manager->GetWnd(self) == this) {
        if (notify->OnNotify(this, event, id, p1, p2) == 0) return 0;
    }
    // Reached only when no receiver returned 0; one that stops a drop event also leaves the drag
    // uncancelled here.
    if (event == kWndEvDrop || event == kWndEvDropX) manager->CancelDrag();
    return 1;
}

namespace {
// The live custom windows, so that a content object can be taken out of every one of them when
// it is deleted. Windows live on the window thread; the lock only keeps the list whole should a
// second manager (a test's) build windows elsewhere.
struct CustomHosts {
    std::mutex lock;
    std::vector<CWndCustom*> hosts;
};
CustomHosts& Hosts() {
    static CustomHosts* hosts = new CustomHosts;  // outlives every window at exit
    return *hosts;
}
}  // namespace

// Content may be deleted before the windows that show it: clearing their pointers makes their
// draw, mouse and process calls skip it.
IWndCustom::~IWndCustom() {
    CustomHosts& h = Hosts();
    std::lock_guard<std::mutex> hold(h.lock);
    for (CWndCustom* host : h.hosts)
        if (host->content == this) host->content = nullptr;
}

CWndCustom::CWndCustom() {
    CustomHosts& h = Hosts();
    std::lock_guard<std::mutex> hold(h.lock);
    h.hosts.push_back(this);
}

// Only the registration is removed; the content is not owned and lives on.
CWndCustom::~CWndCustom() {
    CustomHosts& h = Hosts();
    std::lock_guard<std::mutex> hold(h.lock);
    std::erase(h.hosts, this);
}

// The base Draw is not called, so background, icon and frame are not painted. The content gets the
// window's absolute position and is clipped to its rectangle; the push and pop must stay paired.
void CWndCustom::Draw() {
    if (!content) return;
    UiPainter& painter = Painter();
    painter.PushClipRect();
    painter.SetClipRect(left, top, Width(), Height());
    content->Draw(left, top);
    painter.PopClipRect();
}

WndHandle CWndCustom::HitTest(int x, int y, int wheel, uint32_t mouseCode) {
    WndHandle answer = handle;
    // The content is called even when the point lies outside, with window-relative coordinates
    // that can then be negative: x 90 with left 100 gives -10. Its answer counts only for a point
    // inside.
    if (content) answer = content->OnMouse(handle, x - left, y - top, wheel, mouseCode);
    return IsPointInside(x, y) ? answer : 0;
}

// Replaces the base version, so neither icon animation nor the update event runs from here.
void CWndCustom::Process() {
    if (content) content->Process();
}

void CWndCustom::ProcessInactive() {
    if (content) content->ProcessInactive();
}
