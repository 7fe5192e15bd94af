// Readers of window resource files: template, window and colour nodes, text-override files and
// the "script" nodes, which run after their file is closed.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/ui/wnd/window_loading.h"
#include "client/ui/wnd/window_script.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/config/xml_parse.h"
#include "engine/core/path.h"

namespace {

// Fills the manager's template, window and colour tables from resource files, one node at a time.
// A window starts as a copy of its template or from the defaults of its kind, and the attributes
// present in its node then overwrite single fields, so the helpers leave a field alone when its
// attribute is absent. Templates are read before the windows of the same file because the copy is
// taken at once. Text reloads go to the same window table and replace titles and tooltips there.
// Script names are gathered while the reader is open and run once it is gone.
constexpr size_t kTextSize = 256;
// Upper bound for the "child" loop in ReadWindowNode, which otherwise ends at the first entry that
// is not there.
constexpr int kMaxChildEntries = 4096;

// Numbers of a list attribute, split at blanks, commas and tabs; decimal or "0x" hexadecimal.
std::vector<int32_t> SplitNumbers(const char* text) {
    // Runs of separators count as one, so "1,,2" gives two numbers and a list cannot skip a value
    // in its middle. A token without leading digits gives 0 but still takes its place.
    std::vector<int32_t> out;
    const char* p = text;
    while (*p) {
        while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ' ' && *p != ',' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
        std::string token(start, p);
        // The sign is taken off before the base is chosen, so "-0x10" works and gives -16.
        const bool negative = !token.empty() && token[0] == '-';
        const char* digits = token.c_str() + (negative ? 1 : 0);
        int base = 10;
        if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits += 2;
        }
        const unsigned long long v = std::strtoull(digits, nullptr, base);
        // Keeps the low 32 bits and negates in unsigned arithmetic, which wraps without undefined
        // behaviour. "0xFFFFFFFF" and "-1" both end as -1, so colour and style masks can be
        // written in full hexadecimal.
        const uint32_t low = static_cast<uint32_t>(v);
        out.push_back(static_cast<int32_t>(negative ? 0u - low : low));
    }
    return out;
}

// The buffer is passed as a reference to an array, so sizeof gives the full 256 bytes and not the
// size of a pointer. The 1 asks for the first entry of that name; the "child" loop counts the same
// argument upwards.
bool ReadText(CXMLParse& xml, XmlNode* node, const char* name, char (&buffer)[kTextSize]) {
    return xml.ReadAttrString(node, name, 1, buffer, sizeof buffer);
}

// Reads into a local first, so *out is written on success alone.
bool ReadInt(CXMLParse& xml, XmlNode* node, const char* name, int32_t* out) {
    int v = 0;
    if (!xml.ReadAttrInt(node, name, 1, &v)) return false;
    *out = v;
    return true;
}

// An absent attribute leaves the field as it was, which is how template values and kind defaults
// survive. A present one is cast to the field's own type.
template <typename T>
void ReadInto(CXMLParse& xml, XmlNode* node, const char* name, T& field) {
    int32_t v = 0;
    if (ReadInt(xml, node, name, &v)) field = static_cast<T>(v);
}

// Reads a list attribute over `count` values (missing trailing numbers keep the old values).
bool ReadList(CXMLParse& xml, XmlNode* node, const char* name, int32_t* values, size_t count) {
    char text[kTextSize];
    if (!ReadText(xml, node, name, text)) return false;
    const std::vector<int32_t> numbers = SplitNumbers(text);
    // Stops at the shorter of the two lengths: "5,6" over {1,2,3,4} leaves {5,6,3,4}, and numbers
    // beyond count are dropped.
    for (size_t i = 0; i < count && i < numbers.size(); ++i) values[i] = numbers[i];
    return true;
}

bool EqualNoCase(const char* a, const char* b) {
    // The casts to unsigned char are needed because tolower is undefined for negative values,
    // which bytes from 0x80 up can be in a plain char.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // True when both strings ended together; "down" against "downs" stops at the terminator of the
    // first and fails here.
    return *a == *b;
}

