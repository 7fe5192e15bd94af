// The window manager: slots and handles, creation and destruction, z-order, drawing, the
// pending event queue and reloads.
#include "client/ui/wnd/wnd_manager.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/window_script.h"
#include "client/ui/wnd/wnd_button.h"
#include "client/ui/wnd/wnd_edit.h"
#include "client/ui/wnd/wnd_multi_edit.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/ui/wnd/wnd_progress.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "client/ui/wnd/wnd_slider.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "client/ui/wnd/wnd_tree.h"
#include "engine/util/client_utils.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_cache.h"
#include "platform/video/dxvideo.h"

namespace {

constexpr int32_t kEscapeIds[] = {
    12700, 12730, 24300, 3031,  3401,  3407,  3418,  3434,  3455,  3456,  3457,  3458,  3459,  3460,
    2001,  2470,  12130, 12180, 434,   2301,  293,   3001,  3011,  3081,  2800,  2900,  13401, 2484,
    2100,  2276,  2279,  2282,  2285,  2288,  2291,  572,   13551, 12400, 2963,  13300, 14200, 14700,
    14700, 14770, 12630, 12940, 12911, 12920, 12930, 12002, 509,   947,   27001, 556,   12790, 14500,
    28101, 15001, 25121, 2294,  2297,  24848, 24851, 24869, 24887, 24905, 24923, 24941, 24959, 24977,
    24995, 25013, 25031, 25049, 25067, 25085, 25103, 17150, 16102, 50010,
};
static_assert(sizeof kEscapeIds / sizeof kEscapeIds[0] == 80, "the Escape list holds 80 ids");

bool IsEscapeId(int32_t id) {
    for (int32_t e : kEscapeIds)
        if (e == id) return true;
    return false;
}

}  // namespace

int WndScreenSize(bool width) {
    int v = 0;
    if (UiHost* host = GetUiHost()) v = width ? host->ScreenWidth() : host->ScreenHeight();
    if (v <= 0) v = width ? GetScreenWidth() : GetScreenHeight();
    if (v <= 0) v = width ? 1280 : 720;
    return v;
}

const int32_t* EscapeWindowIds(int* count) {
    if (count) *count = static_cast<int>(sizeof kEscapeIds / sizeof kEscapeIds[0]);
    return kEscapeIds;
}

CWndManager::CWndManager() : bottom_(std::make_unique<CWndBase>()), top_(std::make_unique<CWndBase>()) {
    bottom_->manager = this;
    top_->manager = this;
    bottom_->next = top_.get();
    top_->previous = bottom_.get();
    SetScreenSize(WndScreenSize(true), WndScreenSize(false));
}

CWndManager::~CWndManager() {
    ClearTables();
    parked_.clear();
    resourceFiles_.clear();
    navigableWindows.clear();
}

void CWndManager::SetScreenSize(int width, int height) {
    moveBounds = {0, 0, width - 1, height - 1};
    navArea = {2, 2, width - 3, height - 3};
}

bool CWndManager::Init() {
    if (!iconShapes) iconShapes = std::make_unique<CShapeManager>("shape");
    AddBlock();
    return true;
}

ColorSet* CWndManager::GetColorSet(int colorId) { return &colorSets_[colorId]; }

const IconDefinition* CWndManager::GetIconDefinition(int iconId) const {
    const auto it = iconDefinitions_.find(iconId);
    return it == iconDefinitions_.end() ? nullptr : &it->second;
}

ShapeHandle* CWndManager::GetIconFirstShape(int iconId) {
    const IconDefinition* def = GetIconDefinition(iconId);
    if (!def || !def->sequences || !def->sequences->first[0]) return nullptr;
    return def->sequences->first[0]->shape;
}

bool CWndManager::GetIconTint(int iconId, int* baseBias, int* baseColor, int* baseRange, int* maskBias,
                              int* maskColor, int* maskRange) {
    const IconDefinition* def = GetIconDefinition(iconId);
    if (!def || !(def->attrib & kIconAttribTint)) return false;
    const auto put = [](int* out, int v) {
        if (out) *out = v;
    };
    put(baseBias, def->baseBias), put(baseColor, def->baseColor), put(baseRange, def->baseRange);
    put(maskBias, def->maskBias), put(maskColor, def->maskColor), put(maskRange, def->maskRange);
    return true;
}

