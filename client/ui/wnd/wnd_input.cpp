// Input routing, once per logic tick: the walk of the windows from the top, hover, drag and drop,
// moving windows with the mouse, help mode, the focus events and the delivery of the queue.
#include <algorithm>
#include <vector>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/shape/shape_cache.h"

namespace {

// A code holds the button in its low bits, 1 left and 2 right; bit 31 marks the tick of the press.
constexpr uint32_t kMouseNone = 0;
constexpr uint32_t kMouseLeftHeld = 1;
constexpr uint32_t kMouseRightHeld = 2;
constexpr uint32_t kMouseLeftPress = 0x80000001u;
constexpr uint32_t kMouseRightPress = 0x80000002u;

// What one tick of ProcessInput collects on its way.
struct InputTick {
    int x = 0, y = 0, wheel = 0;
    uint32_t code = kMouseNone;
    WndHandle hit = 0;
    bool taken = false;          // a window took the mouse
    WndHandle lostHover = 0;     // its tooltips go
    WndHandle gainedHover = 0;   // its tooltips open
    std::vector<WndHandle> destroyList;
    bool dropX = false;
    bool clearMouse = false;
};

// The left button is asked first, press before hold, so a right press while the left is held still
// gives kMouseLeftHeld.
uint32_t MouseCode(UiInput& in) {
    if (in.MouseIsPressed(0)) return kMouseLeftPress;
    if (in.MouseIsDown(0)) return kMouseLeftHeld;
    if (in.MouseIsPressed(1)) return kMouseRightPress;
    if (in.MouseIsDown(1)) return kMouseRightHeld;
    return kMouseNone;
}

// x takes the high 16 bits and y the low ones. The mask keeps a negative y out of x: (3, -1) packs
// to 0x0003FFFF.
uint32_t PackPoint(int x, int y) {
    return static_cast<uint32_t>(x) << 16 | (static_cast<uint32_t>(y) & 0xFFFF);
}

// The handles in z-order from the top, taken before a walk: windows destroyed during the walk
// are skipped as their handles stop resolving, windows created during it wait for the next tick.
std::vector<WndHandle> TopDownSnapshot(const CWndManager& m) { return m.TopDownOrder(); }

// Hidden (or disabled, with `blocked`) itself or by an ancestor; the walk asks for every window
// every tick, so the parent chain is followed here without further calls.
template <bool kSelf, bool kBlocked>
bool UnderHidden(const CWndManager& m, const CWndBase* w) {
    // kSelf tests the window's own visible flag; kBlocked counts disabled ancestors, but not a
    // disabled window itself.
    if (kSelf && !w->visible) return true;
    WndHandle p = w->parentHandle;
    // The step limit ends the walk even if parent handles formed a loop. A parent that doesn't
    // resolve ends the chain as if it were the top.
    for (int guard = 0; p != 0 && guard < kWndSlotCount; ++guard) {
        const CWndBase* parent = m.GetWnd(p);
        if (!parent) break;
        if (!parent->visible || (kBlocked && !parent->enabled)) return true;
        p = parent->parentHandle;
    }
    return false;
}

// A dropType of -1 takes any record. Otherwise the types must match and the sets share a bit:
// dropSet 6 takes set 2 but not set 1.
bool Accepts(const CWndBase& target, const DragRecord& record) {
    if (target.dropType == -1) return true;
    return static_cast<uint32_t>(target.dropType) == record.type && (target.dropSet & record.set) != 0;
}

}  // namespace

void CWndManager::CancelDrag() {
    drag.data = nullptr;
    SetCursorDragShape(nullptr);
}

void CWndManager::SetHelpMode(bool on) {
    helpMode = on ? 1 : 0;
    SetCursorDragShape(on ? LoadLocalShape("wnd01\\q") : nullptr);
}

