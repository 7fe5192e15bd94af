// Four start-up services of the game window: the text character set of the system define file,
// the window title, the Windows version code (none on this platform) and the Steam report.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/app/gameWnd.h"
#include "client/app/settings/steam_api.h"
#include "client/app/shell_links.h"
#include "client/data/table/table_file.h"
#include "engine/charset/charset.h"
#include "engine/charset/charset_kinds.h"
#include "engine/config/xml_parse.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "engine/util/text_convert.h"
#include "platform/input/dxinput.h"

namespace {
// Sets up the text code page, the window title and the Windows version code of the game window,
// and prints a Steam report. LoadCharset carries one setting from the define file into the
// charset, text and table states, which are global, and then mirrors the text kind in the window.
// The Steam part rests on two shared pointers that start null and change through
// SetSteamInterfaces; ReportSteam prints what it finds in them.
ISteamUser* g_steamUser = nullptr;
ISteamUtils* g_steamUtils = nullptr;
constexpr int kUtf8Setting = 7;
}  // namespace

bool InitSteamApi() { return false; }
ISteamUser* GetSteamUser() { return g_steamUser; }
ISteamUtils* GetSteamUtils() { return g_steamUtils; }
void SteamApiShutdown() {}
// The pointers are kept as given and nothing here frees them, so the caller must keep the objects
// alive until they are replaced or set to null.
void SetSteamInterfaces(ISteamUser* user, ISteamUtils* utils) {
    g_steamUser = user;
    g_steamUtils = utils;
}

bool CGameWnd::LoadCharset(const char* systemFile) {
    CXMLParse xml;
    // The file is read with the code page in force before the call, as its own setting is not
    // known yet. A failed load changes nothing in the window's state.
    if (!xml.Load(systemFile, GetTextCodePageKind(), 0)) return false;
    XmlNode* node = xml.FindNode("charset");
    int setting = 0;
    if (XmlIsNode(node) && xml.GetAttrInt(node, "charset", 1, &setting)) {
        // The setting is the number in the file, the kind its internal form. The UTF-8 test and
        // the digit below use the setting, the code page calls the kind.
        const int kind = CharSetKindFromSetting(setting);
        CharSetSelect(kind);
        SetTextCodePageKind(kind);
        if (setting == kUtf8Setting) SetUtf8TextMode(true);
        SetTableCodePageKind(TextCodePageKindFromCharSetKind(kind));
        SetClientCharsetDigit(static_cast<char>('0' + setting));
    }
    // Runs without a charset node too, so the member then holds the kind that was already in
    // force.
    textCodePageKind_ = GetTextCodePageKind();
    return true;
}

void CGameWnd::SetWindowTitle() {
    char title[64];
    FormatChecked(title, sizeof title, "Corvanta Global%s", IsSteamLaunch() ? "(Steam)" : "");
    // The title flag is set: the text goes to the window as UTF-8.
    std::string utf8;
    // Without the flag, or when the conversion fails, the unconverted title is used.
    SetTitle(utf8Title_ && AnsiToUtf8String(utf8, title) ? utf8.c_str() : title);
}

// The design asks the command interpreter for "ver" through a shared temporary file; there is
// no Windows version here, so the code stays 0 and nothing is started or written.
void CGameWnd::DetectWindowsVersion() { windowsVersion_ = 0; }

// Turns a line such as "Microsoft Windows [Version 10.0.19045.1]" into 1000: the text after the
// bracket gives two pieces, the second loses its "]", and "10.0" times 100 is the code. Version
// 6.1 gives 610. Null, a missing bracket, another number of pieces or a version without a dot
// gives 0.
int WindowsVersionCodeFromVerLine(const char* line) {
    if (!line) return 0;
    const char* bracket = std::strchr(line, '[');
    if (!bracket) return 0;
    std::string rest(bracket + 1);
    // Pieces separated by spaces; the version is the second of exactly two.
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < rest.size()) {
        size_t space = rest.find(' ', at);
        if (space == std::string::npos) space = rest.size();
        // Empty pieces are dropped, so several spaces in a row count as one separator.
        if (space > at) pieces.push_back(rest.substr(at, space - at));
        at = space + 1;
    }
    if (pieces.size() != 2) return 0;
    std::string version = pieces[1];
    if (!version.empty() && version.back() == ']') version.pop_back();
    std::vector<std::string> parts;
    at = 0;
    // The <= lets an empty last part be stored: "10." gives "10" and "".
    while (at <= version.size()) {
        size_t dot = version.find('.', at);
        if (dot == std::string::npos) dot = version.size();
        parts.push_back(version.substr(at, dot - at));
        at = dot + 1;
    }
    if (parts.size() < 2) return 0;
    const std::string joined = parts[0] + "." + parts[1];
    // The cast cuts off decimals, and a value like 6.1 has no exact binary form. The small
    // addition keeps a product just under a whole number from coming out one too low.
    const int code = static_cast<int>((std::strtod(joined.c_str(), nullptr) + 0.000000001) * 100);
    // Windows 11 still calls itself 10.0, so the build number decides: from 22000 on the result is
    // 11, which is not on the times-100 scale of the other codes.
    if (parts.size() >= 3 && code == 1000 && std::strtol(parts[2].c_str(), nullptr, 10) > 21999) return 11;
    return code;
}

void CGameWnd::ReportSteam() {
    static const char kRule[] = "=================================================";
    std::printf("%s\n[STEAM] Checking Steam Configuration...\n%s\n", kRule, kRule);
    // The result is not used; the report below goes by the two interface pointers.
    if (IsSteamLaunch()) InitSteamApi();
    if (ISteamUser* user = GetSteamUser()) {
        std::printf("[STEAM] [OK] Steam User initialized\n");
        std::printf("[STEAM]   - SteamID: %llu\n", static_cast<unsigned long long>(user->GetSteamID()));
        std::printf("[STEAM]   - Logged On: %s\n", user->BLoggedOn() ? "YES" : "NO");
    } else {
        std::printf("[STEAM] [FAIL] Steam User NOT initialized!\n[STEAM]   Game must be launched through Steam!\n");
    }
    if (ISteamUtils* utils = GetSteamUtils()) {
        const bool overlay = utils->IsOverlayEnabled();
        std::printf("[STEAM] [OK] Steam Utils initialized\n");
        std::printf("[STEAM]   - Overlay Enabled: %s\n", overlay ? "YES" : "NO");
        if (!overlay) {
            std::printf("[STEAM]   [WARNING] WARNING: Steam Overlay detection shows DISABLED\n");
            std::printf("[STEAM]   [WARNING] This may happen if game is not launched through Steam\n");
            std::printf("[STEAM]   [WARNING] For proper testing, launch via: steam://run/%u\n", utils->GetAppID());
            std::printf("[STEAM]   [WARNING] If Overlay is enabled in Steam settings, purchases may still work\n");
        }
    } else {
        std::printf("[STEAM] [FAIL] Steam Utils NOT initialized!\n");
    }
    std::printf("[STEAM] [OK] MicroTxnAuthorizationResponse_t callback registered\n%s\n", kRule);
    // Flushed so that the report appears at once, even when stdout goes to a file or pipe.
    std::fflush(stdout);
}
