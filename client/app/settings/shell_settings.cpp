// The shell's shared setting values, and the settings readers that keep their defaults until the
// settings file, command line, character set, server list and Steam report are built.
#include "client/app/settings/shell_settings.h"

#include "client/app/gameWnd.h"
#include "client/app/shell_links.h"
#include "client/data/loader/game_folder.h"
#include "engine/config/xml_parse.h"
#include "platform/video/dxvideo.h"

namespace {
GameServerEndpoint g_endpoint;
bool g_quickKeyLock = false;
int g_actboardHideDate = 0;
}  // namespace

GameServerEndpoint& GetGameServerEndpoint() { return g_endpoint; }
bool GetQuickKeyLock() { return g_quickKeyLock; }
void SetQuickKeyLock(bool on) { g_quickKeyLock = on; }
int GetActboardHideDate() { return g_actboardHideDate; }
void SetActboardHideDate(int date) { g_actboardHideDate = date; }

// Not read yet: every [SYSTEM] value keeps its default.
void CGameWnd::LoadSystemSettings() {}
// Not read yet: the requested size stays as it is (1280 x 720 by default).
void CGameWnd::LoadWindowSize(int*, int*) {}

// The rule of the game area without a settings file: the whole frame buffer unless a rectangle
// that fits, away from the top-left corner, was set.
bool CGameWnd::LoadScreenRect() {
    const int fw = GetScreenWidth(), fh = GetScreenHeight();
    int& w = screenRect_[2];
    int& h = screenRect_[3];
    if (w != 0 && h != 0 && screenRect_[0] + w <= fw && screenRect_[1] + h <= fh &&
        (screenRect_[0] != 0 || screenRect_[1] != 0))
        return false;
    w = fw;
    h = fh;
    return true;
}

// Not read yet: every option keeps its default, no window definition file is listed.
bool CGameWnd::LoadOptionSettings() { return true; }
bool CGameWnd::LoadWindowLayout(const char*) { return true; }
void CGameWnd::ParseCommandLine(int, char**) {}

bool CGameWnd::LoadCharset(const char* systemFile) {
    if (!ApplySystemCharset(systemFile)) return false;
    textCodePageKind_ = GetTextCodePageKind();
    // The character-set digit of the client identity: '0' plus the "charset" value.
    CXMLParse xml;
    int setting = 0;
    if (xml.Load(systemFile, GetTextCodePageKind(), 0)) {
        XmlNode* node = xml.FindNode("charset");
        if (XmlIsNode(node) && xml.GetAttrInt(node, "charset", 1, &setting))
            SetClientCharsetDigit(static_cast<char>('0' + setting));
    }
    return true;
}

// Not built yet: the title stays empty, the Windows version code 0, no Steam report.
void CGameWnd::SetWindowTitle() {}
void CGameWnd::DetectWindowsVersion() {}
void CGameWnd::ReportSteam() {}

// Not read yet: the server list stays empty.
bool CGameWnd::LoadServerList(const char*) { return true; }
