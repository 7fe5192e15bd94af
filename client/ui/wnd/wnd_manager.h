// The window manager: the owner of every window. Windows are created from window definitions
// by id into a table of 4096 slots and named everywhere else by handles; one intrusive z-order
// list between two sentinels holds them bottom to top. The manager also owns the tables read
// from window resource files (templates, window definitions, colour sets), the pending event
// queue; message boxes are opened here (wnd_msgbox).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "client/data/strings/string_tables.h"
#include "client/ui/wnd/drag_record.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_definition.h"
#include "client/ui/wnd/wnd_handle.h"
#include "client/ui/wnd/wnd_msgbox.h"

class CShapeManager;
class CXMLParse;
class UiPainter;
struct XmlNode;

// Window event kinds the shell uses by these names.
enum WndEventKind : int {
    kWndOnCommand = 1,
    kWndOnEditInput = 2,
    kWndOnMoveIn = 3,
    kWndOnTooltip = 5,
    kWndOnListSelChange = 10,
    kWndOnEnter = 19,
};

struct WndRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The frame buffer's width (or height) as the toolkit sees it: the UI host's, else the video
// layer's, else 1280 x 720.
int WndScreenSize(bool width);

// The 80 definition ids that the Escape handling leaves to their owners (CloseTopPopup).
const int32_t* EscapeWindowIds(int* count);

struct PendingWndEvent {
    WndHandle handle = 0;
    int event = 0;
    uint32_t p1 = 0, p2 = 0;
};

class CWndManager : public CStaticString {
public:
    static constexpr int kMaxPendingEvents = 10;
    // CreateWnd stops creating children below this nesting depth ("CreateWnd:depth").
    static constexpr int kMaxCreateDepth = 32;
    // The drawing walk goes no deeper below a top-level window.
    static constexpr int kMaxDrawDepth = kMaxCreateDepth * 4;

    CWndManager();
    ~CWndManager() override;

    // Construction and tables.
    bool Init();
    ColorSet* GetColorSet(int colorId);
    // The icon definition of that id, or null.
    const IconDefinition* GetIconDefinition(int iconId) const;
    // Icon queries of the drag cursor: the first frame of the icon's normal sequence (null when
    // the icon does not exist), and its tint values (true only when its attrib has 0x400).
    ShapeHandle* GetIconFirstShape(int iconId);
    bool GetIconTint(int iconId, int* baseBias, int* baseColor, int* baseRange, int* maskBias, int* maskColor,
                     int* maskRange);
    int32_t FindFreeId(int32_t id) const;
    int ListFreeIds(const char* fileName, uint32_t startId, uint32_t count) const;

    // Slots and handles.
    bool FindFreeSlot();
    // Inline: the input walk and the ancestor tests resolve several handles per window per tick.
    // The handles of the slots are kept beside them, so that a lookup reads two small arrays
    // and not the window.
    CWndBase* GetWnd(WndHandle handle) const {
        const uint32_t slot = WndHandleSlot(handle);
        if (slot > kWndSlotCount) return SlotOutOfRange(handle);
        // Slot 0 (handle 0) is never used: its handle is 0 and its window null.
        return slotHandles_[slot] == handle ? slots_[slot] : nullptr;
    }

    // Creation and destruction.
    virtual CWndBase* CreateByKind(uint32_t kind);
    CWndBase* CreateWnd(int defId, WndHandle parentHandle, uint32_t extraStyle, IWndNotify* notify, int depth = 0);
    CWndBase* CreateChildOf(int parentDefId, int childDefId);
    void DestroyChildOf(int parentDefId, int childDefId);
    void DestroyWnd(WndHandle handle);
    void DestroyAllWindows();
    // Escape's walk from the top over the shown windows: the first popup (style 0x400) is
    // destroyed (true, out 0), or the first window of the Escape list or of `alsoClosable` (the
    // caller's own closable windows) is reported (true, out its handle); false when none is shown.
    bool CloseTopPopup(WndHandle* out, std::span<const WndHandle> alsoClosable = {});

    // Lookup.
    CWndBase* FindChild(WndHandle parentHandle, int defId);
    WndHandle TopLevelOf(WndHandle handle) const;
    WndHandle GetTopModalWnd() const;

    // Z-order.
    void BringToFront(WndHandle handle);
    void InsertAbove(WndHandle handle, WndHandle other);
    void InsertBelow(WndHandle handle, WndHandle other);
    void SendToBottom(WndHandle handle);
    void SendToTop(WndHandle handle);
    void PlaceBelowGroup(WndHandle handle, const std::set<WndHandle>& group);

    // Input routing, once per logic tick: the window that took the mouse, else the window being
    // moved, else 0 (also after Tab); -1 after a right press cancelled a drag.
    virtual WndHandle ProcessInput();
    WndHandle HelpModeTick(uint32_t mouseCode, int x, int y);
    void MoveWindowTick(int x, int y, uint32_t mouseCode, WndHandle hit);
    // Moves the window and its children by (*dx, *dy) within the bounds; an edge that would end
    // closer than `snap` inside a bound jumps to it. The final amounts are written back; true
    // when a jump happened.
    static bool MoveClamped(CWndBase& wnd, int* dx, int* dy, const WndRect& bounds, int snap);
    void SetHelpMode(bool on);
    void CancelDrag();
    // Tooltip windows of the hover window.
    void TooltipTick(CWndBase* wnd, int x, int y, uint32_t mouseCode) { wnd->TooltipTick(x, y, mouseCode); }
    void OpenTooltip(CWndBase* wnd) { wnd->OpenTooltip(); }

