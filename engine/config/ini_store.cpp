// The ini store: line parser, section and key records in file order, the define table.
#include "engine/config/ini_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charset/charset.h"
#include "engine/core/engine.h"
#include "engine/pak/pak.h"

namespace {

constexpr size_t kMaxName = 63;
constexpr int kMaxDefineDepth = 16;

struct IniKey {
    std::string name, value;
};
struct IniSection {
    std::string name;
    bool named = true;  // false for keys that came before any section
    std::vector<IniKey> keys;
};
struct IniDefine {
    std::string name, value;
};

}  // namespace

struct IniState {
    std::vector<IniSection> sections;
    std::vector<IniDefine> defines;
    std::string includeFolder;
    int parseMode = 0;
};

namespace {

IniState& St() {
    static IniState s;
    return s;
}

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(Fold(a[i])), y = static_cast<unsigned char>(Fold(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One parsed line item.
enum class LineKind { None, Section, Key, Include };
struct Line {
    LineKind kind = LineKind::None;
    std::string name, value;
};

class LineParser {
public:
    LineParser(std::string_view text, int mode) : t_(text), mode_(mode) {}

    bool Next(Line& line) {
        line = Line();
        while (true) {
            while (p_ < t_.size() && (IsBlank(t_[p_]) || t_[p_] == '\r' || t_[p_] == '\n' || t_[p_] == '\0')) ++p_;
            if (p_ >= t_.size()) return false;
            size_t end = t_.find('\n', p_);
            if (end == std::string_view::npos) end = t_.size();
            std::string_view l = t_.substr(p_, end - p_);
            p_ = end;
            if (l[0] == ';' || l.substr(0, 2) == "//") continue;
            if (l[0] == '[') {
                size_t i = 1;
                while (i < l.size() && l[i] != ']' && l[i] != '\r' && l[i] != '=' && !(mode_ == 0 && l[i] == ';') &&
                       l.substr(i, 2) != "//")
                    ++i;
                line.kind = LineKind::Section;
                line.name = std::string(l.substr(1, i - 1));
                return true;
            }
            if (l[0] == '#') {
                size_t i = 1;
                while (i < l.size() && !IsBlank(l[i]) && l[i] != '\r') ++i;
                std::string_view word = l.substr(1, i - 1);
                std::string_view rest = l.substr(i);
                if (EqualNoCase(word, "define")) {
                    if (ParseKey(rest, line)) return true;
                    continue;
                }
                if (EqualNoCase(word, "include")) {
                    std::string arg = Trim(rest);
                    if (arg.size() >= 2 && ((arg.front() == '"' && arg.back() == '"') ||
                                            (arg.front() == '<' && arg.back() == '>')))
                        arg = arg.substr(1, arg.size() - 2);
                    if (arg.empty()) continue;
                    line.kind = LineKind::Include;
                    line.name = arg;
                    return true;
                }
                continue;  // other directives are ignored
            }
            if (ParseKey(l, line)) return true;
        }
    }

private:
    static std::string Trim(std::string_view s) {
        size_t a = 0, b = s.size();
        while (a < b && (IsBlank(s[a]) || s[a] == '\r')) ++a;
        while (b > a && (IsBlank(s[b - 1]) || s[b - 1] == '\r')) --b;
        return std::string(s.substr(a, b - a));
    }

    bool ParseKey(std::string_view l, Line& line) {
        size_t i = 0;
        while (i < l.size() && IsBlank(l[i])) ++i;
        size_t start = i;
        while (i < l.size() && !IsBlank(l[i]) && l[i] != '=' && l[i] != '\r' && !(mode_ == 0 && l[i] == ';') &&
               l.substr(i, 2) != "//")
            ++i;
        if (i == start) return false;
        line.kind = LineKind::Key;
        line.name = std::string(l.substr(start, i - start));
        while (i < l.size() && (IsBlank(l[i]) || l[i] == '=')) ++i;
        if (i >= l.size() || l[i] == ';' || l[i] == '\r') return true;  // a key without a value
        size_t v = i;
        size_t stop = l.size();
        for (size_t j = v; j + 1 < l.size(); ++j)
            if (l[j] == '/' && l[j + 1] == '/' && !(j > 0 && l[j - 1] == ':')) {
                stop = j;
                break;
            }
        size_t e = stop;
        while (e > v && (IsBlank(l[e - 1]) || l[e - 1] == '\r')) --e;
        line.value = std::string(l.substr(v, e - v));
        return true;
    }

    std::string_view t_;
    int mode_;
    size_t p_ = 0;
};

bool LoadFile(const IniState& st, const char* name, bool packedOnly, std::string& out) {
    if (packedOnly) {
        int h = PakOpenEntry(name, 0);
        if (h == -1) return false;
        bool ok = PakReadWhole(h, out);
        PakCloseEntry(h);
        return ok;
    }
    int h = PakOpen(name, 0);
    if (h == -1 && !st.includeFolder.empty()) h = PakOpen((st.includeFolder + name).c_str(), 0);
    if (h == -1) return false;
    bool ok = PakReadWhole(h, out);
    PakClose(h);
    return ok;
}

void SortDefines(IniState& st) {
    std::stable_sort(st.defines.begin(), st.defines.end(),
                     [](const IniDefine& a, const IniDefine& b) { return CompareNoCase(a.name, b.name) < 0; });
}

const IniDefine* FindDefine(const IniState& st, std::string_view name) {
    auto& d = st.defines;
    auto it = std::lower_bound(d.begin(), d.end(), name,
                               [](const IniDefine& a, std::string_view n) { return CompareNoCase(a.name, n) < 0; });
    return it != d.end() && EqualNoCase(it->name, name) ? &*it : nullptr;
}

void ParseInto(IniState& s, std::string_view text) {
    LineParser parser(text, s.parseMode);
    Line line;
    std::vector<std::string> includes;
    while (parser.Next(line)) {
        switch (line.kind) {
            case LineKind::Section:
                s.sections.push_back({line.name, true, {}});
                break;
            case LineKind::Key:
                // Keys before any section are kept (in an unnamed section) rather than lost.
                if (s.sections.empty()) s.sections.push_back({"", false, {}});
                s.sections.back().keys.push_back({line.name, line.value});
                break;
            case LineKind::Include:
                includes.push_back(line.name);
                break;
            default:
                break;
        }
    }
    // Included files only give symbolic names: every key or #define in them, in any section.
    bool added = false;
    for (const std::string& name : includes) {
        std::string bytes;
        if (!LoadFile(s, name.c_str(), false, bytes)) continue;
        LineParser inc(bytes, s.parseMode);
        while (inc.Next(line))
            if (line.kind == LineKind::Key) {
                s.defines.push_back({line.name, line.value});
                added = true;
            }
    }
    if (added) SortDefines(s);
}

// The n-th key of that name in a section (null name: every key).
const IniKey* FindKey(const IniSection& sec, const char* key, int n) {
    if (n < 1) return nullptr;
    int seen = 0;
    for (const IniKey& k : sec.keys)
        if (!key || EqualNoCase(k.name, key))
            if (++seen == n) return &k;
    return nullptr;
}

const IniSection* FirstSection(std::string_view name) {
    for (const IniSection& s : St().sections)
        if (s.named && EqualNoCase(s.name, name)) return &s;
    // Keys written before any section answer an empty section name.
    if (name.empty())
        for (const IniSection& s : St().sections)
            if (!s.named) return &s;
    return nullptr;
}

const IniKey* Lookup(const char* lookup, int n) {
    if (!lookup) return nullptr;
    std::string_view l(lookup);
    size_t slash = l.find('\\');
    if (slash == std::string_view::npos) return nullptr;
    std::string_view sec = l.substr(0, slash), key = l.substr(slash + 1);
    if (sec.size() > kMaxName || key.size() > kMaxName) return nullptr;
    const IniSection* s = FirstSection(sec);
    return s ? FindKey(*s, std::string(key).c_str(), n) : nullptr;
}

void CopyCut(const std::string& value, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    size_t n = value.size();
    if (n > size - 1) n = static_cast<size_t>(CharSetFitBytes(value.c_str(), static_cast<int>(size - 1)));
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
}

uint32_t ReadNumber(const IniState& st, const std::string& value) {
    std::string v = value.substr(0, kMaxName);
    if (const IniDefine* d = FindDefine(st, v)) v = d->value.substr(0, kMaxName);
    return static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 0));
}

uint32_t GetDefine(const char* text, int depth) {
    if (!text || depth > kMaxDefineDepth) return 0;
    if (*text >= '0' && *text <= '9') return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
    if (*text == '%') ++text;
    std::string lookup = std::string("DEFINE\\") + text;
    const IniKey* k = Lookup(lookup.c_str(), 1);
    if (!k) return 0;
    // A name that leads back to itself ends at the depth limit with 0.
    return GetDefine(k->value.c_str(), depth + 1);
}

}  // namespace

