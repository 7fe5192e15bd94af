// The settings file "veyrun.ini": the [SYSTEM] keys read by the game window's constructor, the
// window size before the video layer starts, the game area, the options mirrored as Lua globals,
// the window definition lists of the system define file, and the whole file written anew (in
// memory first, then through the atomic file writer) whenever a setting changes.
#include "client/app/settings/settings_file.h"

#include <lua.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "client/app/gameWnd.h"
#include "client/app/settings/shell_settings.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "engine/config/ini_store.h"
#include "engine/config/profile_writer.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"
#include "engine/io/ramfile.h"
#include "engine/timing/frame_pacing.h"
#include "platform/sound/dxsound.h"
#include "platform/video/dxvideo.h"
#include "platform/video/video_layout.h"
#include "platform/window/dxerror.h"

namespace {

// Moves settings between the ini file, the CGameWnd members and the Lua globals. Each loader opens
// the ini store, copies the keys it finds and closes the store again, so a missing key normally
// leaves the current value in place. Option values are also remembered in optionFileValues_, which
// the writer falls back on when no live value exists. Saving goes the other way:
// ComposeSettingsText builds the complete text from live state, and only what it prints survives
// in the file. LoadWindowSize and LoadScreenRect must run before LoadOptionSettings, which
// publishes their results to Lua.
DisplayModeProbe g_probe = nullptr;

bool DisplaySupports(int width, int height, bool fullScreen) {
    // A probe that has been set replaces the video layer's own answer entirely; with none set,
    // IsVideoSizeSupported decides.
    return g_probe ? g_probe(width, height, fullScreen) : IsVideoSizeSupported(width, height, fullScreen);
}

constexpr const char kSourceName[] = "gameWnd.cpp";
// E_FAIL, the general Windows failure code, passed to FormatDxError when a layout file cannot be
// loaded.
constexpr uint32_t kEFail = 0x80004005;
// ComposeSettingsText leaves out the SystemFile line when the member equals this path, so it has
// to match the value systemFile_ holds when the key is absent.
constexpr const char kDefaultSystemFile[] = "setting\\system_global.xml";

// Opens the settings file into the ini store; the caller closes it.
bool OpenSettings() {
    // A failed open is closed here, so callers call IniClose only after true.
    if (IniOpen(kSettingsFileName) == 1) return true;
    IniClose();
    return false;
}

bool ReadInt(const char* lookup, int* out) { return IniGetInt(lookup, 1, out) == 1; }

void ReadFlag(const char* lookup, uint8_t* flag) {
    int value = 0;
    // Any nonzero number becomes 1, so 5 reads as 1; without the key the flag keeps its value.
    if (ReadInt(lookup, &value)) *flag = value != 0 ? 1 : 0;
}

// ---- Options ----

enum class LuaKind { kNone, kInt, kBool };

// One option to read. The lookup serves three times: as the ini path, as the key in
// optionFileValues_ and, after its backslash, as the name of the Lua global.
struct OptionKey {
    const char* lookup;  // "SECTION\\Key"
    LuaKind lua;
    void (*apply)(CGameWnd& wnd, int value);  // null: nothing beside the Lua global
};

// Returns a pointer into the lookup itself, so "OPTION\\MusicVolume" gives "MusicVolume" without a
// copy.
const char* KeyName(const char* lookup) {
    const char* slash = std::strchr(lookup, '\\');
    return slash ? slash + 1 : lookup;
}

// LoadOptionSettings walks these rows in order. A row may feed Lua, a member or setter, or both:
// ShowShadow 0 sets the global to 0 and shadowOff_ to true, and SetSysTheme 0 makes theme_ 1. An
// option that is to survive a save also has to be printed by ComposeSettingsText, for most through
// a row in kSaveKeys.
const OptionKey kOptionKeys[] = {
    {"OPTION\\EquipmentCompareEnabled", LuaKind::kNone, [](CGameWnd& w, int v) { w.equipmentCompare_ = v != 0; }},
    {"OPTION\\MusicVolume", LuaKind::kInt, [](CGameWnd&, int v) { SoundSetMusicVolume(v); }},
    {"OPTION\\SoundVolume", LuaKind::kInt, [](CGameWnd&, int v) { SoundSetEffectVolume(v); }},
    {"OPTION\\VoiceVolume", LuaKind::kInt, [](CGameWnd&, int v) { SoundSetVoiceVolume(v); }},
    {"OPTION\\CharSound", LuaKind::kBool, nullptr},
    {"OPTION\\MonsSound", LuaKind::kBool, nullptr},
    {"OPTION\\EmotSound", LuaKind::kBool, nullptr},
    {"OPTION\\ShowWndMix", LuaKind::kInt, nullptr},
    {"OPTION\\ShowWeather", LuaKind::kInt, nullptr},
    {"OPTION\\ShowShadow", LuaKind::kInt, [](CGameWnd& w, int v) { w.shadowOff_ = v == 0; }},
    {"OPTION\\ShowShop", LuaKind::kInt, nullptr},
    {"OPTION\\DollEffect", LuaKind::kInt, nullptr},
    {"OPTION\\SkillEffect", LuaKind::kInt, nullptr},
    {"OPTION\\SpeechBubbleEffect", LuaKind::kInt, nullptr},
    {"OPTION\\ShowNoHeadEQ", LuaKind::kBool, nullptr},
    {"OPTION\\ShowEarthquake", LuaKind::kBool, nullptr},
    {"OPTION\\ShowObjMsg", LuaKind::kBool, nullptr},
    {"OPTION\\ShowCharExpMsg", LuaKind::kBool, nullptr},
    {"OPTION\\ShowSkillExpMsg", LuaKind::kBool, nullptr},
    {"OPTION\\NoShoutSP", LuaKind::kBool, nullptr},
    {"OPTION\\ShowCharInfo", LuaKind::kBool, nullptr},
    {"OPTION\\ShowCharImage", LuaKind::kInt, nullptr},
    {"OPTION\\ShowCharWords", LuaKind::kInt, nullptr},
    {"OPTION\\NoTrade", LuaKind::kBool, nullptr},
    {"OPTION\\NoFriend", LuaKind::kBool, nullptr},
    {"OPTION\\NoGroup", LuaKind::kBool, nullptr},
    {"OPTION\\NoGuild", LuaKind::kBool, nullptr},
    {"OPTION\\NoGame", LuaKind::kBool, nullptr},
    {"OPTION\\NoEqCrown", LuaKind::kBool, nullptr},
    {"OPTION\\SetSysTheme", LuaKind::kInt, [](CGameWnd& w, int v) { w.theme_ = v + 1; }},
    {"OPTION\\LockQuickKey", LuaKind::kNone, [](CGameWnd&, int v) { SetQuickKeyLock(v != 0); }},
    {"OPTION\\ActboardHideDate", LuaKind::kNone, [](CGameWnd&, int v) { SetActboardHideDate(v); }},
    {"LOGIN\\SET", LuaKind::kNone, [](CGameWnd& w, int v) { w.savedServerIndex_ = v; }},
};

// Keys the writer takes from elsewhere than the Lua globals, kept from the file as well for a
// save without the video layer.
const char* const kKeptKeys[] = {"OPTION\\GameWndSizeWidth", "OPTION\\GameWndSizeHeight", "OPTION\\GameWndFullScreen"};

// ---- The writer's option block, in its order ----

enum class SaveSource { kLuaInt, kLuaBool, kWindowWidth, kWindowHeight, kScreenRect };

// One step of the saved option block. The key is the bare name, used for the Lua global and the
// printed line; it is null for kScreenRect, which prints four keys of its own.
struct SaveKey {
    const char* key;
    SaveSource source;
};

// Row order is line order in the file. The source must agree with the LuaKind in kOptionKeys: a
// boolean global listed as kLuaInt would fail the type test in SavedValue, and the old file value
// would be written instead of the player's change.
const SaveKey kSaveKeys[] = {
    {"MusicVolume", SaveSource::kLuaInt},       {"SoundVolume", SaveSource::kLuaInt},
    {"VoiceVolume", SaveSource::kLuaInt},       {"CharSound", SaveSource::kLuaBool},
    {"MonsSound", SaveSource::kLuaBool},        {"EmotSound", SaveSource::kLuaBool},
    {"GameWndSizeWidth", SaveSource::kWindowWidth}, {"GameWndSizeHeight", SaveSource::kWindowHeight},
    {"GameWndFullScreen", SaveSource::kLuaBool}, {nullptr, SaveSource::kScreenRect},
    {"ShowWndMix", SaveSource::kLuaInt},        {"ShowWeather", SaveSource::kLuaInt},
    {"ShowShadow", SaveSource::kLuaInt},        {"ShowShop", SaveSource::kLuaInt},
    {"DollEffect", SaveSource::kLuaInt},        {"SkillEffect", SaveSource::kLuaInt},
    {"ShowNoHeadEQ", SaveSource::kLuaBool},     {"ShowEarthquake", SaveSource::kLuaBool},
    {"SpeechBubbleEffect", SaveSource::kLuaInt}, {"ShowObjMsg", SaveSource::kLuaBool},
    {"ShowCharExpMsg", SaveSource::kLuaBool},   {"ShowSkillExpMsg", SaveSource::kLuaBool},
    {"NoShoutSP", SaveSource::kLuaBool},        {"ShowCharInfo", SaveSource::kLuaBool},
    {"ShowCharImage", SaveSource::kLuaInt},     {"ShowCharWords", SaveSource::kLuaInt},
    {"NoEqCrown", SaveSource::kLuaBool},        {"NoTrade", SaveSource::kLuaBool},
    {"NoFriend", SaveSource::kLuaBool},         {"NoGroup", SaveSource::kLuaBool},
    {"NoGuild", SaveSource::kLuaBool},          {"NoGame", SaveSource::kLuaBool},
    {"SetSysTheme", SaveSource::kLuaInt},
};

// The file's value of an option key read at start-up.
bool FileValue(const CGameWnd& wnd, const char* key, int* out) {
    // The map is keyed by full lookup, so the section is put back in front; keys of other sections
    // cannot be found this way.
    auto it = wnd.optionFileValues_.find(std::string("OPTION\\") + key);
    if (it == wnd.optionFileValues_.end()) return false;
    *out = it->second;
    return true;
}

// A Lua global of the expected type (for an on/off option a boolean, or a number read as every
// option is, CLua::GetGlobalOption), else the file's value; false when neither exists.
bool SavedValue(const CGameWnd& wnd, CLuaObj* lua, const SaveKey& k, int* out) {
    const bool boolean = k.source == SaveSource::kLuaBool;
    // Without a Lua object the type counts as none, which sends both kinds of option to the file's
    // value.
    const int type = lua ? lua->GlobalType(k.key) : LUA_TNONE;
    if (boolean && (type == LUA_TBOOLEAN || type == LUA_TNUMBER)) {
        *out = lua->GetGlobalOption(k.key) ? 1 : 0;
        return true;
    }
    // A global of another type, such as a boolean in a number option, is not converted but passed
    // over for the file's value.
    if (!boolean && type == LUA_TNUMBER) {
        *out = lua->GetGlobalInt(k.key);
        return true;
    }
    if (!FileValue(wnd, k.key, out)) return false;
    // Brings a file value such as 5 to 1, the same form the Lua branch gives.
    if (boolean) *out = *out != 0;
    return true;
}

}  // namespace

