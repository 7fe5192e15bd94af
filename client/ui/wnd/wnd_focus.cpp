// Keyboard focus and pad navigation: the focus targets, the first focus target of a new or shown
// window, Tab, the next focus target when the focus window goes, and the nearest navigable
// window in a direction.
#include "client/ui/wnd/wnd_focus.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "client/ui/wnd/wnd_manager.h"

namespace {

// Moves the keyboard focus by rewriting the manager's focusHandle, and scores windows for
// directional navigation without changing any state. TabNext and FocusNext share MoveFocus, which
// cycles through siblings when the focus window has a live parent and walks the z-order otherwise;
// they differ in the test a window must pass and in whether a modal window ends the walk.
// FocusFirst searches a window tree depth first. FindNeighbour gathers handles, filters them and
// keeps the lowest score, first near the hit window and then more widely. A search that finds
// nothing leaves focusHandle as it was.
constexpr int32_t kFocusTargetIds[] = {
    246, 295, 306, 312, 416, 432, 438, 458, 567, 576, 634, 639, 643, 646, 649, 652, 1222, 1239, 2004, 2101,
    2126, 2141, 2156, 2171, 2186, 2201, 2319, 2353, 2358, 2500, 2510, 2516, 2520, 2526, 2531, 2549, 2567,
    2702, 2713, 2952, 3003, 3071, 3076, 3084, 3093, 3151, 3133, 3283, 3293, 3713, 3723, 3753, 3801, 10006,
    12007, 12123, 12126, 12131, 12223, 12245, 12272, 12318, 12411, 13372, 13561, 13596, 13757, 23901, 24003,
    24105, 24152, 13411, 2901, 27672, 13349, 2964, 678, 12821, 13457, 13597, 13607, 2814, 275, 1035, 1072,
    2374, 662, 381, 2216, 2231, 2246, 24854, 24872, 24890, 24908, 24926, 24944, 24962, 24980, 24998, 25016,
    25034, 25052, 25070, 25088, 25106,
};
static_assert(sizeof kFocusTargetIds / sizeof kFocusTargetIds[0] == 106, "the focus targets are 106 ids");

// Recursion over window trees is bounded by the creation depth (with room for re-parenting).
constexpr int kMaxFocusDepth = CWndManager::kMaxCreateDepth * 4;

// The window's own flags are tested apart from its ancestors, so a visible, enabled child of a
// blocked parent is still refused.
bool QualifiesAsNextFocus(const CWndBase* w) {
    return IsFocusTargetId(w->definitionId) && w->visible && w->enabled && !w->HasBlockedAncestor();
}

bool IsTabStop(const CWndBase* w) { return (w->style & kWndStyleTabStop) != 0; }

// The sibling cycle: the siblings after the focus window in definition order, wrapping around,
// at most (sibling count - 1) of them; the first that qualifies becomes the focus.
template <class Qualifies>
void SiblingCycle(CWndManager& m, const CWndBase* focus, const CWndBase* parent, Qualifies qualifies) {
    std::vector<CWndBase*> siblings;
    // Children are walked backwards to get definition order, and handles that no longer resolve
    // are dropped, so the modulo below counts live siblings.
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it)
        if (CWndBase* s = m.GetWnd(*it)) siblings.push_back(s);
    const auto at = std::find(siblings.begin(), siblings.end(), focus);
    if (at == siblings.end()) return;
    const size_t n = siblings.size(), start = static_cast<size_t>(at - siblings.begin());
    // Starting at 1 and stopping before n leaves out the focus window itself. With 4 siblings and
    // the focus at index 2, the order tried is 3, 0, 1.
    for (size_t k = 1; k < n; ++k) {
        CWndBase* s = siblings[(start + k) % n];
        if (qualifies(s)) {
            m.focusHandle = s->handle;
            return;
        }
    }
}

// The z-order from the top: after passing `from` (or from the start when null), the first window
// that qualifies becomes the focus; with `stopAtModal` a modal window met first ends the search.
template <class Qualifies>
void ZOrderSearch(CWndManager& m, const CWndBase* from, bool stopAtModal, Qualifies qualifies) {
    bool passed = from == nullptr;
    // Top and Bottom serve as end markers here: the walk starts below the one and stops at the
    // other, and neither is offered the focus.
    for (CWndBase* w = m.Top()->previous; w != m.Bottom(); w = w->previous) {
        if (!passed) {
            // The window equal to `from` is skipped too, so its own modal style cannot end the
            // search. If `from` is not in the list, nothing is tested and the focus stays.
            passed = w == from;
            continue;
        }
        // This comes before the qualifying test, so a modal window ends the search even if it
        // would itself qualify.
        if (stopAtModal && (w->style & kWndStyleModal)) return;
        if (qualifies(w)) {
            m.focusHandle = w->handle;
            return;
        }
    }
}