// Replaces the wanted step in dxp and dyp with the step really made, each axis on its own. True
// means an edge jumped to a bound it came within snap of. Only the edge leading the motion is
// tested, so a window moving away is not pulled back. With left 10, bound 0 and snap 8, a step of
// -6 becomes -10 and snaps, while -15 is cut to -10 and returns false.
bool CWndManager::MoveClamped(CWndBase& wnd, int* dxp, int* dyp, const WndRect& bounds, int snap) {
    bool snapped = false;
    const auto clamp = [&](int64_t lo, int64_t hi, int64_t loBound, int64_t hiBound, int* d) {
        int64_t v = *d;
        if (v < 0) {
            const int64_t edge = lo + v;
            if (edge < loBound)
                v = std::min<int64_t>(0, loBound - lo);  // stops at the bound, never pushed back
            else if (edge < loBound + snap) {
                v = loBound - lo;
                snapped = true;
            }
        } else if (v > 0) {
            const int64_t edge = hi + v;
            if (edge > hiBound)
                v = std::max<int64_t>(0, hiBound - hi);
            else if (edge > hiBound - snap) {
                v = hiBound - hi;
                snapped = true;
            }
        }
        *d = static_cast<int>(v);
    };
    clamp(wnd.left, wnd.right, bounds.left, bounds.right, dxp);
    clamp(wnd.top, wnd.bottom, bounds.top, bounds.bottom, dyp);
    if (*dxp != 0 || *dyp != 0) wnd.Offset(*dxp, *dyp);
    return snapped;
}

void CWndManager::MoveWindowTick(int x, int y, uint32_t mouseCode, WndHandle hit) {
    const bool leftHeld = mouseCode == kMouseLeftHeld || mouseCode == kMouseLeftPress;
    if (movingHandle) {
        CWndBase* moving = GetWnd(movingHandle);
        if (moving && leftHeld) {
            int dx = x - lastMouseX, dy = y - lastMouseY;
            if (dx == 0 && dy == 0) return;
            const bool snapped = MoveClamped(*moving, &dx, &dy, moveBounds, snapDistance);
            // Advancing by the step really made keeps the grabbed point: a mouse that ran 5 pixels
            // past the bound must come back those 5 before the window follows.
            lastMouseX += dx;
            lastMouseY += dy;
            // A snap moves the window further than the mouse went. Unless the cursor is set to
            // match, the next tick would see a step back and pull the window off the edge.
            if (snapped) Input().SetMousePos(lastMouseX, lastMouseY);
            return;
        }
        movingHandle = 0;
    }
    if (mouseCode != kMouseLeftPress) return;
    CWndBase* target = GetWnd(hit);
    if (!target) return;
    const bool plainKind = target->IsKind(kWndKindBase) || target->IsKind(kWndKindStatic) ||
                           target->IsKind(kWndKindMultiStatic) || target->IsKind(kWndKindProgress);
    // A press on one of these kinds moves the top-level window around it, unless its style says it
    // moves itself.
    if (plainKind && !(target->style & kWndStyleMoveSelf)) target = GetWnd(TopLevelOf(hit));
    if (!target || !target->enabled || !(target->style & kWndStyleMovable)) return;
    movingHandle = target->handle;
    lastMouseX = x;
    lastMouseY = y;
}

WndHandle CWndManager::HelpModeTick(uint32_t mouseCode, int x, int y) {
    if (mouseCode == kMouseRightPress) {
        SetHelpMode(false);
        return 0;
    }
    if (mouseCode != kMouseLeftPress) return 0;
    WalkGuard guard(this);
    WndHandle result = 0;
    for (WndHandle h : TopDownSnapshot(*this)) {
        CWndBase* w = GetWnd(h);
        if (!w || !w->visible || w->HasHiddenAncestor()) continue;
        if (w->IsPointInside(x, y)) {
            result = h;
            w->FireEvent(kWndEvHelp, static_cast<uint32_t>(w->definitionId), 0);
            // The help handler may have destroyed the window, so the handle must still resolve to
            // the same object before w is used.
            if (GetWnd(h) == w) w->Process();
            break;
        }
        w->Process();
    }
    SetHelpMode(false);
    return result;
}