// Passing null restores the video layer's own check. It has to be set before LoadWindowSize to
// affect the starting size.
void SetDisplayModeProbe(DisplayModeProbe probe) { g_probe = probe; }

// Fills kind and the two args from up to three numbers parted by commas, spaces or tabs. A piece
// that is no number uses up its place but leaves the value alone: "5,x,7" sets kind to 5 and
// args[1] to 7. A run of separators counts as one, so "3,,7" sets args[0] to 7.
void ParseJumpText(const char* text, int* kind, int args[2]) {
    int* const outs[3] = {kind, &args[0], &args[1]};
    const char* p = text;
    for (int* out : outs) {
        while (*p == ',' || *p == ' ' || *p == '\t') ++p;
        // The text has ended; the remaining outputs keep what the caller put in them.
        if (!*p) return;
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old error would
        // otherwise reject a good number.
        errno = 0;
        const long value = std::strtol(p, &end, 10);
        // The number must reach a separator or the end of the text, so "12x" is refused rather
        // than read as 12.
        const bool number = end != p && (*end == 0 || *end == ',' || *end == ' ' || *end == '\t');
        // Where long is 32 bits only errno reveals an overflow; where it is 64 bits the range test
        // catches values too large for int.
        if (number && errno == 0 && value >= INT_MIN && value <= INT_MAX) *out = static_cast<int>(value);
        // Skip to the next separator whether or not this piece was a number.
        while (*p && *p != ',' && *p != ' ' && *p != '\t') ++p;
    }
}

