// The base of every window and control (kind 1 itself), the custom window of kind 12 whose
// content an IWndCustom object draws and handles, and the receiver of window events.
#pragma once
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "client/ui/wnd/base_class.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_definition.h"
#include "client/ui/wnd/wnd_handle.h"

class CWndManager;
class CWndBase;
class CWndTooltip;
// The frame of a window as drawn last (wnd_frame.cpp), kept between frames.
struct FramePlan;
struct FramePlanFree {
    void operator()(FramePlan* plan) const;
};

// Receiver of the events of a window and its children: the window, the event code, the
// window's definition id and the two event values. 0 stops the event.
class IWndNotify {
public:
    virtual ~IWndNotify() = default;
    virtual int OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) = 0;
};

// Window kinds of the base factory.
enum WndKind : uint32_t {
    kWndKindBase = 1,
    kWndKindStatic = 2,
    kWndKindEdit = 3,
    kWndKindMultiStatic = 4,
    kWndKindButton = 5,
    kWndKindScroll = 6,
    kWndKindProgress = 7,
    kWndKindSlider = 8,
    kWndKindList = 9,
    kWndKindTooltip = 10,
    kWndKindMultiEdit = 11,
    kWndKindCustom = 12,
    kWndKindMultiStaticEx = 13,
    kWndKindTree = 14,
};

// Style bits.
enum WndStyle : uint32_t {
    kWndStyleVisible = 0x1,
    kWndStyleDisabled = 0x2,
    kWndStyleChild = 0x4,
    kWndStyleModal = 0x8,
    kWndStyleTileFill = 0x10,
    kWndStyleTabStop = 0x20,
    kWndStyleMoveSelf = 0x40,
    kWndStyleFrame = 0x80,
    kWndStyleDragSource = 0x100,
    kWndStyleDropTarget = 0x200,
    kWndStylePopup = 0x400,
    kWndStyleMovable = 0x1000,
    kWndStyleWheelThrough = 0x4000,
    kWndStyleNoMouse = 0x8000,
    kWndStyleRadio1 = 0x100000,
    kWndStyleRadio2 = 0x200000,
    kWndStyleRadioFirst = 0x400000,
    kWndStyleRadioLast = 0x800000,
};

// Window states.
enum WndState : int32_t { kWndStateNormal = 0, kWndStateFocus = 1, kWndStateDown = 2, kWndStateDisable = 3 };

// Aligned to a cache line, so that the fields the walks read first share the first two lines.
class alignas(64) CWndBase : public CBaseClass {
public:
    CWndBase() = default;
    ~CWndBase() override;

    // Plain kind test of windows: a kind of 256 or more equals the stored kind, a smaller one
    // equals the stored kind's low byte.
    bool IsKindOf(ClassCode code) const override { return IsKind(code); }
    bool IsKind(uint32_t kind) const { return kind >= 256 ? classCode == kind : (classCode & 0xFF) == kind; }