int32_t CWndManager::FindFreeId(int32_t id) const {
    for (int64_t candidate = int64_t{id} + 1; candidate <= int64_t{id} + 3000 && candidate <= INT32_MAX; ++candidate)
        if (!definitions_.count(static_cast<int32_t>(candidate))) return static_cast<int32_t>(candidate);
    return 0;
}

int CWndManager::ListFreeIds(const char* fileName, uint32_t startId, uint32_t count) const {
    if (!fileName) return -1;
    FILE* fp = std::fopen(fileName, "w");
    if (!fp) return -1;
    int written = 0;
    for (uint64_t id = startId; id <= uint64_t{startId} + count; ++id) {
        if (id > INT32_MAX || definitions_.count(static_cast<int32_t>(id))) continue;
        std::fprintf(fp, "%u\n", static_cast<unsigned>(id));
        ++written;
    }
    std::fclose(fp);
    return written;
}

bool CWndManager::FindFreeSlot() {
    if (nextFreeSlot != 0 && !slots_[nextFreeSlot]) return true;
    for (int slot = 1; slot <= kWndSlotCount; ++slot) {
        if (!slots_[slot]) {
            nextFreeSlot = static_cast<uint16_t>(slot);
            return true;
        }
    }
    nextFreeSlot = 0;
    return false;
}

CWndBase* CWndManager::SlotOutOfRange(WndHandle handle) const {
    TraceRecord("GetWnd:slotOutOfRange", reinterpret_cast<const void*>(static_cast<uintptr_t>(handle)),
                static_cast<int32_t>(WndHandleSlot(handle)));
    return nullptr;
}

CWndBase* CWndManager::CreateByKind(uint32_t kind) {
    std::unique_ptr<CWndBase> wnd;
    switch (kind) {
        case kWndKindBase: wnd = std::make_unique<CWndBase>(); break;
        case kWndKindStatic: wnd = std::make_unique<CWndStatic>(); break;
        case kWndKindEdit: wnd = std::make_unique<CWndEdit>(); break;
        case kWndKindMultiStatic: wnd = std::make_unique<CWndMultiStatic>(); break;
        case kWndKindButton: wnd = std::make_unique<CWndButton>(); break;
        case kWndKindScroll: wnd = std::make_unique<CWndScroll>(); break;
        case kWndKindMultiEdit: wnd = std::make_unique<CWndMultiEdit>(); break;
        case kWndKindProgress: wnd = std::make_unique<CWndProgress>(); break;
        case kWndKindSlider: wnd = std::make_unique<CWndSlider>(); break;
        case kWndKindList: wnd = std::make_unique<CWndList>(); break;
        case kWndKindTree: wnd = std::make_unique<CWndTree>(); break;
        case kWndKindCustom: wnd = std::make_unique<CWndCustom>(); break;
        case kWndKindMultiStaticEx: wnd = std::make_unique<CWndMultiStaticEx>(); break;
        case kWndKindTooltip: wnd = std::make_unique<CWndTooltip>(); break;
        default: return nullptr;
    }
    wnd->classCode = kind;
    return wnd.release();
}

const std::vector<WndHandle>& CWndManager::TopDownOrder() const {
    if (topDownStale_) {
        topDownOrder_.clear();
        for (CWndBase* w = top_->previous; w != bottom_.get(); w = w->previous) topDownOrder_.push_back(w->handle);
        topDownStale_ = false;
    }
    return topDownOrder_;
}

void CWndManager::Unlink(CWndBase* wnd) {
    if (!wnd->next || !wnd->previous) return;
    topDownStale_ = true;
    ++treeEpoch_;
    wnd->previous->next = wnd->next;
    wnd->next->previous = wnd->previous;
    wnd->next = wnd->previous = nullptr;
}