    // Drawing and the queue.
    virtual void DrawAll();
    // A window's child list or its child style bit changed (the drawing walk's flattened tree
    // is rebuilt). CWndBase's AddChild, RemoveChild, DestroyChildren and ModifyStyle call it.
    void WindowTreeChanged() { ++treeEpoch_; }
    void PostEvent(WndHandle handle, int event, uint32_t p1, uint32_t p2);

    // Window resource files.
    bool LoadWindowResource(const char* fileName, bool runScripts);
    bool ReloadWindowText(const char* fileName);
    bool ReloadWindowText(const char* fileName, int) { return ReloadWindowText(fileName); }
    bool ReloadResourceScripts(const char* fileName);
    // The loader the readers open files with (null: the pak layer). Tests and tools set one.
    void SetXmlFileLoader(bool (*loader)(const char* name, std::string& out)) { xmlLoader_ = loader; }
    void ReloadWindows(bool keepOpen);
    void ReloadScripts();

    // Focus: the first focus target of a window's subtree, the next Tab stop, the next focus
    // target when the focus window is being destroyed, the nearest navigable window in a
    // direction (0 up, 1 down, 2 left, 3 right).
    bool FocusFirst(CWndBase* wnd);
    void TabNext();
    void FocusNext();
    CWndBase* FindNeighbour(int x, int y, int direction);
    // Navigable windows.
    void AddNavigable(CWndBase* wnd);
    void RemoveNavigable(CWndBase* wnd) { navigableWindows.erase(wnd->handle); }

    // Deferred destruction: while a walk or a notify runs, destroyed window objects are parked
    // and deleted when the outermost one returns.
    class WalkGuard {
    public:
        explicit WalkGuard(CWndManager* m) : m_(m) { ++m_->walkDepth_; }
        ~WalkGuard() {
            if (--m_->walkDepth_ == 0) m_->parked_.clear();
        }
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;

    private:
        CWndManager* m_;
    };

    // Opens a modal message box with the text and the buttons of the kind (0 one button, 1 and 2
    // two; others count as 0); the owner's "OnMsgBox" handler and the notify object hear the
    // answer. The box's handle, 0 when it could not be opened (no slot, or its definition or a
    // button definition of the kind missing).
    WndHandle MessageBox(const char* text, int kind, WndHandle ownerHandle, int32_t userValue, IMBNotify* notify);

    virtual void Draw() { DrawAll(); }

    // Read access for tools and tests.
    const std::map<int32_t, WndDefinition>& Templates() const { return templates_; }
    const std::map<int32_t, WndDefinition>& Definitions() const { return definitions_; }
    const std::map<int32_t, ColorSet>& ColorSets() const { return colorSets_; }
    const std::map<int32_t, IconDefinition>& IconDefinitions() const { return iconDefinitions_; }
    // Icon frames whose shape did not load (icon id, shape name as built), for content checks.
    const std::vector<std::pair<int32_t, std::string>>& MissingIconFrames() const { return missingIconFrames_; }
    const std::vector<std::string>& ResourceFiles() const { return resourceFiles_; }
    // What the readers met on the way (content checks): window nodes deriving from a template
    // that did not exist (definition id, template id), and window ids defined again.
    const std::vector<std::pair<int32_t, int32_t>>& MissingTemplates() const { return missingTemplates_; }
    const std::vector<int32_t>& DuplicateIds() const { return duplicateIds_; }
    CWndBase* Bottom() const { return bottom_.get(); }
    CWndBase* Top() const { return top_.get(); }
    int UsedSlots() const { return kWndSlotCount - freeSlotCount; }
    // The handles in z-order from the top, kept as an array that is rebuilt only after the links
    // change (walks take it every tick instead of following a thousand links).
    const std::vector<WndHandle>& TopDownOrder() const;
    const PendingWndEvent* PendingEvents() const { return pendingEvents; }

    // Fields, in the order of the design.
    std::unique_ptr<CShapeManager> iconShapes;
    uint32_t nextSerial = 1;
    uint16_t nextFreeSlot = 1;
    int32_t freeSlotCount = kWndSlotCount;
    WndHandle captureHandle = 0;
    WndHandle focusHandle = 0;
    WndHandle previousFocusHandle = 0;
    CWndBase* hoverWnd = nullptr;
    WndHandle alwaysEditHandle = 0;
    int32_t pendingEventCount = 0;
    PendingWndEvent pendingEvents[kMaxPendingEvents];
    // The drag state: the description of the drag in progress (null: none, owned by whoever
    // started the drag), the drag mode (1: press to pick up, press to drop) and whether a drag
    // was in progress when the tick began.
    struct DragState {
        DragRecord* data = nullptr;
        uint8_t mode = 1;
        uint8_t activeAtTickStart = 0;
    } drag;
    WndHandle movingHandle = 0;
    int32_t lastMouseX = 0, lastMouseY = 0;
    // Move bounds (left, top, right, bottom) and snap distance.
    WndRect moveBounds;
    int32_t snapDistance = 8;
    // Navigation area (pad navigation, LimitMove, tooltip placement).
    WndRect navArea;
    uint8_t helpMode = 0;
    std::map<WndHandle, CWndBase*> navigableWindows;
    WndHandle hitHandle = 0;
    int32_t modalCount = 0;
    WndHandle lastNavigableHandle = 0;
    bool convertChinese = false;

