// Message and sheet texts, the string arena, the text block store and the language helpers.
#include "client/data/strings/string_tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "client/data/strings/language.h"
#include "client/data/table/table_file.h"
#include "engine/config/xml_parse.h"
#include "engine/startup/startup_globals.h"

namespace {

const char kEmptyText[1] = {0};

struct ArenaBlock {
    std::unique_ptr<char[]> base;
    size_t capacity = 0;
    size_t used = 0;
};

// One sheet id's texts: the columns up to the last one present (an array in the arena; a
// column without its attribute holds the empty text).
struct SheetRow {
    int64_t id;
    char** columns;
    int32_t count;
};

struct StringState {
    std::vector<ArenaBlock> arena;  // the newest block last
    std::map<int64_t, const char*> messages;
    std::vector<SheetRow> sheets;  // by id, one row per id, after each sheet file
};

StringState& S() {
    static StringState state;
    return state;
}

char* CopyToArena(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* p = AllocStringArena(n);
    std::memcpy(p, text, n);
    return p;
}

// An array of count text pointers in the arena, aligned for pointers.
char** AllocColumns(int count) {
    StringState& s = S();
    const size_t bytes = static_cast<size_t>(count) * sizeof(char*);
    if (!s.arena.empty()) {
        ArenaBlock& b = s.arena.back();
        const size_t misalign = reinterpret_cast<uintptr_t>(b.base.get() + b.used) % alignof(char*);
        const size_t pad = misalign ? alignof(char*) - misalign : 0;
        if (b.used + pad + bytes <= b.capacity) b.used += pad;
    }
    // A new block starts at new[]'s alignment.
    return reinterpret_cast<char**>(AllocStringArena(bytes));
}

// The column of an attribute named "text1" .. "text30" (exactly so: no sign, no leading
// zero), -1 for any other name.
int SheetColumnOf(const char* name) {
    if (std::strncmp(name, "text", 4) != 0) return -1;
    const char* p = name + 4;
    if (*p < '1' || *p > '9') return -1;
    int n = *p++ - '0';
    if (*p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0');
    if (*p != 0 || n > kSheetColumns) return -1;
    return n - 1;
}

// Rows in id order with the later row of an id kept (as a later file or record replaces an
// earlier one), and no spare capacity held.
void SortSheetRows(std::vector<SheetRow>& rows) {
    auto byId = [](const SheetRow& a, const SheetRow& b) { return a.id < b.id; };
    if (!std::is_sorted(rows.begin(), rows.end(), byId)) std::stable_sort(rows.begin(), rows.end(), byId);
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (kept > 0 && rows[kept - 1].id == rows[i].id)
            rows[kept - 1] = rows[i];
        else
            rows[kept++] = rows[i];
    }
    rows.resize(kept);
    rows.shrink_to_fit();
}

// The "load" or "sheet" values of the define file's "string" node, by index 1, 2, ... until one
// yields nothing (an empty value counts as nothing); at most 64 paths of at most 127 bytes.
std::vector<std::string> ReadStringList(CXMLParse& xml, XmlNode* node, const char* name) {
    std::vector<std::string> paths;
    char buffer[kStringListPathSize];
    for (int index = 1; paths.size() < kStringListMaxFiles; ++index) {
        if (!xml.GetAttrString(node, name, index, buffer, sizeof buffer) || buffer[0] == 0) break;
        paths.emplace_back(buffer);
    }
    return paths;
}

}  // namespace

const char* GetEmptyText() { return kEmptyText; }

void CreateStringArena() {
    StringState& s = S();
    if (!s.arena.empty()) return;
    s.arena.push_back({std::make_unique<char[]>(kStringBlockSize), kStringBlockSize, 0});
}

char* AllocStringArena(size_t n) {
    StringState& s = S();
    if (s.arena.empty() || s.arena.back().used + n > s.arena.back().capacity) {
        size_t capacity = n > kStringBlockSize ? n : kStringBlockSize;
        s.arena.push_back({std::make_unique<char[]>(capacity), capacity, 0});
    }
    ArenaBlock& b = s.arena.back();
    char* p = b.base.get() + b.used;
    b.used += n;
    return p;
}

bool LoadStringTables(const char* systemFile, int codePageKind) {
    std::vector<std::string> loads, sheets;
    {
        CXMLParse xml;
        if (!xml.Load(systemFile, codePageKind, 0)) return false;
        XmlNode* node = xml.FindNode("string");
        if (XmlIsNode(node)) {
            loads = ReadStringList(xml, node, "load");
            sheets = ReadStringList(xml, node, "sheet");
        }
    }
    for (const std::string& path : loads)
        if (!LoadStringFile(path.c_str(), codePageKind)) return false;
    for (const std::string& path : sheets)
        if (!LoadSheetFile(path.c_str(), codePageKind)) return false;
    return true;
}

bool LoadStringFile(const char* path, int codePageKind) {
    std::string localized = LocalizePath(path);
    CTableFile file;
    if (!file.Open(localized.c_str(), codePageKind, 0)) return false;
    StringState& s = S();
    for (pugi::xml_node node : file.Root().children(file.ResolveAlias("string"))) {
        int64_t id = 0;
        char text[2048];
        if (!file.ReadInt64(node, "id", &id) || !file.ReadString(node, "text", text, sizeof text)) continue;
        s.messages[id] = CopyToArena(text);
    }
    return true;
}

