// The guild-versus-guild manager: its windows, made with the window manager and the stage proc
// when the world starts. Its contents come with the guild-versus-guild feature.
#pragma once

class CStageProc;
class CWndManagerEx;

class CGvGManager {
public:
    CGvGManager(CWndManagerEx* wnd, CStageProc* proc) : wnd_(wnd), proc_(proc) {}

private:
    CWndManagerEx* wnd_;
    CStageProc* proc_;
};