void CWndManager::LinkAbove(CWndBase* wnd, CWndBase* below) {
    if (wnd == below) return;
    Unlink(wnd);
    topDownStale_ = true;
    ++treeEpoch_;
    wnd->previous = below;
    wnd->next = below->next;
    below->next->previous = wnd;
    below->next = wnd;
}

void CWndManager::LinkBelow(CWndBase* wnd, CWndBase* above) {
    if (wnd == above) return;
    Unlink(wnd);
    topDownStale_ = true;
    ++treeEpoch_;
    wnd->next = above;
    wnd->previous = above->previous;
    above->previous->next = wnd;
    above->previous = wnd;
}

CWndBase* CWndManager::TopmostNonTooltip() const {
    for (CWndBase* w = top_->previous; w != bottom_.get(); w = w->previous)
        if (!w->IsKind(kWndKindTooltip)) return w;
    return nullptr;
}

void CWndManager::LinkNew(CWndBase* wnd) {
    CWndBase* below = nullptr;
    if (!(wnd->style & kWndStyleModal) && !wnd->HasModalAncestor()) below = TopmostNonTooltip();
    if (below)
        LinkAbove(wnd, below);
    else
        LinkBelow(wnd, top_.get());
}

void CWndManager::AddNavigable(CWndBase* wnd) {
    navigableWindows[wnd->handle] = wnd;
    lastNavigableHandle = wnd->handle;
}

CWndBase* CWndManager::CreateWnd(int defId, WndHandle parentHandle, uint32_t extraStyle, IWndNotify* notify,
                                 int depth) {
    const void* parentData = reinterpret_cast<const void*>(static_cast<uintptr_t>(parentHandle));
    auto found = definitions_.find(defId);
    if (found == definitions_.end()) {
        TraceRecord("CreateWnd:LoadWindowRes", parentData, defId);
        return nullptr;
    }
    if (!FindFreeSlot()) {
        TraceRecord("CreateWnd:tableFull", parentData, defId);
        return nullptr;
    }
    const WndDefinition& def = found->second;
    std::unique_ptr<CWndBase> wnd(CreateByKind(static_cast<uint32_t>(def.kind)));
    if (!wnd) return nullptr;
    wnd->manager = this;
    wnd->plainBackground = typeid(*wnd) == typeid(CWndBase) ? 1 : 0;
    if (!wnd->Create(def, parentHandle, extraStyle)) return nullptr;
    const uint32_t slot = nextFreeSlot;
    if (slots_[slot]) {
        // Refused rather than replaced: the window in the slot stays valid.
        TraceRecord("CreateWnd:slotReuse", reinterpret_cast<const void*>(static_cast<uintptr_t>(slot)), defId);
        return nullptr;
    }
    if (wnd->style & kWndStyleModal) ++modalCount;
    wnd->handle = MakeWndHandle(slot, nextSerial);
    if (++nextSerial > kWndSerialMax) nextSerial = 1;
    CWndBase* w = wnd.release();
    SetSlot(slot, w);
    const WndHandle handle = w->handle;
    CWndBase* parent = GetWnd(parentHandle);
    // The parent is known before linking so that a child of a modal window goes to the top.
    if (!parent) w->parentHandle = 0;
    LinkNew(w);
    --freeSlotCount;
    nextFreeSlot = 0;
    for (int s = 1; s <= kWndSlotCount; ++s) {
        if (!slots_[s]) {
            nextFreeSlot = static_cast<uint16_t>(s);
            break;
        }
    }
    if (parent)
        parent->AddChild(handle);
    else
        w->style &= ~kWndStyleChild;
    ++treeEpoch_;
    const std::vector<int32_t> childIds = def.children;
    for (auto it = childIds.rbegin(); it != childIds.rend(); ++it) {
        if (depth + 1 >= kMaxCreateDepth) {
            TraceRecord("CreateWnd:depth", reinterpret_cast<const void*>(static_cast<uintptr_t>(handle)), *it);
            continue;
        }
        CreateWnd(*it, handle, 0, notify, depth + 1);
    }
    // A child's notify may have destroyed this window while the children were created.
    w = GetWnd(handle);
    if (!w) return nullptr;
    w->PostCreate();
    // The title of the text kinds (every one derives from the static).
    switch (w->classCode & 0xFF) {
        case kWndKindStatic:
        case kWndKindMultiStatic:
        case kWndKindEdit:
        case kWndKindMultiEdit:
        case kWndKindButton:
            // Looked up again: a child's notify may have reloaded the definitions.
            if (auto* text = dynamic_cast<CWndStatic*>(w); text && definitions_.count(defId))
                text->SetText(definitions_.at(defId).title);
            break;
        default: break;
    }
    w->notify = notify;
    if (depth == 0) FocusFirst(w);
    if (IsNavigableWindow(w) && w->visible && w->enabled) AddNavigable(w);
    return w;
}

