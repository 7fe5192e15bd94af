// The screen adjustment proc (kind 8): the player shrinks the game area inside the frame so that
// nothing is lost at the edges of a television; guide pictures mark the area's corners and
// edges. Clicks or pad buttons move both margins in steps; a right click or pad button 1 stores
// the area as the game window's screen rectangle and goes on to the logo proc.
#pragma once
#include "client/app/procs/proc_manager.h"

// The game area inside the frame buffer, in frame-buffer pixels.
struct OverScanRect {
    int left = 0, top = 0, width = 0, height = 0;
    // Margins one step larger (16 pixels left and right, 8 top and bottom) while they stay within
    // 80 and 40; false and unchanged otherwise.
    bool Grow();
    // Margins one step smaller while they are at least one step; false and unchanged otherwise.
    bool Shrink();
};

// The caption picture drawn at the frame's top-left corner for a frame width.
const char* OverScanCaptionShape(int frameWidth);

class CAdjustOverScanProc : public CBaseProc {
public:
    explicit CAdjustOverScanProc(CProcManager* manager);
    ~CAdjustOverScanProc() override { Exit(); }

    bool Init() override;
    bool Process() override;
    bool Draw() override;
    void DrawGuide();

    int state = 7;      // 7 while adjusting, 0 when done
    int direction = 1;  // 1 grows the margins, 0 shrinks them
    OverScanRect rect;
};
