// Window layouts: registrations by handle, the defaults and the backup by name, the layout files
// read with their own XML reader and written whole through a temporary file.
#include "client/ui/lua/layout_file.h"

#include <string_view>

#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/ui_host.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "engine/config/profile_writer.h"
#include "engine/config/xml_parse.h"
#include "engine/core/path.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "engine/util/text_convert.h"
#include "platform/video/dxvideo.h"

namespace {

struct LayoutState {
    int width = 0, height = 0;  // 0: the game window's screen
    CLua* lua = nullptr;        // null: the window Lua
    std::map<WndHandle, LayoutWindowEntry> registered;
    std::map<std::string, LayoutValues> defaults;
    std::map<std::string, LayoutValues> backup;
};

LayoutState& L() {
    static LayoutState s;
    return s;
}

CLua& Lua() { return L().lua ? *L().lua : GetLua(); }

int ScreenDimension(bool width) {
    const LayoutState& s = L();
    int v = width ? s.width : s.height;
    if (v <= 0)
        if (UiHost* host = GetUiHost()) v = width ? host->ScreenWidth() : host->ScreenHeight();
    if (v <= 0) v = width ? GetScreenWidth() : GetScreenHeight();
    if (v <= 0) v = width ? kLayoutDesignWidth : kLayoutDesignHeight;
    return v;
}

// A registered window that still exists, else null.
CWndBase* LiveWindow(WndHandle handle) {
    CWndManagerEx* manager = GetLuaWindowManager();
    return manager && handle ? manager->GetWnd(handle) : nullptr;
}

void SetGlobal(const std::string& name, int32_t value) { Lua().SetGlobalInt(name.c_str(), value); }
int32_t GetGlobal(const std::string& name) { return Lua().GetGlobalInt(name.c_str()); }

// The global's current value is nil or a number (read without metamethods).
bool GlobalIsNilOrNumber(const std::string& name) {
    const int type = Lua().GlobalType(name.c_str());
    return type == LUA_TNIL || type == LUA_TNUMBER;
}

// A letter or "_", then letters, digits and "_" (ASCII only).
bool IsLuaIdentifier(std::string_view name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Position rules: of a loaded value (and of a global), 0 within 9 pixels of the edge or beyond;
// of a live window, 0 more than 10 pixels beyond the edge. Both: 0 when negative.
int32_t LoadedPosition(int32_t v, int size) { return (int64_t{v} - size > -10 || v < 0) ? 0 : v; }
int32_t LivePosition(int32_t v, int size) { return (int64_t{v} - size > 10 || v < 0) ? 0 : v; }

LayoutValues& DefaultsOf(const LayoutWindowEntry& entry) {
    LayoutValues& values = L().defaults[entry.name];
    values.name = entry.name;
    values.xKey = entry.xKey;
    values.yKey = entry.yKey;
    return values;
}

// The code page the layout reader delivers names in (the client's text code page).
int ClientCodePage() { return XmlKindCodePage(GetTextCodePageKind()); }

// True for the code points XML 1.0 allows in a document (tab, line feed and carriage return are
// written as character references, so they never appear raw).
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// An attribute value as written: escaped in the client's code page, then UTF-8. False when the
// text cannot be written so that it reads back (a control character, a failed conversion).
bool AttributeText(const std::string& value, std::string& out) {
    if (value.empty()) return false;  // an empty attribute reads as a missing one
    size_t stepped = 0;
    for (const char* p = value.c_str(); int n = CharSetStepLen(p); p += n) stepped += static_cast<size_t>(n);
    if (stepped != value.size()) return false;  // an invalid character would cut the escaped text
    std::string escaped(value.size() * 6 + 1, '\0');
    escaped.resize(XmlEscape(value.c_str(), escaped.data(), escaped.size()));
    // A raw tab or carriage return in an attribute reads back as a space.
    std::string text;
    text.reserve(escaped.size());
    for (char c : escaped) {
        if (c == '\t') text += "&#x9;";
        else if (c == '\r') text += "&#xD;";
        else text += c;
    }
    const int codePage = ClientCodePage();
    if (codePage == 1200) return false;
    std::u16string wide;
    if (!CodePageToWide(wide, text, codePage) || !WideToUtf8(out, wide)) return false;
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        if (!IsXmlChar(c) || (c >= 0xD800 && c <= 0xDFFF)) return false;
    }
    return true;
}

}  // namespace

std::string UserLayoutFileName(int width, int height) {
    return FormatCheckedString("save\\cfg\\%s_%d_%d.xml", "vav", width, height);
}

void SetLayoutScreenSize(int width, int height) {
    L().width = width;
    L().height = height;
}
int LayoutScreenWidth() { return ScreenDimension(true); }
int LayoutScreenHeight() { return ScreenDimension(false); }
void SetLayoutLua(CLua* lua) { L().lua = lua; }