    // The virtual slots after the destructor and the kind test, in order.
    virtual bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle);
    virtual void Draw();
    virtual WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode);
    virtual void Process();
    virtual void Activate() { runState = 2; }
    virtual void ProcessInactive() {}
    virtual void PostCreate();
    virtual void OnDestroy() {}
    virtual void SetState(int32_t newState);
    virtual void ReleaseExtra(uint32_t) {}
    virtual void GetCenter(int* x, int* y) const;
    virtual bool Navigate(int, int, int) { return false; }
    virtual void SetTooltipText(const char* text);
    virtual void AddTooltipLine(const char* text);
    virtual void AddTooltipLineColor(const char* text, uint32_t colour);
    virtual void AddTooltipSeparator();
    virtual void SetTooltipIcon(int iconId, int itemId, int mark1, int mark2);
    virtual void Resize(int width, int height);

    // Geometry.
    bool IsPointInside(int x, int y) const;
    void MoveTo(int x, int y) { Offset(x - left, y - top); }
    void Offset(int dx, int dy);
    void LimitMove(int x, int y, const CWndBase* below);
    void SetClipping(int x, int y, int w, int h);
    void SetPlane(int depth);
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }

    // Visibility and state.
    void Show(bool show);
    void Enable(bool enable);
    void ModifyStyle(uint32_t add, uint32_t remove);
    WndHandle GetAncestor(int n) const;
    bool HasHiddenAncestor() const;
    bool HasModalAncestor() const;
    bool HasBlockedAncestor() const;
    int32_t GetRunState() const;

    // Colours.
    void SetBgColor(int colorId);
    void SetFgColor(int colorId);
    void SetBgColorRGB(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    void FillBackground(int x, int y, int w, int h, int entry);
    // The RGB565 colour of background entry `entry` (0-3) and whether it is drawn at half alpha
    // (alpha below 255); false when nothing is drawn (no colours, alpha 0).
    bool BackgroundFill(int entry, uint32_t* colour, bool* half) const {
        if (!bgColors || static_cast<unsigned>(entry) > 3) return false;
        const ColorEntry& c = bgColors->entry[entry];
        if (c.a == 0) return false;
        *colour = static_cast<uint32_t>((c.r >> 3) << 11 | (c.g & 0xFC) << 3 | (c.b >> 3));
        *half = c.a != 255;
        return true;
    }

    // The drawing walk's test: a window of the base kind without icons and frame pieces only
    // fills its background, which the walk does itself without the virtual Draw.
    bool DrawsOnlyBackground() const { return plainBackground != 0; }
    // Where that fill goes: the window's position plus the fill range, saturated to 32 bits.
    int32_t FillLeft() const { return SatSum(left, fillX); }
    int32_t FillTop() const { return SatSum(top, fillY); }

    // Icons: id 0 empties the slot; any other id (re)initialises the slot's icon from the
    // manager's definition of that id (none: an empty icon that draws nothing).
    // On an item button (kind 0x105) the item (an ItemDefine) also sets its quality frame.
    void SetIcon(int iconId, const void* item);
    void SetIconSlot(std::unique_ptr<CIconShape>& slot, int iconId);
    // The main icon shows a copy of the pixel block (and of the alpha mask, CIconShape::SetBitmap).
    void SetIconImage(const uint16_t* pixels, int width, int height, const uint8_t* mask);
    // The nine frame pieces of the window rectangle (Draw, after the main icon).
    void DrawFrame();
    // Whether any frame piece is set (one test of the nine slots; most windows have none).
    bool HasFramePieces() const {
        return (reinterpret_cast<uintptr_t>(framePieces[0].get()) | reinterpret_cast<uintptr_t>(framePieces[1].get()) |
                reinterpret_cast<uintptr_t>(framePieces[2].get()) | reinterpret_cast<uintptr_t>(framePieces[3].get()) |
                reinterpret_cast<uintptr_t>(framePieces[4].get()) | reinterpret_cast<uintptr_t>(framePieces[5].get()) |
                reinterpret_cast<uintptr_t>(framePieces[6].get()) | reinterpret_cast<uintptr_t>(framePieces[7].get()) |
                reinterpret_cast<uintptr_t>(framePieces[8].get())) != 0;
    }

    // Children.
    void AddChild(WndHandle child);
    void RemoveChild(WndHandle child);
    void DestroyChildren();

    // Tooltip windows (text, second text, effect, second effect; wnd_tooltip.cpp): opened when
    // the window gains the hover, refreshed by TooltipTick, placed beside the window.
    void SetTooltipEnabled(bool enable) { tooltipFlag = enable ? 1 : 0; }
    void OpenTooltip();
    void DestroyTooltipWnds();
    void TooltipTick(int x, int y, uint32_t mouseCode);
    void ShowTooltips(bool show);
    void SetTooltip2Text(const char* text);
    void PlaceTooltip(CWndTooltip* tooltip, int x, int y);
    void ArrangeTooltips(int x, int y);

    // Radio groups among the siblings. The check flag is the button's own (CheckFlag below).
    int GetRadioIndex() const;
    void SetRadioIndex(int n);
    virtual bool GetCheckFlag() const { return false; }
    virtual void SetCheckFlag(bool) {}

    // Events: the handle is re-resolved before the notify is called (a handler may destroy the
    // window). 1 when the event went through, 0 when a receiver stopped it.
    int FireEvent(int event, uint32_t p1, uint32_t p2);
    // The Lua function the definition names for the event; null when none.
    const char* GetEventHandler(int event) const {
        auto it = handlers.find(event);
        return it == handlers.end() ? nullptr : it->second;
    }

    // Fields. What the drawing walk reads of a window that only fills its background lies in
    // the object's first cache line; what the input walk reads besides (the rectangle's far
    // corner, the clip, the parent and the manager for the ancestor tests, the icon and the
    // update flag for Process) in the second. The rest follow in the order of the design.
    WndHandle handle = 0;
    uint32_t style = 0;
    uint8_t visible = 1;
    uint8_t enabled = 1;
    uint8_t backgroundLast = 0;
    // Set by the manager on a window of the base kind (whose Draw is the base one) and cleared
    // for good when the window gets an icon or a frame piece: while set, the drawing walk
    // fills the background itself instead of calling Draw.
    uint8_t plainBackground = 0;
    int32_t state = kWndStateNormal;
    int32_t left = 0, top = 0;
    int32_t fillX = 0, fillY = 0, fillWidth = 0, fillHeight = 0;
    int32_t plane = 4000;
    ColorSet* bgColors = nullptr;
    int32_t right = 0, bottom = 0;
    int32_t clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
    WndHandle parentHandle = 0;
    int32_t runState = 2;
    CWndManager* manager = nullptr;
    // Icons are set through SetIcon, SetIconSlot or SetIconImage (which clear plainBackground).
    std::unique_ptr<CIconShape> mainIcon;
    uint8_t hasOnUpdate = 0;
    std::vector<WndHandle> children;
    std::unique_ptr<CIconShape> framePieces[9];

    int32_t definitionId = 0;
    int32_t workX = 0, workY = 0, workWidth = 0, workHeight = 0;
    int32_t contentOffsetX = 0, contentOffsetY = 0;
    int32_t font = 0;
    ColorSet* fgColors = nullptr;
    int32_t dropType = 0;
    uint32_t dropSet = 0;
    uint8_t acceptOwnDrops = 0;
    int32_t tooltipDefId = 0;
    int32_t tooltipDelay = 0;
    WndHandle tooltipHandles[4] = {};
    const char* tooltipText = "";
    const char* tooltipText2 = "";
    IWndNotify* notify = nullptr;
    uint32_t appdata = 0;
    uint8_t tooltipFlag = 0;
    uint8_t ownsBackground = 0;
    CWndBase* next = nullptr;
    CWndBase* previous = nullptr;
    std::map<int, const char*> handlers;
    // Set while DestroyWnd runs for this window (a second destroy from a handler is ignored).
    uint8_t destroying = 0;
    // Set when the notify object was a window that has been destroyed.
    uint8_t notifyLost = 0;

protected:
    // left + an offset from a definition, saturated to 32 bits.
    static int32_t SatSum(int32_t a, int32_t b) {
        const int64_t v = int64_t{a} + b;
        return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    }

    // The item rule of SetIcon, called on windows of kind 0x105 (the item button's own).
    virtual void SetIconItemRule(int iconId, const void* item) {}

private:
    std::unique_ptr<ColorSet> ownedBackground_;
    std::unique_ptr<FramePlan, FramePlanFree> framePlan_;
};