void CGameWnd::LoadSystemSettings() {
    // Without a settings file the members keep the values they already have.
    if (!OpenSettings()) return;
    char text[64];
    if (IniGetString("SYSTEM\\Jump", 1, text, sizeof text) == 1) ParseJumpText(text, &startProcKind_, startArgs_);
    ReadFlag("SYSTEM\\SwitchScreen", &switchScreen_);
    ReadInt("SYSTEM\\Sound", &soundMode_);
    ReadInt("SYSTEM\\Loop", &loopCount_);
    ReadFlag("SYSTEM\\Debug", &debug_);
    // Only the first three characters count (whole characters of the current set).
    if (IniGetString("SYSTEM\\Capture", 1, text, sizeof text) == 1) CopyCharsN(captureType_, text, sizeof captureType_ - 1);
    ReadFlag("SYSTEM\\ConvertChinese", &convertChinese_);
    // ReadFlag writes a uint8_t, so the setting goes through a local that starts from the current
    // state and keeps it when the key is missing.
    uint8_t cpuDelay = cpuDelay_ != 0;
    ReadFlag("SYSTEM\\CPUDelay", &cpuDelay);
    cpuDelay_ = cpuDelay;
    char systemFile[sizeof systemFile_];
    // Read into a local first so that an empty value cannot wipe the path already in systemFile_.
    // Both arrays have the same size, so the copy includes the closing zero.
    if (IniGetString("SYSTEM\\SystemFile", 1, systemFile, sizeof systemFile) == 1 && systemFile[0])
        std::memcpy(systemFile_, systemFile, sizeof systemFile_);
    IniClose();
}

