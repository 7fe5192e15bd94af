// The table-file reader: whole files through the pak layer, code-page conversion, pugixml,
// ALIAS/DEFINE maps, flag declarations, typed reads and the file and list drivers.
#include "client/data/table/table_file.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "client/data/loader/master_loader.h"
#include "client/data/strings/language.h"
#include "client/data/strings/string_tables.h"
#include "client/data/table/data_log.h"
#include "engine/charset/charset.h"
#include "engine/charset/charset_kinds.h"
#include "engine/core/clock.h"
#include "engine/pak/pak.h"
#include "engine/util/text_convert.h"

namespace {

// Stands in for a target kind of -1 in Open and OpenBuffer; LoadTableFile and LoadTableList both
// pass -1.
int g_defaultTargetKind = 2;
// Reset takes the next number, so a reused CTableFile can be told apart from its earlier content.
uint64_t g_nextSerial = 1;

// The first byte of an XML name (pugixml's start-symbol class): a value text starting with
// anything else cannot be a DEFINE symbol, which spares a hash lookup per number.
bool CanStartName(char c) {
    // Without the unsigned conversion, bytes from 0x80 up would be negative where char is signed
    // and fail the first test.
    unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':';
}

// Whole characters of the current set that fit in size - 1 bytes, then a terminator.
void CopyCut(char* out, size_t size, const char* text) {
    // Size 0 has to leave here, because size - 1 below would wrap around to a huge value.
    if (!out || size == 0) return;
    int n = size - 1 > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size - 1);
    CopyCharsN(out, text ? text : "", n);
}

}  // namespace

// Affects later opens that pass -1; a file already open keeps its converted text.
void SetTableCodePageKind(int kind) { g_defaultTargetKind = kind; }
int GetTableCodePageKind() { return g_defaultTargetKind; }

int CodePageOfKind(int kind) {
    // Tables are byte texts: the UTF-16 kind, like a kind outside the list, reads as the
    // language's ANSI code page.
    const int page = kind == 1 ? 0 : TextCodePageKindCodePage(kind);
    return page != 0 ? page : LanguageAnsiCodePage();
}

// A failed conversion and an empty text both give the empty string. Open and OpenBuffer need no
// separate check, because ParseText fails on a text without any element.
std::string ConvertTableText(const char* text, size_t length, int sourceKind, int targetKind) {
    if (!text || length == 0 || text[0] == 0) return {};
    std::string out;
    if (!ConvertCodePage(std::string_view(text, length), CodePageOfKind(sourceKind), CodePageOfKind(targetKind), out))
        return {};
    return out;
}

CTableFile::CTableFile() = default;
CTableFile::~CTableFile() = default;

// The document goes before text_, because its names and values point into that buffer. The name
// pointers in runs_ point there too, so the runs cannot outlive a reset either.
void CTableFile::Reset() {
    doc_.reset();
    root_ = Node();
    text_.clear();
    runs_.clear();
    alias_.clear();
    define_.clear();
    flagSets_.clear();
    serial_ = g_nextSerial++;
}

// Resets first, so a failed open leaves an empty table rather than the previous file's records.
// The pak handle is closed before the read result is looked at, so a failed read does not leak it.
bool CTableFile::Open(const char* path, int targetKind, int sourceKind) {
    Reset();
    if (!path) return false;
    int handle = PakOpen(path, 0);
    if (handle == -1) return false;
    std::string bytes;
    bool read = PakReadWhole(handle, bytes);
    PakClose(handle);
    if (!read) return false;
    // The default is put in before the comparison below, so that -1 can also end up equal to the
    // source kind and skip the conversion.
    if (targetKind == -1) targetKind = g_defaultTargetKind;
    text_ = targetKind == sourceKind ? std::move(bytes) : ConvertTableText(bytes.data(), bytes.size(), sourceKind, targetKind);
    return ParseText();
}

// The bytes are copied or converted into text_, so parsing in place does not alter the caller's
// buffer, which may be released after the call.
bool CTableFile::OpenBuffer(const void* bytes, size_t size, int targetKind, int sourceKind) {
    Reset();
    if (targetKind == -1) targetKind = g_defaultTargetKind;
    const char* text = static_cast<const char*>(bytes);
    if (targetKind == sourceKind)
        text_.assign(text, size);
    else
        text_ = ConvertTableText(text, size, sourceKind, targetKind);
    return ParseText();
}