CWndBase* CWndManager::FindInSubtree(CWndBase* parent, int defId, int depth) {
    if (depth > kMaxCreateDepth * 4) return nullptr;
    for (WndHandle h : parent->children) {
        CWndBase* child = GetWnd(h);
        if (!child) continue;
        if (child->definitionId == defId) return child;
        if (CWndBase* found = FindInSubtree(child, defId, depth + 1)) return found;
    }
    return nullptr;
}

CWndBase* CWndManager::FindChild(WndHandle parentHandle, int defId) {
    if (parentHandle) {
        CWndBase* parent = GetWnd(parentHandle);
        return parent ? FindInSubtree(parent, defId, 0) : nullptr;
    }
    for (CWndBase* w = top_->previous; w != bottom_.get(); w = w->previous)
        if (w->definitionId == defId) return w;
    return nullptr;
}

CWndBase* CWndManager::CreateChildOf(int parentDefId, int childDefId) {
    CWndBase* parent = FindChild(0, parentDefId);
    if (!parent || FindInSubtree(parent, childDefId, 0)) return nullptr;
    return CreateWnd(childDefId, parent->handle, 0, nullptr, 0);
}

void CWndManager::DestroyChildOf(int parentDefId, int childDefId) {
    CWndBase* parent = FindChild(0, parentDefId);
    if (!parent) return;
    if (CWndBase* child = FindInSubtree(parent, childDefId, 0)) DestroyWnd(child->handle);
}

void CWndManager::DisposeWnd(CWndBase* wnd) {
    ++treeEpoch_;  // the drawing walk's steps may point at it
    // Script references to the window name nothing from now on.
    GetScriptRefs().RevokeObject(wnd);
    if (walkDepth_ > 0)
        parked_.emplace_back(wnd);
    else
        delete wnd;
}

void CWndManager::DestroyWnd(WndHandle handle) {
    if (handle == 0 || WndHandleSlot(handle) > kWndSlotCount) return;
    CWndBase* wnd = GetWnd(handle);
    if (!wnd || wnd->destroying) return;
    wnd->destroying = 1;
    if (UiGameServices* services = GetUiGameServices()) services->ItemLockRelease(handle);
    // The next focus target is looked for while the window still sits among its siblings and
    // in the z-order (afterwards there would be nothing to start the search from).
    if (focusHandle == handle) FocusNext();
    if (wnd->style & kWndStyleModal) --modalCount;
    StoreLayoutPosition(handle, wnd->left, wnd->top);
    if (CWndBase* parent = GetWnd(wnd->parentHandle)) parent->RemoveChild(handle);
    // The whole child list (the design copied at most 1024 handles and left the rest behind).
    const std::vector<WndHandle> children = wnd->children;
    for (WndHandle h : children) {
        CWndBase* child = GetWnd(h);
        if (child && (child->style & kWndStyleChild)) DestroyWnd(h);
    }
    wnd->children.clear();
    ++treeEpoch_;
    wnd->DestroyTooltipWnds();
    {
        WalkGuard guard(this);  // OnDestroy may destroy other windows
        wnd->OnDestroy();
        wnd->ReleaseExtra(wnd->appdata);
    }
    if (hoverWnd == wnd) hoverWnd = nullptr;
    // Windows whose notify was this window lose it (the object is going away).
    if (IWndNotify* asNotify = dynamic_cast<IWndNotify*>(wnd)) {
        for (int s = 1; s <= kWndSlotCount; ++s) {
            if (slots_[s] && slots_[s]->notify == asNotify) {
                slots_[s]->notify = nullptr;
                slots_[s]->notifyLost = 1;
            }
        }
    }
    Unlink(wnd);
    navigableWindows.erase(handle);
    const uint32_t slot = WndHandleSlot(handle);
    if (slots_[slot] == wnd) SetSlot(slot, nullptr);
    ++freeSlotCount;
    wnd->handle = 0;
    DisposeWnd(wnd);
    if (captureHandle == handle) captureHandle = 0;
    if (focusHandle == handle) focusHandle = 0;
}