// The index of a name is also the index of its entry in a ColorSet, so the order must stay.
constexpr const char* kStateNames[4] = {"normal", "focus", "down", "disable"};

// Writes the default of each table row whose mask includes the kind's low byte. It overwrites the
// slots without looking at them, so it has to run before the node's own kind attributes are read.
void ApplyKindDefaults(WndDefinition& def) {
    int count = 0;
    const WndKindAttribute* rows = WndKindAttributes(&count);
    const uint32_t base = static_cast<uint32_t>(def.kind) & 0xFF;
    for (int i = 0; i < count; ++i) {
        const WndKindAttribute& row = rows[i];
        // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
        if (base >= 32 || !(row.kindMask & (1u << base))) continue;
        for (int n = 0; n < row.count; ++n) {
            // firstSlot counts from 1 and the array from 0. A row with firstSlot 4, stride 3 and
            // count 4 fills indexes 3, 6, 9 and 12.
            const int slot = row.firstSlot - 1 + n * row.stride;
            const uint32_t v = static_cast<uint32_t>(row.defaults[n]);
            def.values[slot] = static_cast<uint16_t>(v);
            // A wide value takes two neighbouring slots, low half first: 0x12345678 is stored as
            // 0x5678, then 0x1234.
            if (row.wide) def.values[slot + 1] = static_cast<uint16_t>(v >> 16);
        }
    }
}

void ReadKindAttributes(CXMLParse& xml, XmlNode* node, WndDefinition& def) {
    int count = 0;
    const WndKindAttribute* rows = WndKindAttributes(&count);
    const uint32_t base = static_cast<uint32_t>(def.kind) & 0xFF;
    for (int i = 0; i < count; ++i) {
        const WndKindAttribute& row = rows[i];
        if (base >= 32 || !(row.kindMask & (1u << base))) continue;
        // Room for four numbers, so a table row must not have a count above 4.
        int32_t numbers[4];
        for (int n = 0; n < row.count; ++n) {
            const int slot = row.firstSlot - 1 + n * row.stride;
            // The current values are loaded first, so a list shorter than the row keeps the rest
            // from the template or the defaults.
            numbers[n] = row.wide ? static_cast<int32_t>(def.values[slot] | uint32_t{def.values[slot + 1]} << 16)
                                  : def.values[slot];
        }
        bool present = false;
        if (row.count == 1)
            present = ReadInt(xml, node, row.name, &numbers[0]);
        else
            present = ReadList(xml, node, row.name, numbers, row.count);
        if (!present) continue;
        for (int n = 0; n < row.count; ++n) {
            const int slot = row.firstSlot - 1 + n * row.stride;
            const uint32_t v = static_cast<uint32_t>(numbers[n]);
            // A value that is not wide keeps its low 16 bits, so -1 is stored as 65535.
            def.values[slot] = static_cast<uint16_t>(v);
            if (row.wide) def.values[slot + 1] = static_cast<uint16_t>(v >> 16);
        }
    }
}

}  // namespace

