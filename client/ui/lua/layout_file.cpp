// Reading window layout files into the layout defaults and the Lua globals.
#include "client/ui/lua/layout_file.h"

#include "client/ui/lua/lua_obj.h"
#include "engine/config/xml_parse.h"

namespace {

constexpr const char* kDefaultLayout = "setting\\1280_720.xml";
constexpr int kDesignWidth = 1280, kDesignHeight = 720;

struct LayoutState {
    int width = kDesignWidth, height = kDesignHeight;
    std::map<std::string, LayoutValues> defaults;
};

LayoutState& L() {
    static LayoutState s;
    return s;
}

void SetGlobal(const std::string& name, int32_t value) {
    if (CLuaObj* lua = GetLuaObj()) lua->SetGlobalInt(name.c_str(), value);
}

// One coordinate: scaled when the default file is read, 0 within 9 pixels of the edge or beyond.
int32_t Coordinate(int32_t v, bool scale, int32_t design, int32_t actual) {
    if (scale) v = ScaleLayoutCoord(v, design, actual);
    return (v - actual > -10 || v < 0) ? 0 : v;
}

}  // namespace

void SetLayoutScreenSize(int width, int height) {
    L().width = width;
    L().height = height;
}

int32_t ScaleLayoutCoord(int32_t value, int32_t designSize, int32_t actualSize) {
    int64_t v = value, design = designSize, d = static_cast<int64_t>(actualSize) - designSize;
    if (d != 0 && 3 * v >= design) v += 3 * v <= 2 * design ? d / 2 : d;
    return v < 0 ? 0 : static_cast<int32_t>(v);
}

bool LoadWindowLayoutFile(const char* userFile, const char* fallbackFile) {
    bool scale = false;
    if (!(userFile && XmlOpen(userFile) == 0) && !(fallbackFile && XmlOpen(fallbackFile) == 0)) {
        if (XmlOpen(kDefaultLayout) != 0) return false;
        scale = true;
    }
    LayoutState& s = L();
    char text[30];  // names of at most 29 bytes, so that name + "_X" fits 32
    char custom[32];
    for (XmlNode* w = XmlFindNode("window"); XmlIsNode(w); w = XmlNextNode(w)) {
        if (XmlGetAttrString(w, "name", 1, text, sizeof text) != 0 || !text[0]) continue;
        LayoutValues& entry = s.defaults[text];
        entry.name = text;
        int v = 0;
        if (XmlGetAttrInt(w, "x", 1, &v) == 0) {
            entry.x = Coordinate(v, scale, kDesignWidth, s.width);
            entry.xKey = entry.name + "_X";
            SetGlobal(entry.xKey, entry.x);
        }
        if (XmlGetAttrInt(w, "y", 1, &v) == 0) {
            entry.y = Coordinate(v, scale, kDesignHeight, s.height);
            entry.yKey = entry.name + "_Y";
            SetGlobal(entry.yKey, entry.y);
        }
        auto chain = w->children.find("custom");
        for (XmlNode* c = chain == w->children.end() ? nullptr : chain->second.first; XmlIsNode(c); c = c->next) {
            if (XmlGetAttrString(c, "name", 1, custom, sizeof custom) != 0 || XmlGetAttrInt(c, "value", 1, &v) != 0)
                continue;
            entry.custom[custom] = v;
            SetGlobal(custom, v);
        }
    }
    XmlClose();
    return true;
}

const std::map<std::string, LayoutValues>& GetLayoutDefaults() { return L().defaults; }
void ClearLayoutDefaults() { L().defaults.clear(); }