namespace {

// The normal walk of one window; returns with t updated.
void WalkWindow(CWndManager& m, CWndBase* w, InputTick& t) {
    const WndHandle h = w->handle;
    if (UnderHidden<true, false>(m, w)) {
        w->ProcessInactive();
        return;
    }
    // A window higher up took the mouse; this one still gets its Process, but no tooltip or hit
    // test.
    if (t.taken) {
        w->Process();
        return;
    }
    m.TooltipTick(w, t.x, t.y, t.code);
    if (m.GetWnd(h) != w) return;
    bool tookHere = false;
    if (w->enabled) {
        // While the wheel turns over it, such a window is left out of the hit test, so windows
        // below can take the wheel.
        const bool wheelThrough = (w->style & kWndStyleWheelThrough) && t.wheel != 0 && w->IsPointInside(t.x, t.y);
        if (!UnderHidden<false, true>(m, w) && !(w->style & kWndStyleNoMouse) && !wheelThrough) {
            // Read before the hit test, because the press may start a drag inside it, and that
            // same press must not also drop the record.
            const bool dragBefore = m.drag.data != nullptr;
            t.hit = w->HitTest(t.x, t.y, t.wheel, t.code);
            if (m.GetWnd(h) != w) {  // the hit test destroyed the window
                // A hit still counts as taken, so the press does not go on to the windows below.
                t.taken = t.hit != 0;
                return;
            }
            if (t.hit != 0) {
                t.taken = tookHere = true;
                if (t.code == kMouseLeftPress) m.focusHandle = h;
                if (m.drag.mode == 1 && t.code == kMouseLeftPress &&
                    (w->style & (kWndStyleDragSource | kWndStyleDropTarget))) {
                    const uint32_t point = PackPoint(t.x, t.y);
                    if (m.drag.data && (w->style & kWndStyleDropTarget)) {
                        const bool beganInHitTest = !dragBefore;
                        if (!beganInHitTest && Accepts(*w, *m.drag.data)) {
                            // Own drops are told by definition id, not by handle: another window
                            // made from the same definition also cancels the drag, unless
                            // acceptOwnDrops is 1.
                            if (w->acceptOwnDrops != 1 &&
                                static_cast<uint32_t>(w->definitionId) == m.drag.data->sourceDefId) {
                                m.CancelDrag();
                            } else {
                                const uint32_t token = GetScriptRefs().Issue(m.drag.data, ScriptRefKind::DragRecord,
                                                                             ScriptRefLife::Transient);
                                w->FireEvent(kWndEvDrop, point, token);
                            }
                        }
                    } else if ((w->style & kWndStyleDragSource) && !w->IsKind(kWndKindList) &&
                               !w->IsKind(kWndKindTree)) {
                        const uint32_t token =
                            GetScriptRefs().Issue(&m.drag, ScriptRefKind::DragState, ScriptRefLife::Transient);
                        w->FireEvent(kWndEvDrag, point, token);
                    }
                    if (m.GetWnd(h) != w) return;
                }
            }
        }
    } else if (w->IsPointInside(t.x, t.y)) {
        // A disabled window under the pointer swallows the mouse without gaining focus, so the
        // click does not fall through.
        t.hit = h;
        t.taken = tookHere = true;
    }
    // An enabled modal window takes the mouse even when missed, which shuts out the windows after
    // it in the order. If it is also a popup, a press outside closes it once the walk is over.
    if (!t.taken && w->enabled && (w->style & kWndStyleModal)) {
        t.hit = h;
        t.taken = tookHere = true;
        if ((w->style & kWndStylePopup) && (t.code == kMouseLeftPress || t.code == kMouseRightPress))
            t.destroyList.push_back(h);
    }
    // A modal window that took the mouse from outside does not become the hovered one. The move
    // events are queued, so their handlers do not run in mid-walk.
    if (tookHere && m.hoverWnd != w && w->IsPointInside(t.x, t.y)) {
        if (CWndBase* old = m.hoverWnd) {
            if (old->enabled) old->SetState(kWndStateNormal);
            m.PostEvent(old->handle, kWndEvMoveOut, 0, 0);
            t.lostHover = old->handle;
        }
        m.hoverWnd = w;
        m.PostEvent(h, kWndEvMoveIn, 0, 0);
        t.gainedHover = h;
    }
    w->Process();
}

}  // namespace