// Chooses the starting size and always sets both outputs. One key alone counts as a stored size:
// width 1024 without a height is tested as 1024x0, fails and becomes 800x600.
void CGameWnd::LoadWindowSize(int* width, int* height) {
    int w = 0, h = 0;  // a lone half keeps 0, which no display supports
    bool present = false;
    if (OpenSettings()) {
        present = ReadInt("OPTION\\GameWndSizeWidth", &w);
        // The read stands before the "||" so that it still runs when the width was found.
        present = ReadInt("OPTION\\GameWndSizeHeight", &h) || present;
        // Has to be read before the size is judged, because DisplaySupports depends on the mode.
        ReadFlag("OPTION\\GameWndFullScreen", &fullScreen_);
        int drawRate = 0;
        if (ReadInt("OPTION\\DrawRateLimit", &drawRate)) SetDrawRateLimit(drawRate);
        int maxW = 0, maxH = 0;
        if (ReadInt("OPTION\\MaxRenderWidth", &maxW) && ReadInt("OPTION\\MaxRenderHeight", &maxH)) {
            // Either both are zero or both are positive; 1920x0 is reported and the current limit
            // stays.
            if ((maxW == 0 && maxH == 0) || (maxW > 0 && maxH > 0)) {
                SetMaxFrameSize(maxW, maxH);
                std::printf("[Resolution] Max render size set to %dx%d\n", maxW, maxH);
            } else {
                std::printf("[Resolution] INI contains invalid max render size %dx%d, ignored\n", maxW, maxH);
            }
        }
        IniClose();
    }
    // In a window any listed size that fits the desktop will do; full screen needs a display mode.
    const bool fullScreen = fullScreen_ != 0;
    if (present) {
        if (!DisplaySupports(w, h, fullScreen)) {
            std::printf("[Resolution] INI contains unsupported resolution %dx%d, fallback to 800x600\n", w, h);
            w = 800;
            h = 600;
        }
    } else {
        // The largest listed size first.
        w = 800;
        h = 600;
        bool found = false;
        // Walking backwards finds the largest size first only while kListedVideoSizes is ordered
        // from small to large.
        for (auto size = std::rbegin(kListedVideoSizes); size != std::rend(kListedVideoSizes); ++size) {
            if (!DisplaySupports(size->width, size->height, fullScreen)) continue;
            w = size->width;
            h = size->height;
            found = true;
            std::printf("[Resolution] First launch: selected best supported resolution %dx%d\n", w, h);
            break;
        }
        if (!found) std::printf("[Resolution] First launch: no supported resolution found, fallback to 800x600\n");
    }
    std::fflush(stdout);
    *width = w;
    *height = h;
}