int32_t ScaleLayoutCoord(int32_t value, int32_t designSize, int32_t actualSize) {
    const int64_t design = designSize, d = int64_t{actualSize} - designSize;
    int64_t v = value;
    if (d != 0 && 3 * v >= design) v += 3 * v <= 2 * design ? d / 2 : d;
    if (v < 0) return 0;
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// ---- registration ----

void RegisterLayoutWindow(WndHandle handle, const char* name) {
    if (!name) return;
    LayoutState& s = L();
    for (const auto& [h, entry] : s.registered) {
        if (entry.name == name) {
            MoveLayoutRegistration(h, handle);
            return;
        }
    }
    LayoutWindowEntry entry;
    entry.name = name;
    entry.xKey = entry.name + "_X";
    entry.yKey = entry.name + "_Y";
    s.registered[handle] = std::move(entry);
}

void RegisterLayoutCustom(WndHandle handle, const char* customName) {
    auto it = L().registered.find(handle);
    if (it != L().registered.end() && customName) it->second.custom.insert(customName);
}

void UnregisterLayoutWindow(WndHandle handle) { L().registered.erase(handle); }

void MoveLayoutRegistration(WndHandle oldHandle, WndHandle newHandle) {
    auto& registered = L().registered;
    auto it = registered.find(oldHandle);
    if (it == registered.end() || oldHandle == newHandle) return;
    LayoutWindowEntry entry = std::move(it->second);
    registered.erase(it);
    registered[newHandle] = std::move(entry);
}

void StoreRegisteredLayoutPosition(WndHandle handle, int32_t left, int32_t top) {
    auto it = L().registered.find(handle);
    if (it == L().registered.end()) return;
    SetGlobal(it->second.xKey, left);
    SetGlobal(it->second.yKey, top);
}

// ---- layout files ----

bool LoadLayoutFile(const char* userFile, const char* fallbackFile, LayoutLoadReport* report) {
    // Each file with its own reader: a resource file being read keeps the global one.
    CXMLParse xml;
    const int kind = GetTextCodePageKind();
    const char* read = nullptr;
    bool scale = false;
    if (userFile && xml.Load(userFile, kind, 0)) {
        read = userFile;
    } else if (fallbackFile && xml.Load(fallbackFile, kind, 0)) {
        read = fallbackFile;
    } else if (xml.Load(kDefaultLayoutFile, kind, 0)) {
        read = kDefaultLayoutFile;
        scale = true;
    } else {
        return false;
    }
    if (report) report->file = read;
    LayoutState& s = L();
    const int width = LayoutScreenWidth(), height = LayoutScreenHeight();
    const auto setPosition = [&](const std::string& key, int32_t value) {
        if (!GlobalIsNilOrNumber(key)) return;
        SetGlobal(key, value);
        if (report) report->globals[key] = value;
    };
    xml.ResetNodePath();
    for (XmlNode* w = xml.FindChild("window"); XmlIsNode(w); w = xml.NextNode(w)) {
        std::string name;
        if (!xml.GetAttrValue(w, "name", 1, name)) continue;
        LayoutValues& entry = s.defaults[name];
        entry.name = name;
        int v = 0;
        if (xml.GetAttrInt(w, "x", 1, &v)) {
            if (scale) v = ScaleLayoutCoord(v, kLayoutDesignWidth, width);
            entry.x = LoadedPosition(v, width);
            entry.xKey = FormatCheckedString("%s_X", name.c_str());
            setPosition(entry.xKey, entry.x);
        }
        if (xml.GetAttrInt(w, "y", 1, &v)) {
            if (scale) v = ScaleLayoutCoord(v, kLayoutDesignHeight, height);
            entry.y = LoadedPosition(v, height);
            entry.yKey = FormatCheckedString("%s_Y", name.c_str());
            setPosition(entry.yKey, entry.y);
        }
        xml.PushNode(w);
        for (XmlNode* c = xml.FindChild("custom"); XmlIsNode(c); c = xml.NextNode(c)) {
            std::string customName;
            int value = 0;
            if (!xml.GetAttrValue(c, "name", 1, customName) || !xml.GetAttrInt(c, "value", 1, &value)) continue;
            entry.custom[customName] = value;
            // A shared layout file must not replace a function or library of the scripts.
            if (IsLuaIdentifier(customName) && GlobalIsNilOrNumber(customName)) {
                SetGlobal(customName, value);
                if (report) report->globals[customName] = value;
            } else {
                TraceRecord("LoadLayoutFile:customRefused", nullptr, value);
                if (report) report->refused.push_back(customName);
            }
        }
        xml.PopNode();
    }
    return true;
}

void ResetLayout(const char* userFile, const char* fallbackFile) {
    LoadLayoutFile(userFile, fallbackFile);
    // A copy: a window moved here may run scripts that register or unregister windows.
    const std::map<WndHandle, LayoutWindowEntry> registered = L().registered;
    const LayoutValues none;
    for (const auto& [handle, entry] : registered) {
        if (CWndBase* wnd = LiveWindow(handle)) {
            wnd->MoveTo(GetGlobal(entry.xKey), GetGlobal(entry.yKey));
        } else {
            if (!L().defaults.count(entry.name)) DefaultsOf(entry);  // a name not known yet: 0, 0
            const LayoutValues& values = L().defaults[entry.name];
            SetGlobal(entry.xKey, values.x);
            SetGlobal(entry.yKey, values.y);
        }
        auto known = L().defaults.find(entry.name);
        const LayoutValues& values = known == L().defaults.end() ? none : known->second;
        for (const std::string& c : entry.custom) {
            auto value = values.custom.find(c);
            SetGlobal(c, value == values.custom.end() ? 0 : value->second);
        }
    }
}

std::string ComposeLayoutText(bool* complete) {
    if (complete) *complete = true;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
    std::string name, customName;
    for (const auto& [key, values] : L().defaults) {
        if (!AttributeText(values.name, name)) {
            TraceRecord("SaveLayoutFile:nameSkipped");
            if (complete) *complete = false;
            continue;
        }
        std::string lines = FormatCheckedString("\t<window name=\"%s\" x=\"%d\" y=\"%d\"", name.c_str(), values.x, values.y);
        if (values.custom.empty()) {
            text += lines + "/>\n";
            continue;
        }
        lines += ">\n";
        for (const auto& [custom, value] : values.custom) {
            if (!AttributeText(custom, customName)) {
                TraceRecord("SaveLayoutFile:nameSkipped");
                if (complete) *complete = false;
                continue;
            }
            lines += FormatCheckedString("\t\t<custom name=\"%s\" value=\"%d\"/>\n", customName.c_str(), value);
        }
        text += lines + "\t</window>\n";
    }
    text += "</root>\n";
    // The buffered file's line ends.
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool SaveLayoutFile(const char* path) {
    const int width = LayoutScreenWidth(), height = LayoutScreenHeight();
    for (const auto& [handle, entry] : L().registered) {
        LayoutValues& values = DefaultsOf(entry);
        if (CWndBase* wnd = LiveWindow(handle)) {
            values.x = LivePosition(wnd->left, width);
            values.y = LivePosition(wnd->top, height);
        } else {
            values.x = LoadedPosition(GetGlobal(entry.xKey), width);
            values.y = LoadedPosition(GetGlobal(entry.yKey), height);
        }
        if (entry.custom.empty()) values.custom.clear();
        for (const std::string& c : entry.custom) values.custom[c] = GetGlobal(c);
    }
    if (!path || !*path) return false;
    // The whole text, then a temporary file in the same folder renamed over the old file: a
    // crash or a full disk leaves the old layout whole.
    return WriteFileAtomic(ResolvePath(path), ComposeLayoutText());
}

void BackupLayout() {
    for (const auto& [handle, entry] : L().registered) {
        LayoutValues& values = L().backup[entry.name];
        values.name = entry.name;
        values.xKey = entry.xKey;
        values.yKey = entry.yKey;
        if (CWndBase* wnd = LiveWindow(handle)) {
            values.x = wnd->left;
            values.y = wnd->top;
        } else {
            values.x = GetGlobal(entry.xKey);
            values.y = GetGlobal(entry.yKey);
        }
        for (const std::string& c : entry.custom) values.custom[c] = GetGlobal(c);
    }
}

void RestoreLayout() {
    const std::map<WndHandle, LayoutWindowEntry> registered = L().registered;
    const LayoutValues none;
    for (const auto& [handle, entry] : registered) {
        auto found = L().backup.find(entry.name);
        const LayoutValues& values = found == L().backup.end() ? none : found->second;
        if (CWndBase* wnd = LiveWindow(handle)) {
            wnd->MoveTo(values.x, values.y);
        } else {
            SetGlobal(entry.xKey, values.x);
            SetGlobal(entry.yKey, values.y);
        }
        for (const std::string& c : entry.custom) {
            auto value = values.custom.find(c);
            SetGlobal(c, value == values.custom.end() ? 0 : value->second);
        }
    }
}

const std::map<std::string, LayoutValues>& GetLayoutDefaults() { return L().defaults; }
const std::map<std::string, LayoutValues>& GetLayoutBackup() { return L().backup; }
const std::map<WndHandle, LayoutWindowEntry>& GetLayoutRegistrations() { return L().registered; }

void ClearLayoutState() {
    LayoutState& s = L();
    s.registered.clear();
    s.defaults.clear();
    s.backup.clear();
}