void CWndManager::DestroyAllWindows() {
    std::vector<WndHandle> handles;
    handles.reserve(kWndSlotCount);
    for (CWndBase* w = top_->previous; w != bottom_.get() && handles.size() < kWndSlotCount; w = w->previous)
        handles.push_back(w->handle);
    for (WndHandle h : handles) DestroyWnd(h);
}

bool CWndManager::CloseTopPopup(WndHandle* out, std::span<const WndHandle> alsoClosable) {
    for (CWndBase* w = top_->previous; w != bottom_.get(); w = w->previous) {
        // A hidden window (a hide-only window closed before) is not what the key closes.
        if (!w->visible) continue;
        if (w->style & kWndStylePopup) {
            DestroyWnd(w->handle);
            if (out) *out = 0;
            return true;
        }
        if (IsEscapeId(w->definitionId) ||
            std::find(alsoClosable.begin(), alsoClosable.end(), w->handle) != alsoClosable.end()) {
            if (out) *out = w->handle;
            return true;
        }
    }
    return false;
}

WndHandle CWndManager::TopLevelOf(WndHandle handle) const {
    WndHandle result = handle;
    const CWndBase* w = GetWnd(handle);
    for (int guard = 0; w && guard < kWndSlotCount; ++guard) {
        result = w->handle;
        w = GetWnd(w->parentHandle);
    }
    return result;
}

WndHandle CWndManager::GetTopModalWnd() const {
    if (modalCount <= 0) return 0;
    for (CWndBase* w = top_->previous; w != bottom_.get(); w = w->previous)
        if (w->style & kWndStyleModal) return w->handle;
    return 0;
}

void CWndManager::BringToFront(WndHandle handle) {
    CWndBase* w = GetWnd(handle);
    if (!w) return;
    Unlink(w);
    if (CWndBase* below = TopmostNonTooltip())
        LinkAbove(w, below);
    else
        LinkBelow(w, top_.get());
    const std::vector<WndHandle> children = w->children;
    for (WndHandle h : children) BringToFront(h);
}

void CWndManager::InsertAbove(WndHandle handle, WndHandle otherHandle) {
    CWndBase* w = GetWnd(handle);
    CWndBase* other = GetWnd(otherHandle);
    if (!w || !other || w == other) return;
    const std::vector<WndHandle> children = w->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) InsertAbove(*it, otherHandle);
    LinkAbove(w, other);
}

void CWndManager::InsertBelow(WndHandle handle, WndHandle otherHandle) {
    CWndBase* w = GetWnd(handle);
    CWndBase* other = GetWnd(otherHandle);
    if (!w || !other || w == other) return;
    LinkBelow(w, other);
    const std::vector<WndHandle> children = w->children;
    for (WndHandle h : children) InsertBelow(h, otherHandle);
}

void CWndManager::SendToBottom(WndHandle handle) {
    CWndBase* w = GetWnd(handle);
    if (!w) return;
    const std::vector<WndHandle> children = w->children;
    for (WndHandle h : children) SendToBottom(h);
    LinkAbove(w, bottom_.get());
}

void CWndManager::SendToTop(WndHandle handle) {
    CWndBase* w = GetWnd(handle);
    if (!w) return;
    LinkBelow(w, top_.get());
    const std::vector<WndHandle> children = w->children;
    for (WndHandle h : children) SendToTop(h);
}