// The document is parsed in the converted text itself (which it keeps), sparing pugixml's copy.
bool CTableFile::ParseText() {
    // Parsing writes terminators and decoded values into text_ itself. From here on the string
    // must not be changed or reallocated while doc_ is in use.
    pugi::xml_parse_result result = doc_.load_buffer_inplace(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        doc_.reset();
        text_.clear();
        return false;
    }
    // A document without a "root" element still counts as opened: root_ is then a null node, the
    // maps stay empty and loops over its children run zero times.
    root_ = doc_.child("root");
    BuildMaps();
    return true;
}

// One pass over the root's children: the runs of one name (so the declarations are found later
// without walking the records again), the ALIAS names and the DEFINE symbols in document order.
void CTableFile::BuildMaps() {
    for (Node child = root_.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        if (!*name) continue;  // text between the elements
        // Compares with the newest run alone, so a name that comes back later starts another run:
        // A A B A is stored as A 2, B 1, A 1.
        if (!runs_.empty() && std::strcmp(runs_.back().name, name) == 0) {
            ++runs_.back().count;
        } else {
            runs_.push_back({name, child, 1});
        }
        if (std::strcmp(name, "ALIAS") == 0) {
            // The attribute's name is what the code asks for and its value is what the file uses:
            // id="nr" makes ResolveAlias("id") return "nr". A later ALIAS of the same name
            // replaces the earlier one.
            for (pugi::xml_attribute attr : child.attributes()) alias_[attr.name()] = attr.value();
        } else if (std::strcmp(name, "DEFINE") == 0) {
            // The value is read as a plain number, so a DEFINE whose value is the name of another
            // symbol becomes 0.
            for (pugi::xml_attribute attr : child.attributes()) define_[attr.name()] = attr.as_llong(0);
        }
    }
}

// Replaces a name once; the result is not looked up again. The returned pointer is either the
// caller's own or belongs to alias_, in which case it is valid until the next Reset.
const char* CTableFile::ResolveAlias(const char* name) const {
    if (!name || alias_.empty()) return name;
    auto it = alias_.find(std::string_view(name));
    return it == alias_.end() ? name : it->second.c_str();
}

std::string_view CTableFile::ResolveAlias(std::string_view name) const {
    if (alias_.empty()) return name;
    auto it = alias_.find(name);
    return it == alias_.end() ? name : std::string_view(it->second);
}

bool CTableFile::FindTable(const char* tag, Node* out) const {
    Node n = tag ? root_.child(ResolveAlias(tag)) : Node();
    if (out) *out = n;
    return !n.empty();
}

// The whole text has to equal the symbol. On false *out is left untouched, so callers read it only
// after true.
bool CTableFile::FindDefine(const char* text, int64_t* out) const {
    if (define_.empty() || !text || !CanStartName(text[0])) return false;
    auto it = define_.find(std::string_view(text));
    if (it == define_.end()) return false;
    *out = it->second;
    return true;
}

bool CTableFile::LookupDefine(std::string_view symbol, int32_t* out) const {
    auto it = define_.find(symbol);
    if (it == define_.end()) return false;
    // Keeps the low 32 bits of the 64-bit value: 4294967295 comes out as -1.
    if (out) *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(it->second)));
    return true;
}

bool CTableFile::LookupDefine64(std::string_view symbol, int64_t* out) const {
    auto it = define_.find(symbol);
    if (it == define_.end()) return false;
    if (out) *out = it->second;
    return true;
}

namespace {

// The three conversions over an attribute or an element text (both offer pugixml's as_*).
template <class Out>
struct Conv;
template <>
struct Conv<int32_t> {
    template <class V>
    static int32_t Of(const V& v) { return v.as_int(0); }
    static int32_t FromDefine(int64_t d) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(d))); }
};
template <>
struct Conv<uint32_t> {
    template <class V>
    static uint32_t Of(const V& v) { return v.as_uint(0); }
    // The same cut to the low 32 bits for unsigned targets: a DEFINE of -1 gives 4294967295.
    static uint32_t FromDefine(int64_t d) { return static_cast<uint32_t>(static_cast<uint64_t>(d)); }
};
template <>
struct Conv<int64_t> {
    template <class V>
    static int64_t Of(const V& v) { return static_cast<int64_t>(v.as_llong(0)); }
    static int64_t FromDefine(int64_t d) { return d; }
};

}  // namespace

// A DEFINE symbol is tried first, then the text is read as a number; text that is neither gives 0.
int32_t CTableFile::IntValue(pugi::xml_attribute a) const {
    int64_t d;
    return FindDefine(a.value(), &d) ? Conv<int32_t>::FromDefine(d) : Conv<int32_t>::Of(a);
}
uint32_t CTableFile::UIntValue(pugi::xml_attribute a) const {
    int64_t d;
    return FindDefine(a.value(), &d) ? Conv<uint32_t>::FromDefine(d) : Conv<uint32_t>::Of(a);
}
int64_t CTableFile::Int64Value(pugi::xml_attribute a) const {
    int64_t d;
    return FindDefine(a.value(), &d) ? d : Conv<int64_t>::Of(a);
}