// Content of a custom window (kind 12): the mini map, the world map, fitting rooms and the like.
class IWndCustom {
public:
    IWndCustom() = default;
    IWndCustom(const IWndCustom&) = default;
    IWndCustom& operator=(const IWndCustom&) = default;
    // Every custom window still showing this content lets go of it, so none keeps a pointer to
    // a deleted map, fitting room or game.
    virtual ~IWndCustom();
    virtual WndHandle OnMouse(WndHandle handle, int x, int y, int wheel, uint32_t mouseCode) = 0;
    virtual void Draw(int x, int y) = 0;
    virtual void Process() {}
    virtual void ProcessInactive() {}
};

class CWndCustom : public CWndBase {
public:
    CWndCustom();
    ~CWndCustom() override;
    CWndCustom(const CWndCustom&) = delete;
    CWndCustom& operator=(const CWndCustom&) = delete;

    void Draw() override;
    WndHandle HitTest(int x, int y, int wheel, uint32_t mouseCode) override;
    void Process() override;
    void ProcessInactive() override;

    IWndCustom* content = nullptr;  // not owned
};

// Navigable windows (pad navigation): kinds 3, 5, 6, 9, 11, 14 by their low byte, or
// definition ids 510, 521 and 185.
bool IsNavigableWindow(const CWndBase* wnd);