// Settles the game area against the current frame and returns true when its size was replaced by
// the full frame. The screen size must already be known.
bool CGameWnd::LoadScreenRect() {
    if (OpenSettings()) {
        ReadInt("OPTION\\ScreenLeft", &screenRect_[0]);
        ReadInt("OPTION\\ScreenTop", &screenRect_[1]);
        ReadInt("OPTION\\ScreenWidth", &screenRect_[2]);
        ReadInt("OPTION\\ScreenHeight", &screenRect_[3]);
        IniClose();
    }
    const int fw = GetScreenWidth(), fh = GetScreenHeight();
    const int left = screenRect_[0], top = screenRect_[1];
    int& w = screenRect_[2];
    int& h = screenRect_[3];
    // Computed in 64 bits: the values come from the file.
    const bool fits = w > 0 && h > 0 && left >= 0 && top >= 0 && int64_t{left} + w <= fw && int64_t{top} + h <= fh;
    bool replaced = false;
    // An area starting at 0,0 counts as no custom area, whatever its size: 640x480 at the origin
    // of an 800x600 frame becomes 800x600.
    if (!fits || (left == 0 && top == 0)) {
        w = fw;
        h = fh;
        replaced = true;
    }
    if (wndManager_) {
        // The far edges are inclusive, so an 800x600 area gives 0, 0, 799, 599. The move limits
        // come from the whole frame instead: 800x600 gives 2, 2, 797, 597.
        wndManager_->screenRect = {0, 0, w - 1, h - 1};
        wndManager_->moveLimits = {2, 2, fw - 3, fh - 3};
    }
    return replaced;
}