template <class Qualifies>
void MoveFocus(CWndManager& m, bool stopAtModal, Qualifies qualifies) {
    CWndBase* focus = m.GetWnd(m.focusHandle);
    if (focus) {
        // A focus window with a live parent stays within its siblings: when none qualifies there
        // is no fallback to the z-order.
        if (CWndBase* parent = m.GetWnd(focus->parentHandle))
            SiblingCycle(m, focus, parent, qualifies);
        else
            ZOrderSearch(m, focus, stopAtModal, qualifies);
        return;
    }
    ZOrderSearch(m, nullptr, stopAtModal, qualifies);
}

bool FocusFirstIn(CWndManager& m, CWndBase* w, int depth) {
    if (depth > kMaxFocusDepth) return false;
    const std::vector<WndHandle> children = w->children;
    // Descendants are tried before the window itself, so the deepest match along the first
    // matching branch in definition order wins and a container gets the focus only if nothing
    // inside it does.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (CWndBase* child = m.GetWnd(*it); child && child != w && FocusFirstIn(m, child, depth + 1)) return true;
    if (IsFocusTargetId(w->definitionId) && w->visible && w->enabled) {
        m.focusHandle = w->handle;
        return true;
    }
    return false;
}

// ---- FindNeighbour ----

struct NavRect {
    int64_t left, top, right, bottom;
};

NavRect RectOf(const CWndBase& w) { return {w.left, w.top, w.right, w.bottom}; }
// Right and bottom are inclusive, hence the + 1: a range of 10 to 19 is 10 wide and has its centre
// at 15. The 64-bit fields keep these sums from overflowing.
int64_t CentreX(const NavRect& r) { return r.left + (r.right - r.left + 1) / 2; }
int64_t CentreY(const NavRect& r) { return r.top + (r.bottom - r.top + 1) / 2; }

// The gap from A to B along one axis: 0 when they overlap, negative when A lies before B.
int64_t Gap(int64_t aLo, int64_t aHi, int64_t bLo, int64_t bHi) {
    // For A 0..10 and B 15..20 the result is -5; ranges that share just an end coordinate count as
    // overlapping.
    if (aHi < bLo) return aHi - bLo;
    if (aLo > bHi) return aLo - bHi;
    return 0;
}

// The distance from a point to a range along one axis.
int64_t PointDistance(int64_t p, int64_t lo, int64_t hi) {
    // The sign tells the side: for the range 10..20, point 7 gives -3, 20 gives 0 and 23 gives 3.
    if (p < lo) return p - lo;
    if (p < hi) return 0;
    return p - hi;
}

enum NavDirection { kNavUp = 0, kNavDown = 1, kNavLeft = 2, kNavRight = 3 };
// Real scores are sums of absolute values and so at least 0, which keeps -1 free to mean "not in
// this direction".
constexpr int64_t kNoScore = -1;

int64_t DirectionScore(const NavRect& r, const NavRect& c, int direction) {
    bool ok = false;
    switch (direction) {
        // Centres must differ by at least 2 along the axis, so windows that are practically
        // aligned do not count as lying to either side.
        case kNavLeft: ok = CentreX(c) + 1 < CentreX(r); break;
        case kNavRight: ok = CentreX(r) < CentreX(c) - 1; break;
        case kNavUp: ok = CentreY(c) + 1 < CentreY(r); break;
        case kNavDown: ok = CentreY(r) < CentreY(c) - 1; break;
        default: return kNoScore;
    }
    if (!ok) return kNoScore;
    const int64_t gx = std::llabs(Gap(r.left, r.right, c.left, c.right));
    const int64_t gy = std::llabs(Gap(r.top, r.bottom, c.top, c.bottom));
    const bool horizontal = direction == kNavLeft || direction == kNavRight;
    // Distance across the direction of travel costs double. Moving right, a window 10 away and 5
    // off the row scores 20 and loses to one 15 away on the same row, which scores 15.
    return horizontal ? 2 * gy + gx : 2 * gx + gy;
}

int64_t PointScore(int x, int y, const NavRect& c, int direction) {
    const int64_t dx = PointDistance(x, c.left, c.right), dy = PointDistance(y, c.top, c.bottom);
    bool ok = false;
    switch (direction) {
        // A positive dx means the point is past the candidate's right edge, so the candidate lies
        // to the left. A candidate whose range contains the point on this axis gives 0 and is
        // rejected for both directions.
        case kNavLeft: ok = dx >= 1; break;
        case kNavRight: ok = dx < 0; break;
        case kNavUp: ok = dy >= 1; break;
        case kNavDown: ok = dy < 0; break;
        default: return kNoScore;
    }
    if (!ok) return kNoScore;
    const bool horizontal = direction == kNavLeft || direction == kNavRight;
    return horizontal ? 2 * std::llabs(dy) + std::llabs(dx) : 2 * std::llabs(dx) + std::llabs(dy);
}

