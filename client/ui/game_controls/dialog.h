// The framed dialogs: CWndDialog (kind 0x102), a frame with a patterned title bar, and
// CWndDialog1 (kind 0x202), the standard dialog with its fixed frame pieces, the corner buttons
// (close, lock, minimise) whose events it turns into OnClose, OnLock and OnMinimize, and the drop
// shadow drawn while the game window's shadow switch is on.
#pragma once
#include <cstdint>
#include <memory>

#include "client/ui/wnd/wnd_static.h"

struct ShapeHandle;

class CWndDialog : public CWndStatic {
public:
    static constexpr int kTitlePatternIcon = 10;

    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;

    std::unique_ptr<CIconShape> titlePattern;
};

// Style bits of CWndDialog1.
enum WndDialog1Style : uint32_t {
    kDialog1NoClose = 0x10000,
    kDialog1NoLock = 0x40000,
    kDialog1Minimize = 0x80000,
};

class CWndDialog1 : public CWndStatic, public IWndNotify {
public:
    // Definition ids of the corner buttons and their commands.
    static constexpr int kLockButton = 10001;
    static constexpr int kCloseButton = 10002;
    static constexpr int kHelpButton = 10003;
    static constexpr int kLockCheckedIcon = 10004;
    static constexpr int kMinimizeButton = 10009;
    static constexpr int kFirstFrameIcon = 10011;

    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    void PostCreate() override;
    void Resize(int width, int height) override;
    int OnNotify(CWndBase* wnd, int event, int defId, uint32_t p1, uint32_t p2) override;

    // Fields, in the order of the design (shapes held, not owned).
    ShapeHandle* buttonCap = nullptr;
    ShapeHandle* shadowTopRight = nullptr;
    ShapeHandle* shadowRight = nullptr;
    ShapeHandle* shadowBottomLeft = nullptr;
    ShapeHandle* shadowBottom = nullptr;
    ShapeHandle* shadowBottomRight = nullptr;
    int32_t buttonCount = 0;
    // The corner buttons created (0: none), for placing them again on Resize.
    WndHandle closeHandle = 0, lockHandle = 0, minimizeHandle = 0;

private:
    void PlaceButtons();
    void DrawShadow();
};