// Works without a Lua object too: members, setters and remembered file values are still filled,
// and only the globals are left out.
bool CGameWnd::LoadOptionSettings() {
    CLuaObj* lua = GetLuaObj();
    // Values from an earlier read must not be saved for keys that have since left the file.
    optionFileValues_.clear();
    if (OpenSettings()) {
        for (const OptionKey& k : kOptionKeys) {
            int value = 0;
            // An absent key touches neither the Lua global nor the member, so defaults set
            // elsewhere stay.
            if (!ReadInt(k.lookup, &value)) continue;
            // The number is stored as read, before any conversion, so a save without a matching
            // Lua global can still write it.
            optionFileValues_[k.lookup] = value;
            if (lua && k.lua == LuaKind::kInt) lua->SetGlobalInt(KeyName(k.lookup), value);
            if (lua && k.lua == LuaKind::kBool) lua->SetGlobalBool(KeyName(k.lookup), value != 0);
            if (k.apply) k.apply(*this, value);
        }
        for (const char* lookup : kKeptKeys) {
            int value = 0;
            if (ReadInt(lookup, &value)) optionFileValues_[lookup] = value;
        }
        for (const char* lookup : {"OPTION\\ScreenLeft", "OPTION\\ScreenTop", "OPTION\\ScreenWidth", "OPTION\\ScreenHeight"}) {
            int value = 0;
            if (ReadInt(lookup, &value)) optionFileValues_[lookup] = value;
        }
        IniClose();
        if (lua) lua->SetGlobalBool("UseBigFont", false);
    }
    // These globals describe live state rather than file values, so they are set even when there
    // is no settings file.
    if (lua) {
        lua->SetGlobalInt("SYSTEM_SCREEN_WIDTH", screenRect_[2]);
        lua->SetGlobalInt("SYSTEM_SCREEN_HEIGHT", screenRect_[3]);
        for (const char* name : {"GameWndSizeWidth", "GameWndSizeWidthTemp"}) lua->SetGlobalInt(name, GetWindowWidth());
        for (const char* name : {"GameWndSizeHeight", "GameWndSizeHeightTemp"}) lua->SetGlobalInt(name, GetWindowHeight());
        // ComposeSettingsText reads GameWndFullScreen back from Lua, so this is how the mode in
        // use reaches the next save.
        for (const char* name : {"GameWndFullScreen", "GameWndFullScreenTemp"}) lua->SetGlobalBool(name, fullScreen_ != 0);
    }
    return true;
}

// Reads both file lists, then loads every window resource before the first text file is applied.
// The first failure ends the work with false; windows loaded up to then are not undone here.
bool CGameWnd::LoadWindowLayout(const char* systemFile) {
    windowFiles_.clear();
    windowTextFiles_.clear();
    {
        // The surrounding block ends the parsed document's life before the window files are
        // loaded.
        CXMLParse xml;
        if (!xml.Load(systemFile, GetTextCodePageKind(), 0)) {
            SetEngineError(1);
            FormatDxError(kEFail, kSourceName, 1143, systemFile);
            return false;
        }
        for (auto [node, list] : {std::pair{"window", &windowFiles_}, std::pair{"windowtext", &windowTextFiles_}}) {
            XmlNode* n = xml.FindNode(node);
            char name[64];
            // Takes "load" values 1, 2, 3 and so on from the first matching element, up to the
            // first that is missing or empty; a gap hides the ones after it.
            for (int index = 1; XmlIsNode(n); ++index) {
                if (!xml.GetAttrString(n, "load", index, name, sizeof name) || name[0] == 0) break;
                list->emplace_back(name);
            }
        }
    }
    for (const std::string& file : windowFiles_) {
        // Without a window manager any listed file counts as a failure, while empty lists succeed.
        if (wndManager_ && wndManager_->LoadWindowResource(file.c_str(), 1)) continue;
        SetEngineError(1);
        FormatDxError(kEFail, kSourceName, 1179, file.c_str());
        return false;
    }
    for (const std::string& file : windowTextFiles_) {
        if (wndManager_ && wndManager_->ReloadWindowText(file.c_str(), 1)) continue;
        SetEngineError(1);
        FormatDxError(kEFail, kSourceName, 1196, file.c_str());
        return false;
    }
    return true;
}