pugi::xml_attribute CTableFile::FindAttribute(Node node, const char* name) const {
    return node.attribute(ResolveAlias(name));
}

// Shared by the three typed reads. The output is written even when nothing is found, so a default
// the caller put there is replaced by 0. The result tells that the attribute or element exists,
// not that it holds a valid number.
template <class Value, class Out>
bool CTableFile::ReadScalar(Node node, const char* name, Out* out, bool childFallback) const {
    Out value = 0;
    bool found = false;
    if (name) {
        const char* n = ResolveAlias(name);
        int64_t d;
        // An attribute that is present but empty still counts as found, gives 0 and keeps the
        // child element from being tried.
        if (pugi::xml_attribute a = node.attribute(n)) {
            value = FindDefine(a.value(), &d) ? Conv<Out>::FromDefine(d) : Conv<Out>::Of(a);
            found = true;
        } else if (childFallback) {
            if (Node e = node.child(n)) {
                pugi::xml_text t = e.text();
                value = FindDefine(t.get(), &d) ? Conv<Out>::FromDefine(d) : Conv<Out>::Of(t);
                found = true;
            }
        }
    }
    if (out) *out = value;
    return found;
}

bool CTableFile::ReadInt(Node node, const char* name, int32_t* out, bool childFallback) const {
    return ReadScalar<int32_t>(node, name, out, childFallback);
}
bool CTableFile::ReadUInt(Node node, const char* name, uint32_t* out, bool childFallback) const {
    return ReadScalar<uint32_t>(node, name, out, childFallback);
}
bool CTableFile::ReadInt64(Node node, const char* name, int64_t* out, bool childFallback) const {
    return ReadScalar<int64_t>(node, name, out, childFallback);
}

// Null means absent, while a present but empty value gives "". The pointer leads into the document
// and dies with the next Reset or the CTableFile.
const char* CTableFile::ReadRaw(Node node, const char* name, bool childFallback) const {
    if (!name) return nullptr;
    const char* n = ResolveAlias(name);
    if (pugi::xml_attribute a = node.attribute(n)) return a.value();
    if (!childFallback) return nullptr;
    Node e = node.child(n);
    return e ? e.text().get() : nullptr;
}

bool CTableFile::ReadString(Node node, const char* name, char* out, size_t size, bool childFallback) const {
    const char* v = ReadRaw(node, name, childFallback);
    // An absent value arrives here as null and clears the buffer, so out is terminated on false as
    // well, provided it has room.
    CopyCut(out, size, v);
    return v != nullptr;
}

bool CTableFile::ReadStringN(Node node, const char* name, char* out, size_t n, bool childFallback) const {
    return ReadString(node, name, out, n, childFallback);
}

// Visits every attribute of the name, since pugixml keeps repeated ones, then the child elements.
// The index runs on across both: two attributes and one element give 0, 1 and 2, and 3 is
// returned. An empty callback just counts.
int CTableFile::ReadIntList(Node node, const char* name, const IntListFn& callback, bool childElements) const {
    if (!name) return 0;
    const char* n = ResolveAlias(name);
    int index = 0;
    for (pugi::xml_attribute a : node.attributes()) {
        if (std::strcmp(a.name(), n) != 0) continue;
        if (callback) callback(IntValue(a), index);
        ++index;
    }
    if (childElements) {
        for (Node e : node.children(n)) {
            pugi::xml_text t = e.text();
            int64_t d;
            int32_t v = FindDefine(t.get(), &d) ? Conv<int32_t>::FromDefine(d) : Conv<int32_t>::Of(t);
            if (callback) callback(v, index);
            ++index;
        }
    }
    return index;
}

// Works like ReadIntList but hands out raw texts without DEFINE lookup. They point into the
// document, so a callback that keeps one beyond the file's life must copy it.
int CTableFile::ReadStringList(Node node, const char* name, const StringListFn& callback, bool childElements) const {
    if (!name) return 0;
    const char* n = ResolveAlias(name);
    int index = 0;
    for (pugi::xml_attribute a : node.attributes()) {
        if (std::strcmp(a.name(), n) != 0) continue;
        if (callback) callback(a.value(), index);
        ++index;
    }
    if (childElements) {
        for (Node e : node.children(n)) {
            if (callback) callback(e.text().get(), index);
            ++index;
        }
    }
    return index;
}