int IniAppendText(const char* text, size_t length) {
    if (!text) return -1;
    ParseInto(St(), std::string_view(text, length));
    return 1;
}

int IniOpen(const char* fileName) {
    if (!fileName) return -1;
    std::string name(fileName);
    size_t cut = name.find_last_of(":\\");
    St().includeFolder = cut == std::string::npos ? "" : name.substr(0, cut + 1);
    std::string bytes;
    if (!LoadFile(St(), fileName, false, bytes)) return -1;
    return IniAppendText(bytes.data(), bytes.size());
}

int IniOpenPacked(const char* fileName) {
    if (!fileName) return -1;
    std::string bytes;
    if (!LoadFile(St(), fileName, true, bytes)) return -1;
    return IniAppendText(bytes.data(), bytes.size());
}

void IniClose() {
    IniState& s = St();
    int mode = s.parseMode;
    s = IniState();
    s.parseMode = mode;
}

void IniSetParseMode(int mode) { St().parseMode = mode ? 1 : 0; }
int IniGetParseMode() { return St().parseMode; }

int IniGetString(const char* lookup, int n, char* buffer, size_t size) {
    const IniKey* k = Lookup(lookup, n);
    if (!k || !buffer || size == 0) return -1;
    CopyCut(k->value, buffer, size);
    return 1;
}