// Tab, a cancelled drag and help mode each end the tick early, and events already queued then stay
// for a later tick. Otherwise the walk settles who has the mouse before hover, raising, tooltips,
// popups, moves and focus act on it, and the queue goes last. Returns the hit handle, else the
// moving window; all bits set means a right press cancelled a drag.
WndHandle CWndManager::ProcessInput() {
    WalkGuard guard(this);
    UiInput& in = Input();
    InputTick t;
    hitHandle = 0;
    in.GetMousePos(&t.x, &t.y);
    t.wheel = in.GetMouseWheel();
    drag.activeAtTickStart = drag.data ? 1 : 0;

    if (in.TabPressed()) {
        TabNext();
        return 0;
    }
    t.code = MouseCode(in);
    if (t.code == kMouseRightPress && drag.data) {
        CancelDrag();
        return static_cast<WndHandle>(-1);
    }
    if (helpMode && !drag.data) return HelpModeTick(t.code, t.x, t.y);

    const std::vector<WndHandle> order = TopDownSnapshot(*this);
    if (!GetWnd(captureHandle)) captureHandle = 0;
    if (captureHandle == 0) {
        for (WndHandle h : order)
            if (CWndBase* w = GetWnd(h)) WalkWindow(*this, w, t);
        if (drag.mode == 1 && t.code == kMouseLeftPress && drag.data && !t.taken) {
            t.dropX = true;
            if (CWndBase* source = GetWnd(drag.data->sourceHandle)) {
                const uint32_t token =
                    GetScriptRefs().Issue(drag.data, ScriptRefKind::DragRecord, ScriptRefLife::Transient);
                PostEvent(source->handle, kWndEvDropX, PackPoint(t.x, t.y), token);
            } else {
                // Nobody is left to end the drag: it ends here rather than outliving its source.
                CancelDrag();
            }
        }
    } else {
        for (WndHandle h : order) {
            CWndBase* w = GetWnd(h);
            if (!w || !w->visible || w->HasHiddenAncestor()) continue;
            // Under capture the other visible windows are just processed. The captured one is
            // hit-tested wherever the pointer is, and a miss still counts as its hit.
            if (h == captureHandle) {
                TooltipTick(w, t.x, t.y, t.code);
                if (GetWnd(h) != w) continue;
                t.hit = w->HitTest(t.x, t.y, t.wheel, t.code);
                if (t.hit == 0) t.hit = captureHandle;
                t.taken = true;
                if (GetWnd(h) != w) continue;
                hoverWnd = w;
            }
            w->Process();
        }
    }
    hitHandle = t.hit;

    if (!t.taken && hoverWnd) {
        CWndBase* old = hoverWnd;
        // Cleared before the event fires, so the handler finds no hovered window.
        hoverWnd = nullptr;
        if (old->enabled) old->SetState(kWndStateNormal);
        t.lostHover = old->handle;
        old->FireEvent(kWndEvMoveOut, 0, 0);
    }
    if (t.taken && t.code == kMouseLeftPress && GetTopModalWnd() == 0) BringToFront(TopLevelOf(t.hit));
    if (CWndBase* lost = GetWnd(t.lostHover)) lost->DestroyTooltipWnds();
    if (CWndBase* gained = GetWnd(t.gainedHover)) OpenTooltip(gained);
    for (WndHandle h : t.destroyList) DestroyWnd(h);
    MoveWindowTick(t.x, t.y, t.code, t.hit);
    // Compared with the last tick's focus, so several changes within one tick give a single pair
    // of events: the loser gets 0 first, then the winner 1.
    if (focusHandle != previousFocusHandle) {
        // A side that is no window takes no place in the queue.
        if (previousFocusHandle) PostEvent(previousFocusHandle, kWndEvFocus, 0, 0);
        if (focusHandle) PostEvent(focusHandle, kWndEvFocus, 1, 0);
        previousFocusHandle = focusHandle;
    }
    // Events posted while delivering are appended and delivered in the same pass.
    for (int i = 0; i < pendingEventCount && i < kMaxPendingEvents; ++i) {
        // Copied, because a handler may post more events into the same array during its delivery.
        const PendingWndEvent e = pendingEvents[i];
        CWndBase* w = GetWnd(e.handle);
        if (!w) continue;
        if (e.event == kWndEvCommand || e.event == kWndEvCommandEx) t.clearMouse = true;
        const int result = w->FireEvent(e.event, e.p1, e.p2);
        if (e.event == kWndEvClose && result == 1) DestroyWnd(e.handle);
    }
    pendingEventCount = 0;
    if (t.dropX || t.clearMouse) in.ClearMouseState();
    return t.hit ? t.hit : movingHandle;
}