void CWndManager::PlaceBelowGroup(WndHandle handle, const std::set<WndHandle>& group) {
    if (!GetWnd(handle)) return;
    for (CWndBase* w = bottom_->next; w != top_.get(); w = w->next) {
        const WndHandle top = TopLevelOf(w->handle);
        if (top == handle || group.count(top)) continue;
        InsertBelow(handle, w->handle);
        return;
    }
    SendToTop(handle);
}

namespace {

void DrawChildren(CWndManager& m, const std::vector<WndHandle>& children, int depth);

// A window's draw in the walks: one that only fills its background is filled here, under the
// production painter straight into the draw list (what the painter would record), under any
// other painter through it; every other window draws itself.
inline void DrawInWalk(CWndBase* w) {
    if (!w->DrawsOnlyBackground()) {
        w->Draw();
        return;
    }
    uint32_t colour;
    bool half;
    if (!w->BackgroundFill(w->state, &colour, &half)) return;
    const int x = w->FillLeft(), y = w->FillTop();
    if (!ui_painter_detail::current) {
        if (half)
            FillRectHalf(x, y, w->fillWidth, w->fillHeight, colour, w->plane);
        else
            FillRect(x, y, w->fillWidth, w->fillHeight, colour, w->plane);
    } else if (half) {
        ui_painter_detail::current->FillRectHalf(x, y, w->fillWidth, w->fillHeight, colour, w->plane);
    } else {
        ui_painter_detail::current->FillRect(x, y, w->fillWidth, w->fillHeight, colour, w->plane);
    }
}

// One child of the recursive walk: drawn when it resolves and is visible, then its children.
inline void DrawChild(CWndManager& m, WndHandle h, int depth) {
    CWndBase* child = m.GetWnd(h);
    if (!child || !child->visible) return;
    DrawInWalk(child);
    // The child's own Draw may have destroyed it; the object itself is parked.
    if (!m.GetWnd(h)) return;
    if (!child->children.empty()) DrawChildren(m, child->children, depth + 1);
}

// Draws the visible children of a window depth first; bounded by the window table's size.
void DrawChildren(CWndManager& m, const std::vector<WndHandle>& children, int depth) {
    if (depth > CWndManager::kMaxDrawDepth) return;
    // A copy, since a child's Draw may change the list; a few children (the usual case) are
    // copied to the stack.
    constexpr size_t kLocal = 16;
    WndHandle local[kLocal];
    std::vector<WndHandle> heap;
    const WndHandle* list = local;
    const size_t count = children.size();
    if (count <= kLocal) {
        for (size_t i = 0; i < count; ++i) local[i] = children[i];
    } else {
        heap = children;
        list = heap.data();
    }
    for (size_t i = 0; i < count; ++i) DrawChild(m, list[i], depth);
}

// A top-level window's own clip rectangle (set by its script), when it has one: pushed over the
// clip in effect; true when the caller pops it after the window and its children.
bool PushOwnClip(UiPainter& painter, const CWndBase& w) {
    if (w.clipWidth <= 0) return false;
    painter.PushClipRect();
    painter.SetClipRect(w.clipX, w.clipY, w.clipWidth, w.clipHeight);
    return true;
}

}  // namespace

void CWndManager::DrawTopLevel(const std::vector<WndHandle>& order, size_t end, UiPainter& painter) {
    for (size_t at = end; at-- > 0;) {
        const WndHandle h = order[at];
        CWndBase* w = GetWnd(h);
        if (!w || !w->visible || (w->style & kWndStyleChild)) continue;
        const bool clip = PushOwnClip(painter, *w);
        DrawInWalk(w);
        if (GetWnd(h) && !w->children.empty()) DrawChildren(*this, w->children, 0);
        if (clip) painter.PopClipRect();
    }
}