bool LoadSheetFile(const char* path, int codePageKind) {
    std::string localized = LocalizePath(path);
    CTableFile file;
    if (!file.Open(localized.c_str(), codePageKind, 0)) return false;
    StringState& s = S();
    static const std::array<std::string, kSheetColumns> columnNames = [] {
        std::array<std::string, kSheetColumns> names;
        for (int c = 0; c < kSheetColumns; ++c) names[c] = "text" + std::to_string(c + 1);
        return names;
    }();
    // Without an ALIAS of a column name the columns are found in one pass over a record's
    // attributes (the first attribute of a name wins, as a lookup by name finds it).
    bool aliased = false;
    for (const std::string& name : columnNames) aliased = aliased || std::strcmp(file.ResolveAlias(name.c_str()), name.c_str()) != 0;
    const char* idName = file.ResolveAlias("id");
    for (pugi::xml_node node : file.Root().children(file.ResolveAlias("sheetstring"))) {
        // The id is a plain number here: no DEFINE symbol.
        pugi::xml_attribute idAttr = node.attribute(idName);
        if (!idAttr) continue;
        int64_t id = idAttr.as_llong(0);
        std::array<const char*, kSheetColumns> values{};
        int count = 0;
        if (aliased) {
            for (int c = 0; c < kSheetColumns; ++c) {
                pugi::xml_attribute a = node.attribute(file.ResolveAlias(columnNames[c].c_str()));
                if (a) values[c] = a.value(), count = c + 1;
            }
        } else {
            for (pugi::xml_attribute a : node.attributes()) {
                int c = SheetColumnOf(a.name());
                if (c < 0 || values[c]) continue;
                values[c] = a.value();
                if (c + 1 > count) count = c + 1;
            }
        }
        char** columns = count ? AllocColumns(count) : nullptr;
        for (int c = 0; c < count; ++c) columns[c] = values[c] ? CopyToArena(values[c]) : const_cast<char*>(kEmptyText);
        s.sheets.push_back({id, columns, count});
    }
    SortSheetRows(s.sheets);
    return true;
}

const char* GetMsgString(int64_t id) {
    const StringState& s = S();
    auto it = s.messages.find(id);
    return it == s.messages.end() ? kEmptyText : it->second;
}

const char* GetSheetString(int64_t id, int column, int limit) {
    if (static_cast<unsigned>(column) >= static_cast<unsigned>(kSheetColumns)) return kEmptyText;
    StringState& s = S();
    auto it = std::lower_bound(s.sheets.begin(), s.sheets.end(), id, [](const SheetRow& r, int64_t v) { return r.id < v; });
    if (it == s.sheets.end() || it->id != id || column >= it->count) return kEmptyText;
    char* text = it->columns[column];
    // Walk by whole characters; a character past the limit, or a byte that starts no valid
    // character, ends the text there, so the result never exceeds the limit.
    int used = 0;
    for (;;) {
        int length = CharSetStepLen(text + used);
        if (length == 0) {
            if (text[used] != 0) text[used] = 0;
            break;
        }
        if (limit < 0 || used + length > limit) {
            text[used] = 0;
            break;
        }
        used += length;
    }
    return text;
}

void FreeStringTables() {
    StringState& s = S();
    s.messages.clear();
    s.sheets.clear();
    s.sheets.shrink_to_fit();
    s.arena.clear();
}

size_t MessageTextCount() { return S().messages.size(); }
size_t SheetTextCount() { return S().sheets.size(); }

const char* GetLanguageTag() {
    switch (GetLanguageIndex()) {
        case 2: return "zh-CN";
        case 3: return "ja-JP";
        case 4: return "en-US";
        case 5: return "id-ID";
        default: return "zh-TW";
    }
}

std::string LocalizePath(const char* path) {
    if (!path) return {};
    std::string out(path);
    const char* folder = GetLanguageFolder();
    if (std::strcmp(folder, "big5") == 0) return out;
    size_t at = out.find("big5");
    if (at != std::string::npos) out.replace(at, 4, folder);
    return out;
}

CStaticString::CStaticString() = default;
CStaticString::~CStaticString() { FreeBlocks(); }

bool CStaticString::AddBlock() {
    StringBlock b;
    b.base = std::make_unique<char[]>(kStringBlockSize);
    b.cursor = b.base.get();
    b.remaining = kStringBlockSize;
    blocks_.push_back(std::move(b));
    return true;
}

const char* CStaticString::StoreBytes(const char* text, size_t n) {
    if (n + 1 > kStringBlockSize) return "Memory exception";
    if (blocks_.empty() || blocks_.back().remaining < n + 1) AddBlock();
    StringBlock& b = blocks_.back();
    char* copy = b.cursor;
    std::memcpy(copy, text, n);
    copy[n] = 0;
    b.cursor += n + 1;
    b.remaining -= n + 1;
    return copy;
}

const char* CStaticString::StoreText(const char* text) {
    if (!text) text = "";
    return StoreBytes(text, std::strlen(text));
}

const char* CStaticString::StoreTextN(const char* text, int n) {
    if (!text) text = "";
    size_t length = std::strlen(text);
    if (n < 0) n = 0;
    if (length <= static_cast<size_t>(n)) return StoreBytes(text, length);
    // Whole characters within n bytes, measured without copying the whole text first.
    int used = 0;
    for (int step; (step = CharSetStepLen(text + used)) != 0 && used + step <= n; used += step) {
    }
    return StoreBytes(text, static_cast<size_t>(used));
}

void CStaticString::FreeBlocks() { blocks_.clear(); }