void CWndManager::ReadWindowNode(CXMLParse& xml, XmlNode* node, bool isTemplate) {
    int32_t id = 0;
    if (!ReadInt(xml, node, "id", &id)) return;
    int32_t deriveId = 0;
    // A template's own "derive" is not looked at, so derivation is one level deep.
    const bool derive = !isTemplate && ReadInt(xml, node, "derive", &deriveId);
    WndDefinition def;
    if (derive) {
        // The missing template is noted before the next line, where operator[] inserts an empty
        // one. A second window deriving from the same id therefore finds it and adds no further
        // note.
        if (!templates_.count(deriveId)) missingTemplates_.emplace_back(id, deriveId);
        def = templates_[deriveId];
    }
    def.id = id;
    ReadInto(xml, node, "style", def.style);
    ReadInto(xml, node, "class", def.kind);
    // Must follow the read of "class", since the kind selects the rows. A derived window skips it,
    // or the defaults would wipe out the values copied from the template.
    if (!derive) ApplyKindDefaults(def);
    int32_t range[4] = {def.x, def.y, def.width, def.height};
    if (ReadList(xml, node, "range", range, 4)) {
        def.x = range[0];
        def.y = range[1];
        def.width = range[2];
        def.height = range[3];
    }
    ReadList(xml, node, "fillrange", def.fill, 4);
    ReadList(xml, node, "workrange", def.work, 4);
    ReadInto(xml, node, "icon", def.icon);
    for (int i = 0; i < 9; ++i) {
        char name[24];  // "puzzle" and any int
        std::snprintf(name, sizeof name, "puzzle%d", i + 1);
        ReadInto(xml, node, name, def.puzzle[i]);
    }
    ReadInto(xml, node, "bcolor", def.bcolor);
    ReadInto(xml, node, "font", def.font);
    ReadInto(xml, node, "fcolor", def.fcolor);
    ReadInto(xml, node, "tooltip", def.tooltip);
    char text[kTextSize];
    // The buffer is reused by later reads, so text goes through StoreText before it is kept.
    // Without the attribute the template's tooltip text stays, whereas the title further down is
    // cleared.
    if (ReadText(xml, node, "tooltext", text)) def.tooltext = StoreText(text);
    ReadInto(xml, node, "tooldelay", def.tooldelay);
    // Entries count from 1 and are appended: a template with children 10 and 11 and a window with
    // child 12 give three children.
    for (int n = 1; n <= kMaxChildEntries; ++n) {
        int child = 0;
        if (!xml.ReadAttrInt(node, "child", n, &child)) break;
        def.children.push_back(child);
    }
    ReadInto(xml, node, "appdata", def.appdata);
    ReadList(xml, node, "tpos", def.tpos, 2);
    def.title = ReadText(xml, node, "title", text) ? StoreText(text) : "";
    ReadKindAttributes(xml, node, def);
    // Done after "style" has been read, so neither the file nor a template can leave these two ids
    // visible.
    if (id == 12456 || id == 12457) def.style &= ~kWndStyleVisible;
    int eventCount = 0;
    const WndEventName* events = WndEventNames(&eventCount);
    // Events not named in the node keep the handler copied from the template.
    for (int i = 0; i < eventCount; ++i)
        if (ReadText(xml, node, events[i].name, text)) def.handlers[events[i].code] = StoreText(text);
    auto& table = isTemplate ? templates_ : definitions_;
    // A repeated window id is recorded and the later definition wins; a repeated template id is
    // replaced without a record.
    if (!isTemplate && table.count(id)) duplicateIds_.push_back(id);
    table[id] = std::move(def);
}

void CWndManager::ReadColorNode(CXMLParse& xml, XmlNode* node) {
    int32_t id = 0;
    if (!ReadInt(xml, node, "id", &id)) return;
    ColorSet set;
    // One text buffer for the four states: a state left out reuses the text before it.
    char text[kTextSize] = "";
    for (int state = 0; state < 4; ++state) {
        ReadText(xml, node, kStateNames[state], text);
        int named = -1;
        for (int s = 0; s < 4; ++s)
            if (EqualNoCase(text, kStateNames[s])) named = s;
        if (named >= 0) {
            // A state may name another state and take its colour: focus="normal" copies entry 0.
            // States are filled in the order of kStateNames, so a name refers usefully to an
            // earlier one.
            set.entry[state] = set.entry[named];
            continue;
        }
        const std::vector<int32_t> n = SplitNumbers(text);
        ColorEntry e;
        if (!n.empty()) {
            // Each number is cut to 8 bits. Missing green and blue become 0 and missing alpha 255,
            // so "10,20,30" is opaque; text without any number leaves the entry at its initial
            // value.
            e.r = static_cast<uint8_t>(n[0]);
            e.g = n.size() > 1 ? static_cast<uint8_t>(n[1]) : 0;
            e.b = n.size() > 2 ? static_cast<uint8_t>(n[2]) : 0;
            e.a = n.size() > 3 ? static_cast<uint8_t>(n[3]) : 255;
        }
        set.entry[state] = e;
    }
    colorSets_[id] = set;
}