// Ors together the bits of the flags that the node sets to 1. With A declared as 1 and B as 4, a
// node with A="1" B="1" gives 5. A value other than 0 or 1 returns false and leaves *out at 0.
bool CTableFile::ReadFlagSet(Node node, const char* setName, uint32_t* out) {
    if (out) *out = 0;
    if (!setName) return true;
    auto it = flagSets_.find(std::string_view(setName));
    if (it == flagSets_.end()) {
        // Collected on the first request for a set and cached under the unresolved name until
        // Reset, so later records skip the walk over the declarations.
        FlagMap flags;
        const char* declName = ResolveAlias(setName);
        for (const NameRun& run : runs_) {
            if (std::strcmp(run.name, declName) != 0) continue;
            Node d = run.first;
            for (size_t i = 0; i < run.count; ++i, d = d.next_sibling(declName))
                flags[d.attribute("__name__").value()] = d.attribute("__value__").as_uint(0);
        }
        it = flagSets_.emplace(setName, std::move(flags)).first;
    }
    uint32_t word = 0;
    for (const auto& [flagName, bits] : it->second) {
        pugi::xml_attribute a = node.attribute(flagName.c_str());
        if (!a) continue;
        const char* text = a.value();
        uint32_t v;
        int64_t d;
        if (LookupDefine64(text, &d)) {
            v = static_cast<uint32_t>(static_cast<uint64_t>(d));
        } else {
            // The digit check is needed because as_uint would read "1x" as 1. An empty value
            // passes it and counts as 0, that is, flag off.
            for (const char* p = text; *p; ++p)
                if (*p < '0' || *p > '9') return false;
            v = a.as_uint(0);
        }
        if (v == 1)
            word |= bits;
        else if (v != 0)
            return false;
    }
    if (out) *out = word;
    return true;
}

void TableLoadLog(const char* text) { DataLogText(text); }

// Hands each record to the callback while the file is open. The CTableFile is local, so nodes and
// text pointers must not be kept after the callback's work is done.
bool LoadTableFile(const char* path, const char* tag, RecordFn record) {
    const bool log = DataLogEnabled();
    if (log) DataLog("> File:\\%s\n", path ? path : "");
    uint32_t openStart = ClockTickCount();
    CTableFile file;
    if (!file.Open(path, -1, 0)) {
        if (log) DataLog("Can't Find pFile:%s\n", path ? path : "");
        SetLoadFailureNote(path ? path : "");
        return false;
    }
    uint32_t loopStart = ClockTickCount();
    if (log) DataLog("  > Open Time: %.2fs\n  > ", (loopStart - openStart) / 1000.0);
    int count = 0;
    for (pugi::xml_node node : file.Root().children(file.ResolveAlias(tag ? tag : ""))) {
        // A requested stop ends the loop but the function still returns true, so true does not
        // prove that every record was read.
        if (IsLoadStopRequested()) break;
        if (record) record(node, file);
        if (log && count % 500 == 0) TableLoadLog(".");
        ++count;
    }
    if (log) {
        double seconds = (ClockTickCount() - loopStart) / 1000.0;
        TableLoadLog("done.\n");
        DataLog("  > %d records, %.2fs (%.2f ms/rec)\n", count, seconds, seconds * 1000.0 / count);
    }
    return true;
}

bool LoadTableList(const char* listPath, const char* tag, RecordFn record) {
    // The names are copied out so that the list document can be released before the tables open.
    std::vector<std::string> names;
    {
        CTableFile list;
        if (!list.Open(listPath, -1, 0)) {
            DataLog("Can't Find pFile:%s\n", listPath ? listPath : "");
            SetLoadFailureNote(listPath ? listPath : "");
            return false;
        }
        pugi::xml_node table;
        // A list without this tag leaves names empty, and the function then returns true without
        // loading anything.
        if (list.FindTable(tag, &table)) {
            list.ReadStringList(
                table, "load",
                [&names](const char* text, int index) {
                    if (index < kTableListMaxFiles) names.emplace_back(text, std::min(std::strlen(text), kTableListMaxPath));
                },
                true);
        }
    }
    const bool quest = tag && std::strcmp(tag, "quest") == 0;
    for (std::string& name : names) {
        // Only the quest lists are localised (with the string and sheet files); other tables
        // open their paths as the define file gives them.
        if (quest) {
            name = LocalizePath(name.c_str());
            if (name.size() > kTableListMaxPath) name.resize(kTableListMaxPath);
        }
        // The first file that fails ends the list, with the failure note already set by
        // LoadTableFile. Records delivered from earlier files are not taken back.
        if (!LoadTableFile(name.c_str(), tag, record)) return false;
        if (IsLoadStopRequested()) return true;
    }
    return true;
}
