// The XML reader over expat: a document becomes a tree of named nodes with attribute lists, with
// ALIAS (name translation), DEFINE (symbolic numbers) and INCLUDE (other files merged in); texts
// are delivered in the client's code page. One global reader serves the plain Xml* functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

struct XmlNode {
    bool hasText = false;
    std::string text;
    std::map<std::string, std::vector<std::string>, std::less<>> attributes;
    struct Chain {
        XmlNode* first = nullptr;
        XmlNode* last = nullptr;
    };
    std::map<std::string, Chain, std::less<>> children;
    XmlNode* next = nullptr;
};

// "No node" in every interface (null is taken as no node as well).
XmlNode* const kXmlNoNode = reinterpret_cast<XmlNode*>(~static_cast<uintptr_t>(0));
inline bool XmlIsNode(const XmlNode* node) { return node && node != kXmlNoNode; }

// Character-set kinds of the reader: 0 UTF-8, 1 UTF-16, 2 BIG-5, 3 GB, 4 SHITF-JIS, 5 LATIN1,
// 6 KSC5601.
int XmlKindCodePage(int kind);

enum XmlError { kXmlOk = 0, kXmlBadNode = 1, kXmlNoAttribute = 2, kXmlNoChildText = 3, kXmlBufferSmall = 4, kXmlNotWide = 5 };

class CXMLParse {
public:
    // Loads a whole file into out; true on success. The default goes through the pak layer.
    using FileLoader = bool (*)(const char* name, std::string& out);
    static constexpr int kMaxIncludeDepth = 8;
    static constexpr int kMaxElementDepth = 256;
    static constexpr size_t kConvertLimit = 4096;

    CXMLParse();
    virtual ~CXMLParse();
    CXMLParse(const CXMLParse&) = delete;
    CXMLParse& operator=(const CXMLParse&) = delete;

    bool Load(const char* fileName, int targetKind, int sourceKind);
    bool Parse(const char* buffer, size_t length, int targetKind, int sourceKind);
    void Close();
    void SetFileLoader(FileLoader loader) { loader_ = loader; }

    XmlNode* FindNode(const char* name);
    XmlNode* NextNode(XmlNode* node);
    XmlNode* GetNextNode(XmlNode* node) { return NextNode(node); }
    void ResetNodePath();
    XmlNode* FindChild(const char* name);
    void PushNode(XmlNode* node) { stack_.push_back(XmlIsNode(node) ? node : nullptr); }
    void PopNode() {
        if (!stack_.empty()) stack_.pop_back();
    }

    // Texts: converted to the target code page when convert is set and the pages differ, then cut
    // to size bytes at a whole character. GetAttrText fails (error 4) when the text does not fit.
    bool GetAttrString(XmlNode* node, const char* name, int index, char* buffer, size_t size, bool convert = true);
    bool ReadAttrString(XmlNode* node, const char* name, int index, char* buffer, size_t size) {
        return GetAttrString(node, name, index, buffer, size, true);
    }
    bool GetAttrText(XmlNode* node, const char* name, int index, char* buffer, size_t size, bool convert = true);
    // Wide texts (UTF-16 target only): size counts wide characters, terminator included.
    bool GetAttrWide(XmlNode* node, const char* name, int index, char16_t* buffer, size_t size);
    bool GetAttrInt(XmlNode* node, const char* name, int index, int* out);
    bool ReadAttrInt(XmlNode* node, const char* name, int index, int* out) { return GetAttrInt(node, name, index, out); }
    bool GetAttrInt64(XmlNode* node, const char* name, int index, int64_t* out);
    bool GetAttrFloat(XmlNode* node, const char* name, int index, float* out);
    int GetFlags(XmlNode* node, const char* listName, uint64_t* out, int maxFlags);

    int LastError() const { return lastError_; }
    int TargetKind() const { return targetKind_; }
    bool Empty() const { return root_.empty(); }
    // The text as delivered (converted), or false; for callers that want a std::string.
    bool GetAttrValue(XmlNode* node, const char* name, int index, std::string& out, bool convert = true);

private:
    struct ParseContext;
    friend struct ParseContext;
    // The name used in the file for a name asked for (a copy: callers pass temporaries).
    std::string Translate(const std::string& name) const;
    XmlNode* NewNode();
    bool RawText(XmlNode* node, const char* name, int index, const std::string** out);
    bool RawNumber(XmlNode* node, const char* name, int index, uint64_t* out, int bits = 64);
    uint64_t NumberFromText(const std::string& text, int bits) const;
    bool Convert(const std::string& text, std::string& out) const;
    void Include(const std::string& file);
    void Merge(CXMLParse& other);

    std::map<std::string, XmlNode::Chain, std::less<>> root_;
    std::map<std::string, std::string, std::less<>> alias_;
    std::map<std::string, std::string, std::less<>> define_;
    std::vector<XmlNode*> stack_;
    std::vector<std::unique_ptr<XmlNode>> nodes_;
    int sourceKind_ = 0, targetKind_ = 0;
    FileLoader loader_;
    int lastError_ = 0;
    int includeDepth_ = 0;
    std::shared_ptr<std::unordered_set<std::string>> includeChain_;
    bool failed_ = false;
};

// The client's text code-page kind (2, BIG-5, by default). Set from a character-set kind:
// 1 -> 3, 2 -> 4, 3 -> 5, 4 -> 6, 5 -> 0, 6 -> 1, anything else 2.
int GetTextCodePageKind();
void SetTextCodePageKind(int charSetKind);

// The global reader. Results: 0 success, -1 failure.
CXMLParse* XmlGetParser();
int XmlOpen(const char* fileName);
void XmlClose();
XmlNode* XmlFindNode(const char* name);
XmlNode* XmlNextNode(XmlNode* node);
// The text is cut to size bytes at a whole character; XmlGetAttrStringN fails when it does not fit.
int XmlGetAttrString(XmlNode* node, const char* name, int index, char* buffer, size_t size);
int XmlGetAttrStringN(XmlNode* node, const char* name, int index, char* buffer, size_t size);
int XmlGetAttrInt(XmlNode* node, const char* name, int index, int* out);
int XmlGetAttrInt64(XmlNode* node, const char* name, int index, int64_t* out);
int XmlGetFlags(XmlNode* node, const char* listName, int* out);
int XmlGetFlags64(XmlNode* node, const char* listName, int64_t* out);
