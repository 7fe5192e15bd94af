// The reader every data table and the string tables share: one XML table file read whole through
// the pak layer, converted to the client's code page and parsed by pugixml, with its ALIAS names,
// DEFINE symbols and flag declarations, typed reads of record fields, and the two drivers that
// load one table file or a list of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

// Code-page kinds: 0 UTF-8, 1 UTF-16, 2 Big5, 3 GB, 4 Shift-JIS, 5 Latin-1, 6 KSC5601.
// The default target kind of CTableFile::Open (-1); 2 (Big5) until set.
void SetTableCodePageKind(int kind);
int GetTableCodePageKind();
// Code page of a kind: 65001, 950, 936, 932, 1252, 949 for kinds 0 and 2..6; kind 1 and any
// other kind give the language's ANSI code page (LanguageAnsiCodePage).
int CodePageOfKind(int kind);
// Text from the source kind's code page through UTF-16 to the target kind's; a character the
// target lacks, or an invalid one, becomes "?". Empty input (length 0 or a first byte 0), or a
// conversion that yields nothing, gives the empty text.
std::string ConvertTableText(const char* text, size_t length, int sourceKind, int targetKind);

// Hash and equality that let the maps be searched with a string_view.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;
using DefineMap = std::unordered_map<std::string, int64_t, TextHash, std::equal_to<>>;
using FlagMap = std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>>;

class CTableFile {
public:
    using Node = pugi::xml_node;
    using IntListFn = std::function<void(int value, int index)>;
    using StringListFn = std::function<void(const char* text, int index)>;

    CTableFile();
    ~CTableFile();
    CTableFile(const CTableFile&) = delete;
    CTableFile& operator=(const CTableFile&) = delete;

    // Path through the pak layer; target -1 = the default target kind; source 0 = UTF-8.
    bool Open(const char* path, int targetKind = -1, int sourceKind = 0);
    // The same over bytes already in memory (tests, fuzzing).
    bool OpenBuffer(const void* bytes, size_t size, int targetKind = -1, int sourceKind = 0);

    Node Root() const { return root_; }
    // A number that changes with every open, so callers can cache per document.
    uint64_t Serial() const { return serial_; }

    const char* ResolveAlias(const char* name) const;
    std::string_view ResolveAlias(std::string_view name) const;
    bool FindTable(const char* tag, Node* out) const;

    bool ReadInt(Node node, const char* name, int32_t* out, bool childFallback = false) const;
    bool ReadUInt(Node node, const char* name, uint32_t* out, bool childFallback = false) const;
    bool ReadInt64(Node node, const char* name, int64_t* out, bool childFallback = false) const;
    // Texts are cut by whole characters of the current character set to fit size bytes with
    // the terminator (no unsized copy): ReadString and ReadStringN are the same read.
    bool ReadString(Node node, const char* name, char* out, size_t size, bool childFallback = false) const;
    bool ReadStringN(Node node, const char* name, char* out, size_t n, bool childFallback = false) const;
    // The value as it stands in the document (valid while the document is open); null when absent.
    const char* ReadRaw(Node node, const char* name, bool childFallback = false) const;

    int ReadIntList(Node node, const char* name, const IntListFn& callback, bool childElements) const;
    int ReadStringList(Node node, const char* name, const StringListFn& callback, bool childElements) const;
    bool ReadFlagSet(Node node, const char* setName, uint32_t* out);

    bool LookupDefine(std::string_view symbol, int32_t* out) const;
    bool LookupDefine64(std::string_view symbol, int64_t* out) const;

    // Conversions of an attribute's value as the scalar reads do it: a DEFINE symbol gives its
    // value (low 32 bits for the 32-bit reads), anything else pugixml's as_int, as_uint, as_llong.
    int32_t IntValue(pugi::xml_attribute a) const;
    uint32_t UIntValue(pugi::xml_attribute a) const;
    int64_t Int64Value(pugi::xml_attribute a) const;
    bool HasDefines() const { return !define_.empty(); }

private:
    // A stretch of root children of one name, in document order.
    struct NameRun {
        const char* name;
        Node first;
        size_t count;
    };
    void Reset();
    void BuildMaps();
    bool ParseText();
    bool FindDefine(const char* text, int64_t* out) const;
    pugi::xml_attribute FindAttribute(Node node, const char* name) const;
    template <class Value, class Out>
    bool ReadScalar(Node node, const char* name, Out* out, bool childFallback) const;

    std::string text_;  // the converted bytes the document was parsed in
    pugi::xml_document doc_;
    Node root_;
    std::vector<NameRun> runs_;  // the root's children by runs of one name
    TextMap alias_;
    DefineMap define_;
    std::unordered_map<std::string, FlagMap, TextHash, std::equal_to<>> flagSets_;
    uint64_t serial_ = 0;
};

// The record function of a table: the record element and the open document; its result is not
// looked at.
using RecordFn = bool (*)(pugi::xml_node node, CTableFile& file);

// False only when the file cannot be opened.
bool LoadTableFile(const char* path, const char* tag, RecordFn record);
// False when the list file cannot be opened or one of its files fails.
bool LoadTableList(const char* listPath, const char* tag, RecordFn record);

// The drivers' texts go to the data diagnostic sink.
void TableLoadLog(const char* text);

// Limits of the file lists of a table: 64 names of at most 127 bytes.
constexpr int kTableListMaxFiles = 64;
constexpr size_t kTableListMaxPath = 127;