void CWndManager::ReadWindowText(CXMLParse& xml, XmlNode* node) {
    int32_t id = 0;
    if (!ReadInt(xml, node, "id", &id)) return;
    // Creates the entry when the id is not in the table yet. Position, style, children and
    // handlers of an existing one are untouched.
    WndDefinition& def = definitions_[id];
    def.id = id;
    int32_t deriveId = 0;
    const bool derive = ReadInt(xml, node, "derive", &deriveId);
    if (derive) templates_[deriveId];
    char text[kTextSize];
    // Follows the rule of ReadWindowNode: a missing tooltip text is kept for a derived window and
    // cleared otherwise, and a missing title is cleared in both cases.
    if (ReadText(xml, node, "tooltext", text))
        def.tooltext = StoreText(text);
    else if (!derive)
        def.tooltext = "";
    def.title = ReadText(xml, node, "title", text) ? StoreText(text) : "";
}

bool CWndManager::OpenResource(CXMLParse& xml, const char* fileName) {
    if (!fileName) return false;
    // The loader has to be set before Load, which is the call that opens the file.
    if (xmlLoader_) xml.SetFileLoader(xmlLoader_);
    return xml.Load(fileName, GetTextCodePageKind(), 0);
}

void CWndManager::CollectScripts(CXMLParse& xml, std::vector<std::string>& scripts) {
    char text[kTextSize];
    for (XmlNode* node = xml.FindNode("script"); XmlIsNode(node); node = xml.NextNode(node)) {
        if (IsWindowLoadStopRequested()) break;
        if (!ReadText(xml, node, "file", text)) continue;
        // Names from data files reach the pak layer only as safe relative paths.
        if (!IsSafePathName(text, PathNameKind::RelativePath)) continue;
        scripts.emplace_back(text);
    }
}

bool CWndManager::LoadWindowResource(const char* fileName, bool runScripts) {
    // A requested stop counts as success, so callers can tell it from a file that failed to open.
    if (IsWindowLoadStopRequested()) return true;
    std::vector<std::string> scripts;
    {
        // Each file has its own reader: a script that opens another file cannot replace the
        // document under these loops, since the scripts run after the file is closed.
        CXMLParse xml;
        if (!OpenResource(xml, fileName)) return false;
        for (XmlNode* n = xml.FindNode("template"); XmlIsNode(n) && !IsWindowLoadStopRequested(); n = xml.NextNode(n))
            ReadWindowNode(xml, n, true);
        for (XmlNode* n = xml.FindNode("window"); XmlIsNode(n) && !IsWindowLoadStopRequested(); n = xml.NextNode(n))
            ReadWindowNode(xml, n, false);
        for (XmlNode* n = xml.FindNode("icon"); XmlIsNode(n) && !IsWindowLoadStopRequested(); n = xml.NextNode(n))
            ReadIconNode(xml, n);
        for (XmlNode* n = xml.FindNode("color"); XmlIsNode(n) && !IsWindowLoadStopRequested(); n = xml.NextNode(n))
            ReadColorNode(xml, n);
        if (runScripts) CollectScripts(xml, scripts);
    }
    for (const std::string& script : scripts) RunWindowScript(script.c_str());
    // The name is remembered after the scripts have run, and not at all for a load without
    // scripts.
    if (runScripts) resourceFiles_.emplace_back(fileName);
    return true;
}

bool CWndManager::ReloadWindowText(const char* fileName) {
    if (IsWindowLoadStopRequested()) return true;
    CXMLParse xml;
    if (!OpenResource(xml, fileName)) return false;
    for (XmlNode* n = xml.FindNode("window"); XmlIsNode(n) && !IsWindowLoadStopRequested(); n = xml.NextNode(n))
        ReadWindowText(xml, n);
    return true;
}

// Runs the file's scripts again without reading its windows or colours and without adding the name
// to resourceFiles_.
bool CWndManager::ReloadResourceScripts(const char* fileName) {
    std::vector<std::string> scripts;
    {
        CXMLParse xml;
        if (!OpenResource(xml, fileName)) return false;
        CollectScripts(xml, scripts);
    }
    for (const std::string& script : scripts) RunWindowScript(script.c_str());
    return true;
}