bool CWndManager::AddDrawSteps(const std::vector<WndHandle>& children, int level) {
    if (level - 1 > kMaxDrawDepth) return true;
    for (WndHandle h : children) {
        if (drawSteps_.size() >= kMaxDrawSteps) return false;
        const size_t at = drawSteps_.size();
        CWndBase* w = GetWnd(h);
        drawSteps_.push_back({w, h, 0});
        if (w && !AddDrawSteps(w->children, level + 1)) return false;
        drawSteps_[at].end = static_cast<uint32_t>(drawSteps_.size());
    }
    return true;
}

bool CWndManager::BuildDrawSteps(const std::vector<WndHandle>& order) {
    drawSteps_.clear();
    drawStepsEpoch_ = treeEpoch_;
    drawStepsUsable_ = false;
    for (size_t at = order.size(); at-- > 0;) {
        CWndBase* w = GetWnd(order[at]);
        if (!w || (w->style & kWndStyleChild)) continue;
        if (drawSteps_.size() >= kMaxDrawSteps) return false;
        const size_t first = drawSteps_.size();
        drawSteps_.push_back({w, order[at], 0});
        if (!AddDrawSteps(w->children, 1)) return false;
        drawSteps_[first].end = static_cast<uint32_t>(drawSteps_.size());
    }
    drawStepsUsable_ = true;
    return true;
}

void CWndManager::DrawStepsChanged(size_t root, size_t at) {
    // The path from the top-level step down to the step whose Draw changed the tree.
    std::vector<size_t> path{root};
    while (path.back() != at) {
        size_t c = path.back() + 1;
        while (drawSteps_[c].end <= at) c = drawSteps_[c].end;
        path.push_back(c);
    }
    const int level = static_cast<int>(path.size()) - 1;
    CWndBase* w = drawSteps_[at].wnd;
    if (GetWnd(drawSteps_[at].handle) && !w->children.empty()) DrawChildren(*this, w->children, level);
    for (int k = level; k >= 1; --k)
        for (size_t j = drawSteps_[path[k]].end; j < drawSteps_[path[k - 1]].end; j = drawSteps_[j].end)
            DrawChild(*this, drawSteps_[j].handle, k - 1);
}

void CWndManager::DrawSteps(const std::vector<WndHandle>& order, UiPainter& painter) {
    const uint64_t epoch = treeEpoch_;
    const DrawStep* steps = drawSteps_.data();
    const size_t count = drawSteps_.size();
    for (size_t root = 0; root < count; root = steps[root].end) {
        CWndBase* w = steps[root].wnd;
        if (!w || !w->visible || (w->style & kWndStyleChild)) continue;
        const bool clip = PushOwnClip(painter, *w);
        DrawInWalk(w);
        constexpr size_t kUnchanged = SIZE_MAX;
        size_t changedAt = treeEpoch_ != epoch ? root : kUnchanged;
        const size_t end = steps[root].end;
        for (size_t i = root + 1; i < end && changedAt == kUnchanged;) {
            CWndBase* c = steps[i].wnd;
            if (!c || !c->visible) {
                i = steps[i].end;
                continue;
            }
            DrawInWalk(c);
            if (treeEpoch_ != epoch) changedAt = i;
            ++i;
        }
        if (changedAt != kUnchanged) {
            // A Draw changed the tree (a window destroyed or created, a child list or a child
            // style bit changed): the rest of the frame is drawn as the recursive walk goes on
            // from there, the later siblings as their lists held them when the walk reached
            // them (the steps), the later top-level windows from the frame's z-order copy.
            DrawStepsChanged(root, changedAt);
            if (clip) painter.PopClipRect();
            const WndHandle rootHandle = steps[root].handle;
            size_t at = order.size();
            while (at > 0 && order[at - 1] != rootHandle) --at;
            DrawTopLevel(order, at > 0 ? at - 1 : 0, painter);
            return;
        }
        if (clip) painter.PopClipRect();
    }
}