int IniGetInt(const char* lookup, int n, int* out) {
    const IniKey* k = Lookup(lookup, n);
    if (!k || !out) return -1;
    *out = static_cast<int>(ReadNumber(St(), k->value));
    return 1;
}

namespace {
int FindSectionIn(const IniState& st, const char* name, size_t from) {
    if (!name) return -1;
    for (size_t i = from; i < st.sections.size(); ++i)
        if (st.sections[i].named && EqualNoCase(st.sections[i].name, name)) return static_cast<int>(i) + 1;
    return -1;
}

const IniSection* SectionFromHandle(const IniState& st, int handle) {
    if (handle < 1 || static_cast<size_t>(handle) > st.sections.size()) return nullptr;
    return &st.sections[static_cast<size_t>(handle) - 1];
}

int SectionString(const IniState& st, int handle, const char* key, int n, char* buffer, size_t size) {
    const IniSection* s = SectionFromHandle(st, handle);
    const IniKey* k = s ? FindKey(*s, key, n) : nullptr;
    if (!k || !buffer || size == 0) return -1;
    CopyCut(k->value, buffer, size);
    return 1;
}

int SectionInt(const IniState& st, int handle, const char* key, int n, int* out) {
    const IniSection* s = SectionFromHandle(st, handle);
    const IniKey* k = s ? FindKey(*s, key, n) : nullptr;
    if (!k || !out) return -1;
    *out = static_cast<int>(ReadNumber(st, k->value));
    return 1;
}
}  // namespace

int IniFindSection(const char* name) { return FindSectionIn(St(), name, 0); }

int IniFindNextSection(const char* name, int handle) {
    if (handle < 1) return -1;
    return FindSectionIn(St(), name, static_cast<size_t>(handle));
}

int IniCountSections(const char* name) {
    if (!name) return 0;
    int count = 0;
    for (const IniSection& s : St().sections)
        if (s.named && EqualNoCase(s.name, name)) ++count;
    return count;
}

int IniGetSectionString(int handle, const char* key, int n, char* buffer, size_t size) {
    return SectionString(St(), handle, key, n, buffer, size);
}

int IniGetSectionInt(int handle, const char* key, int n, int* out) { return SectionInt(St(), handle, key, n, out); }

IniDocument::IniDocument() : state_(std::make_unique<IniState>()) { state_->parseMode = St().parseMode; }
IniDocument::~IniDocument() = default;

int IniDocument::AppendText(const char* text, size_t length) {
    if (!text) return -1;
    ParseInto(*state_, std::string_view(text, length));
    return 1;
}
int IniDocument::FindSection(const char* name) const { return FindSectionIn(*state_, name, 0); }
int IniDocument::FindNextSection(const char* name, int handle) const {
    if (handle < 1) return -1;
    return FindSectionIn(*state_, name, static_cast<size_t>(handle));
}
int IniDocument::GetSectionString(int handle, const char* key, int n, char* buffer, size_t size) const {
    return SectionString(*state_, handle, key, n, buffer, size);
}
int IniDocument::GetSectionInt(int handle, const char* key, int n, int* out) const {
    return SectionInt(*state_, handle, key, n, out);
}

uint32_t IniGetDefine(const char* text) { return GetDefine(text, 0); }