    // The shell's names for these fields: its screen rectangle is the move bounds, its
    // window-move limits the navigation area.
    int& queuedEventCount = pendingEventCount;
    WndHandle& focusWnd = focusHandle;
    WndRect& screenRect = moveBounds;
    WndRect& moveLimits = navArea;
    // The screen size the bounds and the area were set from.
    void SetScreenSize(int width, int height);

protected:
    friend class WalkGuard;
    // Destroys a window object now or parks it while a walk runs.
    void DisposeWnd(CWndBase* wnd);
    void Unlink(CWndBase* wnd);
    void LinkAbove(CWndBase* wnd, CWndBase* below);
    void LinkBelow(CWndBase* wnd, CWndBase* above);
    void LinkNew(CWndBase* wnd);
    CWndBase* TopmostNonTooltip() const;
    void ClearTables();
    CWndBase* SlotOutOfRange(WndHandle handle) const;
    CWndBase* FindInSubtree(CWndBase* parent, int defId, int depth);

    // The drawing walk. The tree it draws (top-level windows bottom to top, each followed by
    // its children depth first) is kept flattened as steps: each step's window (null when its
    // handle named none) and handle, and `end`, the step after its subtree. The steps are
    // rebuilt when treeEpoch_ moved (a window linked, unlinked or disposed of, a child list or
    // a child style bit changed), so their window pointers are live while it stands; a Draw
    // that moves it mid-walk hands the rest of the frame to the recursive walk.
    struct DrawStep {
        CWndBase* wnd;
        WndHandle handle;
        uint32_t end;
    };
    static constexpr size_t kMaxDrawSteps = 4 * kWndSlotCount;
    void DrawTopLevel(const std::vector<WndHandle>& order, size_t end, UiPainter& painter);
    bool BuildDrawSteps(const std::vector<WndHandle>& order);
    bool AddDrawSteps(const std::vector<WndHandle>& children, int level);
    void DrawSteps(const std::vector<WndHandle>& order, UiPainter& painter);
    void DrawStepsChanged(size_t root, size_t at);

    // Readers of window resource files.
    void ReadWindowNode(CXMLParse& xml, XmlNode* node, bool isTemplate);
    void ReadColorNode(CXMLParse& xml, XmlNode* node);
    void ReadIconNode(CXMLParse& xml, XmlNode* node);
    void ReadWindowText(CXMLParse& xml, XmlNode* node);
    bool OpenResource(CXMLParse& xml, const char* fileName);
    void CollectScripts(CXMLParse& xml, std::vector<std::string>& scripts);

    // A window enters or leaves its slot only here (its handle set before).
    void SetSlot(uint32_t slot, CWndBase* wnd) {
        slots_[slot] = wnd;
        slotHandles_[slot] = wnd ? wnd->handle : 0;
    }
    std::array<CWndBase*, kWndSlotCount + 1> slots_{};
    std::array<WndHandle, kWndSlotCount + 1> slotHandles_{};
    std::unique_ptr<CWndBase> bottom_, top_;
    mutable std::vector<WndHandle> topDownOrder_;
    // The outermost DrawAll's copy of the z-order (the one its steps were built from) and how
    // deep DrawAll is nested.
    std::vector<WndHandle> drawOrder_;
    int drawWalkDepth_ = 0;
    std::vector<DrawStep> drawSteps_;
    uint64_t treeEpoch_ = 1;
    uint64_t drawStepsEpoch_ = 0;
    bool drawStepsUsable_ = false;
    mutable bool topDownStale_ = true;
    std::map<int32_t, WndDefinition> templates_;
    std::map<int32_t, WndDefinition> definitions_;
    std::map<int32_t, ColorSet> colorSets_;
    std::map<int32_t, IconDefinition> iconDefinitions_;
    std::vector<std::pair<int32_t, std::string>> missingIconFrames_;
    std::vector<std::string> resourceFiles_;
    std::vector<std::pair<int32_t, int32_t>> missingTemplates_;
    std::vector<int32_t> duplicateIds_;
    bool (*xmlLoader_)(const char* name, std::string& out) = nullptr;
    int walkDepth_ = 0;
    std::vector<std::unique_ptr<CWndBase>> parked_;
};

// The window manager of the program: its factory first tries the 61 game kinds
// (client/ui/game_controls/game_kinds.cpp), then the base kinds.
class CWndManagerEx : public CWndManager {
public:
    CWndBase* CreateByKind(uint32_t kind) override;
};