void CWndManager::DrawAll() {
    WalkGuard guard(this);
    RefreshIconDrawSettings();
    struct DepthCount {
        int& depth;
        explicit DepthCount(int& d) : depth(d) { ++depth; }
        ~DepthCount() { --depth; }
    } depthCount(drawWalkDepth_);
    UiPainter& painter = Painter();
    // The outermost walk follows the steps. The z-order copy they were built from stays the
    // frame's own while they hold (the links have not changed since).
    if (drawWalkDepth_ == 1) {
        if (drawStepsEpoch_ != treeEpoch_) {
            drawOrder_ = TopDownOrder();
            BuildDrawSteps(drawOrder_);
        }
        if (drawStepsUsable_) {
            DrawSteps(drawOrder_, painter);
            return;
        }
    }
    // From the bottom up: the z-order array backwards (a copy, since a Draw may change it; the
    // outermost draw walk copies into a buffer kept from frame to frame).
    std::vector<WndHandle> nested;
    std::vector<WndHandle>& order = drawWalkDepth_ == 1 ? drawOrder_ : nested;
    order = TopDownOrder();
    DrawTopLevel(order, order.size(), painter);
}

void CWndManager::PostEvent(WndHandle handle, int event, uint32_t p1, uint32_t p2) {
    if (pendingEventCount < 0) pendingEventCount = 0;
    if (pendingEventCount >= kMaxPendingEvents) return;
    pendingEvents[pendingEventCount++] = {handle, event, p1, p2};
}

void CWndManager::ClearTables() {
    for (int slot = 1; slot <= kWndSlotCount; ++slot) {
        if (CWndBase* w = slots_[slot]) {
            SetSlot(slot, nullptr);
            Unlink(w);
            DisposeWnd(w);
        }
    }
    bottom_->next = top_.get();
    top_->previous = bottom_.get();
    topDownStale_ = true;
    ++treeEpoch_;
    freeSlotCount = kWndSlotCount;
    nextFreeSlot = 1;
    modalCount = 0;
    hoverWnd = nullptr;
    navigableWindows.clear();
    templates_.clear();
    definitions_.clear();
    colorSets_.clear();
    // Frame sequences go with their definitions (a shared state's sequence once); an icon still
    // showing one keeps it until the icon lets go.
    iconDefinitions_.clear();
    missingIconFrames_.clear();
    missingTemplates_.clear();
    duplicateIds_.clear();
    FreeBlocks();
}

void CWndManager::ReloadWindows(bool keepOpen) {
    struct Kept {
        int32_t id;
        uint32_t appdata, style;
        IWndNotify* notify;
        int32_t left, top;
    };
    std::vector<Kept> kept;
    if (keepOpen) {
        for (int slot = 1; slot <= kWndSlotCount; ++slot) {
            const CWndBase* w = slots_[slot];
            if (!w || w->parentHandle != 0) continue;
            // A notify that is itself a window (a message box for its buttons, a tooltip for
            // its owner's) does not outlive the reload, and one that was destroyed already is
            // gone: such windows are not re-created.
            if (w->notifyLost || (w->notify && dynamic_cast<CWndBase*>(w->notify))) continue;
            // A message box is no window of a definition alone: it goes, answered by nobody.
            if (dynamic_cast<const CWndMsgBox*>(w)) continue;
            kept.push_back({w->definitionId, w->appdata, w->style, w->notify, w->left, w->top});
        }
    }
    DestroyAllWindows();
    ClearTables();
    AddBlock();
    const std::vector<std::string> files = resourceFiles_;
    for (const std::string& file : files) LoadWindowResource(file.c_str(), false);
    for (const Kept& k : kept) {
        CWndBase* w = CreateWnd(k.id, 0, k.style, k.notify, 0);
        if (!w) continue;
        const WndHandle h = w->handle;
        w->appdata = k.appdata;
        w->FireEvent(kWndEvReload, 0, 0);
        if (CWndBase* again = GetWnd(h)) again->MoveTo(k.left, k.top);
    }
}

void CWndManager::ReloadScripts() {
    if (DeferWhileLuaRuns([this] { ReloadScripts(); })) return;  // not under a running call
    DestroyWindowLua();
    InitWindowLua(GetLuaWindowManager());
    const std::vector<std::string> files = resourceFiles_;
    for (const std::string& file : files) ReloadResourceScripts(file.c_str());
}