void CollectNavigable(CWndManager& m, CWndBase* w, int depth, std::vector<WndHandle>& out) {
    if (depth > kMaxFocusDepth) return;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        CWndBase* child = m.GetWnd(*it);
        if (!child || child == w) continue;
        if (child->visible && child->enabled && IsNavigableWindow(child)) out.push_back(child->handle);
        // The descent does not depend on the child's own flags; FindNeighbour applies the ancestor
        // check to what is collected here.
        CollectNavigable(m, child, depth + 1, out);
    }
}

std::vector<WndHandle> NavigableInside(CWndManager& m, CWndBase* top) {
    std::vector<WndHandle> out;
    if (IsNavigableWindow(top)) out.push_back(top->handle);
    CollectNavigable(m, top, 0, out);
    // Sorting by handle allows the duplicate removal and fixes the order, so on equal scores the
    // lowest handle wins, as later comparisons are strict.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

const int32_t* FocusTargetIds(int* count) {
    if (count) *count = static_cast<int>(sizeof kFocusTargetIds / sizeof kFocusTargetIds[0]);
    return kFocusTargetIds;
}

bool IsFocusTargetId(int32_t definitionId) {
    // The table is not sorted, so a binary search would miss ids.
    for (int32_t id : kFocusTargetIds)
        if (id == definitionId) return true;
    return false;
}

bool CWndManager::FocusFirst(CWndBase* wnd) {
    // The pointer must be the one its handle resolves to. The handle is read from the window
    // first, so wnd must still point to a live object.
    if (!wnd || GetWnd(wnd->handle) != wnd) return false;
    return FocusFirstIn(*this, wnd, 0);
}

void CWndManager::TabNext() { MoveFocus(*this, true, IsTabStop); }

void CWndManager::FocusNext() { MoveFocus(*this, false, QualifiesAsNextFocus); }

CWndBase* CWndManager::FindNeighbour(int x, int y, int direction) {
    CWndBase* hit = GetWnd(hitHandle);
    // Without a hit window the reference shrinks to the point itself.
    const NavRect reference = hit ? RectOf(*hit) : NavRect{x, y, x, y};
    int64_t best = 0xFFFF;
    CWndBase* result = nullptr;
    CWndBase* focus = GetWnd(focusHandle);
    const auto skipped = [&](CWndBase* c) {
        if (!c || c->HasBlockedAncestor()) return true;
        // The focus window under the point is where the move starts, so it cannot be its own
        // neighbour.
        if (c == focus && c->IsPointInside(x, y)) return true;
        // Only the left and top edges are held to the navigation area, with 3 units of slack on
        // the low side: for an area starting at 0, -3 passes and -4 does not. Widening to 64 bits
        // keeps the subtraction from overflowing.
        if (c->left < int64_t{navArea.left} - 3 || c->left > navArea.right) return true;
        if (c->top < int64_t{navArea.top} - 3 || c->top > navArea.bottom) return true;
        return false;
    };
    const WndHandle modalHandle = GetTopModalWnd();
    CWndBase* top = hit ? GetWnd(TopLevelOf(hit->handle)) : nullptr;
    if (modalHandle == 0 && top && !top->HasBlockedAncestor()) {
        for (WndHandle h : NavigableInside(*this, top)) {
            CWndBase* c = GetWnd(h);
            if (skipped(c)) continue;
            const NavRect r = RectOf(*c);
            const int64_t ds = DirectionScore(reference, r, direction);
            const int64_t ps = PointScore(x, y, r, direction);
            // This pass accepts close neighbours within the hit window's own top-level window:
            // both scores must be at most 64, so 30 and 20 compete as 50, while 70 and 0 are
            // dropped.
            if (ds == kNoScore || ps == kNoScore || ds > 64 || ps > 64) continue;
            const int64_t total = ds + ps;
            if (total < 50000 && total < best) {
                best = total;
                result = c;
            }
        }
        if (result) return result;
    }
    std::vector<WndHandle> candidates;
    CWndBase* modal = GetWnd(modalHandle);
    // A usable modal window confines the wider search to its own tree; otherwise all registered
    // navigable windows compete.
    if (modal && modal->visible && modal->enabled) {
        candidates = NavigableInside(*this, modal);
    } else {
        for (const auto& entry : navigableWindows) candidates.push_back(entry.first);
    }
    for (WndHandle h : candidates) {
        CWndBase* c = GetWnd(h);
        if (skipped(c)) continue;
        const int64_t ps = PointScore(x, y, RectOf(*c), direction);
        if (ps == kNoScore) continue;
        // The first pass returns as soon as it has a result, so best still holds 0xFFFF on entry
        // and 50000 is the effective limit. With no candidate below it the result is null.
        if (ps < 50000 && ps < best) {
            best = ps;
            result = c;
        }
    }
    return result;
}