// Builds the complete file text in memory and changes no setting. A key belongs to the section
// header printed last before it, so a new line must be placed under the right one.
std::string ComposeSettingsText(const CGameWnd& wnd) {
    CRamFile file;
    file.Open(nullptr, CRamFile::kMemory);
    file.Printf("[OPTION]\n");
    file.Printf("EquipmentCompareEnabled = %d\n", wnd.equipmentCompare_ ? 1 : 0);
    file.Printf("MaxRenderWidth = %d\n", GetMaxFrameWidth());
    file.Printf("MaxRenderHeight = %d\n", GetMaxFrameHeight());
    // Without a positive limit the line is left out, and LoadWindowSize then does not call
    // SetDrawRateLimit.
    if (GetDrawRateLimit() > 0) file.Printf("DrawRateLimit = %d\n", GetDrawRateLimit());
    CLuaObj* lua = GetLuaObj();
    const int fw = GetScreenWidth(), fh = GetScreenHeight();
    for (const SaveKey& k : kSaveKeys) {
        int value = 0;
        switch (k.source) {
            case SaveSource::kLuaInt:
            case SaveSource::kLuaBool:
                // When neither Lua nor the file has a value, no line is written, so the option
                // stays unset rather than becoming 0.
                if (SavedValue(wnd, lua, k, &value)) file.Printf("%s = %d\n", k.key, value);
                break;
            case SaveSource::kWindowWidth:
            case SaveSource::kWindowHeight: {
                value = k.source == SaveSource::kWindowWidth ? GetWindowWidth() : GetWindowHeight();
                // A size of 0 means no window size is available, so the value read at start-up is
                // kept. If that is missing too, the line is omitted.
                if (value > 0 || FileValue(wnd, k.key, &value)) file.Printf("%s = %d\n", k.key, value);
                break;
            }
            case SaveSource::kScreenRect: {
                const int* r = wnd.screenRect_;
                // The full frame needs no lines, since LoadScreenRect arrives at it by itself; for
                // 0, 0, 800, 600 on an 800x600 frame nothing is printed.
                if (r[0] <= 0 && r[1] <= 0 && r[2] == fw && r[3] == fh) break;
                file.Printf("ScreenLeft = %d\n", r[0]);
                file.Printf("ScreenTop = %d\n", r[1]);
                file.Printf("ScreenWidth = %d\n", r[2]);
                file.Printf("ScreenHeight = %d\n", r[3]);
                break;
            }
        }
    }
    if (GetQuickKeyLock()) file.Printf("LockQuickKey = 1\n");
    file.Printf("ActboardHideDate = %d\n", GetActboardHideDate());
    file.Printf("[SYSTEM]\n");
    file.Printf("Debug = %d\n", wnd.debug_ ? 1 : 0);
    file.Printf("Switchscreen = %d\n", wnd.switchScreen_ ? 1 : 0);
    // Mode 1 is kept as well as 0: without its line it would read back as the default 2.
    if (wnd.soundMode_ == 0 || wnd.soundMode_ == 1) file.Printf("Sound = %d\n", wnd.soundMode_);
    // From here on a key is printed only when it differs from its default. The values compared
    // must stay equal to the members' initial ones, or a saved choice would read back as something
    // else.
    if (std::strcmp(wnd.systemFile_, kDefaultSystemFile) != 0) file.Printf("SystemFile = %s\n", wnd.systemFile_);
    if (std::strcmp(wnd.captureType_, "jpg") != 0) file.Printf("Capture = %s\n", wnd.captureType_);
    if (wnd.convertChinese_) file.Printf("ConvertChinese = 1\n");
    if (wnd.cpuDelay_ == 0) file.Printf("CPUDelay = 0\n");
    file.Printf("[LOGIN]\n");
    file.Printf("SET = %d\n", wnd.savedServerIndex_);
    // Copied by length, so no closing zero is needed, and before the local file and its buffer go
    // away.
    return std::string(reinterpret_cast<const char*>(file.Buffered()), file.BufferedSize());
}

// Takes everything from live state, so a changed member or Lua global must be in place before the
// call.
void CGameWnd::SaveSettings() {
    // A file that cannot be written keeps the old one whole; nothing is reported.
    WriteFileAtomic(kSettingsFileName, ComposeSettingsText(*this));
}

void CGameWnd::SetEquipmentCompare(bool on) {
    // An unchanged setting returns early and spares rewriting the whole file.
    if ((equipmentCompare_ != 0) == on) return;
    // Set before saving, because ComposeSettingsText prints this member.
    equipmentCompare_ = on ? 1 : 0;
    SaveSettings();
}
