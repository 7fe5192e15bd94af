// CXMLParse: expat events into the node tree, name translation, attribute and child-text
// lookup, numbers with symbolic names, code-page delivery, INCLUDE merging, the plain functions.
#include "engine/config/xml_parse.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/charset/charset.h"
#include "engine/charset/charset_kinds.h"
#include "engine/core/engine.h"
#include "engine/core/path.h"
#include "engine/pak/pak.h"
#include "engine/util/text_convert.h"

namespace {

bool ValidKind(int kind) { return kind >= 0 && kind < 7; }

int g_textCodePageKind = 2;

bool DefaultLoader(const char* name, std::string& out) {
    uint8_t* buf = nullptr;
    uint32_t n = LoadWholeFile(name, &buf);
    if (!buf) return false;
    out.assign(reinterpret_cast<const char*>(buf), n);
    MemFree(buf);
    return true;
}

std::string IncludeKey(const std::string& name) {
    std::string k = name;
    for (char& c : k) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c == '/') c = '\\';
    }
    return k;
}

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }

}  // namespace

int XmlKindCodePage(int kind) { return TextCodePageKindCodePage(kind); }

struct CXMLParse::ParseContext {
    CXMLParse* self;
    XML_Parser parser;
    int depth = 0;
    std::string pending;  // character data since the last tag, joined across expat's pieces

    void FlushText() {
        if (pending.empty()) return;
        size_t i = 0;
        while (i < pending.size() && IsBlankChar(pending[i]) && pending[i] != '\r') ++i;
        while (i < pending.size() && IsBlankChar(pending[i])) ++i;
        if (i < pending.size() && !self->stack_.empty() && self->stack_.back()) {
            XmlNode* top = self->stack_.back();
            top->text.assign(pending, i, std::string::npos);
            top->hasText = true;
        }
        pending.clear();
    }

    static void XMLCALL Start(void* user, const XML_Char* name, const XML_Char** atts) {
        auto* ctx = static_cast<ParseContext*>(user);
        CXMLParse* self = ctx->self;
        ctx->FlushText();
        if (++ctx->depth > kMaxElementDepth) {
            self->failed_ = true;
            XML_StopParser(ctx->parser, XML_FALSE);
            return;
        }
        if (ctx->depth == 1) return;  // the outermost element is not a node
        XmlNode* node = self->NewNode();
        auto& chains = self->stack_.empty() || !self->stack_.back() ? self->root_ : self->stack_.back()->children;
        XmlNode::Chain& chain = chains[name];
        if (chain.last) chain.last->next = node;
        else chain.first = node;
        chain.last = node;
        self->stack_.push_back(node);
        if (!std::strcmp(name, "ALIAS") || !std::strcmp(name, "DEFINE")) {
            auto& map = name[0] == 'A' ? self->alias_ : self->define_;
            for (int i = 0; atts[i]; i += 2) map[atts[i]] = atts[i + 1];
            return;
        }
        if (!std::strcmp(name, "INCLUDE")) {
            for (int i = 0; atts[i]; i += 2)
                if (!std::strcmp(atts[i], "file")) self->Include(atts[i + 1]);
            if (self->failed_) {
                XML_StopParser(ctx->parser, XML_FALSE);
                return;
            }
        }
        for (int i = 0; atts[i]; i += 2) node->attributes[atts[i]].push_back(atts[i + 1]);
    }

    static void XMLCALL End(void* user, const XML_Char*) {
        auto* ctx = static_cast<ParseContext*>(user);
        ctx->FlushText();
        if (ctx->depth >= 2 && !ctx->self->stack_.empty()) ctx->self->stack_.pop_back();
        --ctx->depth;
    }

    static void XMLCALL Characters(void* user, const XML_Char* s, int len) {
        auto* ctx = static_cast<ParseContext*>(user);
        ctx->pending.append(s, static_cast<size_t>(len));
    }
};

CXMLParse::CXMLParse() : loader_(DefaultLoader) {}

CXMLParse::~CXMLParse() { Close(); }

void CXMLParse::Close() {
    root_.clear();
    alias_.clear();
    define_.clear();
    stack_.clear();
    nodes_.clear();
}

XmlNode* CXMLParse::NewNode() {
    nodes_.push_back(std::make_unique<XmlNode>());
    return nodes_.back().get();
}

bool CXMLParse::Load(const char* fileName, int targetKind, int sourceKind) {
    Close();
    std::string bytes;
    if (!fileName || !loader_(fileName, bytes)) return false;
    bool topLevel = !includeChain_;
    if (topLevel) {
        includeChain_ = std::make_shared<std::unordered_set<std::string>>();
        includeChain_->insert(IncludeKey(fileName));
    }
    bool ok = Parse(bytes.data(), bytes.size(), targetKind, sourceKind);
    if (topLevel) includeChain_.reset();
    return ok;
}

bool CXMLParse::Parse(const char* buffer, size_t length, int targetKind, int sourceKind) {
    Close();
    failed_ = false;
    if (!buffer || !ValidKind(targetKind) || !ValidKind(sourceKind)) return false;
    if (length > static_cast<size_t>(INT32_MAX)) return false;
    sourceKind_ = sourceKind;
    targetKind_ = targetKind;
    XML_Parser parser = XML_ParserCreate(TextCodePageKindName(sourceKind));
    if (!parser) return false;
    ParseContext ctx{this, parser, 0, {}};
    XML_SetUserData(parser, &ctx);
    XML_SetElementHandler(parser, &ParseContext::Start, &ParseContext::End);
    XML_SetCharacterDataHandler(parser, &ParseContext::Characters);
    bool ok = XML_Parse(parser, buffer, static_cast<int>(length), XML_TRUE) == XML_STATUS_OK && !failed_;
    XML_ParserFree(parser);
    stack_.clear();
    if (!ok) {
        Close();
        return false;
    }
    return true;
}

void CXMLParse::Include(const std::string& file) {
    // A file that includes itself (directly or through others) or nests too deep fails the
    // document; names from the data stay relative paths.
    if (!IsSafePathName(file, PathNameKind::RelativePath)) return;
    std::string key = IncludeKey(file);
    if (includeDepth_ + 1 > kMaxIncludeDepth || (includeChain_ && includeChain_->count(key))) {
        failed_ = true;
        return;
    }
    CXMLParse sub;
    sub.loader_ = loader_;
    sub.includeDepth_ = includeDepth_ + 1;
    sub.includeChain_ = includeChain_ ? includeChain_ : std::make_shared<std::unordered_set<std::string>>();
    sub.includeChain_->insert(key);
    std::string bytes;
    bool loaded = loader_(file.c_str(), bytes);
    bool ok = loaded && sub.Parse(bytes.data(), bytes.size(), targetKind_, sourceKind_);
    sub.includeChain_->erase(key);
    if (sub.failed_) {
        failed_ = true;
        return;
    }
    if (ok) Merge(sub);
}

void CXMLParse::Merge(CXMLParse& other) {
    for (auto& [name, chain] : other.root_)
        if (!root_.count(name)) root_[name] = chain;
    for (auto& [name, value] : other.alias_) alias_.emplace(name, value);
    for (auto& [name, value] : other.define_) define_.emplace(name, value);
    for (auto& n : other.nodes_) nodes_.push_back(std::move(n));
    other.nodes_.clear();
    other.root_.clear();
}

std::string CXMLParse::Translate(const std::string& name) const {
    auto it = alias_.find(name);
    return it == alias_.end() ? name : it->second;
}

XmlNode* CXMLParse::FindNode(const char* name) {
    if (!name) return kXmlNoNode;
    auto it = root_.find(Translate(name));
    return it == root_.end() || !it->second.first ? kXmlNoNode : it->second.first;
}

XmlNode* CXMLParse::NextNode(XmlNode* node) {
    if (!XmlIsNode(node) || !node->next) return kXmlNoNode;
    return node->next;
}

void CXMLParse::ResetNodePath() {
    stack_.clear();
    stack_.push_back(nullptr);
}

XmlNode* CXMLParse::FindChild(const char* name) {
    if (!name) return kXmlNoNode;
    const std::string n = Translate(name);
    XmlNode* top = stack_.empty() ? nullptr : stack_.back();
    auto& chains = top ? top->children : root_;
    auto it = chains.find(n);
    return it == chains.end() || !it->second.first ? kXmlNoNode : it->second.first;
}

bool CXMLParse::RawText(XmlNode* node, const char* name, int index, const std::string** out) {
    if (!XmlIsNode(node) || !name) {
        lastError_ = kXmlBadNode;
        return false;
    }
    const std::string n = Translate(name);
    auto a = node->attributes.find(n);
    if (a != node->attributes.end()) {
        if (index < 1 || static_cast<size_t>(index) > a->second.size() || a->second[index - 1].empty()) {
            lastError_ = kXmlNoAttribute;
            return false;
        }
        *out = &a->second[index - 1];
        return true;
    }
    auto c = node->children.find(n);
    XmlNode* child = c == node->children.end() ? nullptr : c->second.first;
    for (int i = 1; child && i < index; ++i) child = child->next;
    if (index < 1 || !child || !child->hasText || child->text.empty()) {
        lastError_ = kXmlNoChildText;
        return false;
    }
    *out = &child->text;
    return true;
}

// The C runtime's unsigned conversion at a width of 32 or 64 bits: leading white space, an
// optional sign, digits; a value past the width saturates to its largest value and a minus sign
// gives the two's complement of the magnitude.
uint64_t CXMLParse::NumberFromText(const std::string& text, int bits) const {
    auto d = define_.find(text);
    const std::string& t = d == define_.end() ? text : d->second;  // one step, not again
    int base = t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') ? 16 : 10;
    const uint64_t largest = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    const char* p = t.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p == '+' || *p == '-') return 0;  // a second sign: no digits
    errno = 0;
    uint64_t v = std::strtoull(p, nullptr, base);
    if (errno == ERANGE || v > largest) return largest;
    return negative ? (uint64_t{0} - v) & largest : v;
}

bool CXMLParse::RawNumber(XmlNode* node, const char* name, int index, uint64_t* out, int bits) {
    if (!XmlIsNode(node) || !name) {
        lastError_ = kXmlBadNode;
        return false;
    }
    const std::string n = Translate(name);
    if (node->attributes.count(n)) {
        const std::string* text = nullptr;
        if (!RawText(node, name, index, &text)) return false;
        *out = NumberFromText(*text, bits);
        return true;
    }
    auto c = node->children.find(n);
    XmlNode* child = c == node->children.end() ? nullptr : c->second.first;
    for (int i = 1; child && i < index; ++i) child = child->next;
    if (index < 1 || !child) {
        lastError_ = kXmlNoChildText;
        return false;
    }
    if (child->hasText && !child->text.empty()) {
        *out = NumberFromText(child->text, bits);
        return true;
    }
    if (child->attributes.empty()) {
        lastError_ = kXmlNoChildText;
        return false;
    }
    uint64_t v = 0;
    for (auto& [attrName, values] : child->attributes) v |= NumberFromText(attrName, bits);
    *out = v;
    return true;
}

bool CXMLParse::Convert(const std::string& text, std::string& out) const {
    int from = TextCodePageKindCodePage(sourceKind_), to = TextCodePageKindCodePage(targetKind_);
    if (from == to) {
        out = text;
        return true;
    }
    if (!ConvertCodePage(text, from, to, out, kConvertLimit)) out = to == 1200 ? std::string("?\0", 2) : "?";
    return true;
}

bool CXMLParse::GetAttrValue(XmlNode* node, const char* name, int index, std::string& out, bool convert) {
    const std::string* text = nullptr;
    if (!RawText(node, name, index, &text)) return false;
    if (convert) Convert(*text, out);
    else out = *text;
    lastError_ = kXmlOk;
    return true;
}

namespace {
// Bytes of value that fit in max bytes, at a whole character of the character-set kind.
size_t FitWhole(const std::string& value, size_t max, int xmlKind, bool wide) {
    if (value.size() <= max) return value.size();
    if (wide) {
        size_t n = max & ~static_cast<size_t>(1);
        // Keep surrogate pairs whole.
        if (n >= 2) {
            char16_t last = static_cast<char16_t>(static_cast<uint8_t>(value[n - 2]) | (static_cast<uint8_t>(value[n - 1]) << 8));
            if (last >= 0xD800 && last <= 0xDBFF) n -= 2;
        }
        return n;
    }
    int kind = ValidKind(xmlKind) ? CharSetKindFromTextCodePageKind(xmlKind) : kCharSetUTF8;
    std::string copy = value;  // zero-terminated view for the character walker
    size_t n = static_cast<size_t>(CharSetGet(kind).FitBytes(copy.c_str(), static_cast<int>(std::min<size_t>(max, INT32_MAX))));
    return std::min(n, max);
}
}  // namespace

bool CXMLParse::GetAttrString(XmlNode* node, const char* name, int index, char* buffer, size_t size, bool convert) {
    std::string value;
    if (!GetAttrValue(node, name, index, value, convert)) return false;
    bool wide = convert && targetKind_ == 1 && sourceKind_ != 1;
    size_t term = wide ? 2 : 1;
    if (!buffer || size < term) {
        lastError_ = kXmlBufferSmall;
        return false;
    }
    size_t n = FitWhole(value, size - term, convert ? targetKind_ : sourceKind_, wide);
    std::memcpy(buffer, value.data(), n);
    std::memset(buffer + n, 0, term);
    return true;
}

bool CXMLParse::GetAttrText(XmlNode* node, const char* name, int index, char* buffer, size_t size, bool convert) {
    std::string value;
    if (!GetAttrValue(node, name, index, value, convert)) return false;
    bool wide = convert && targetKind_ == 1 && sourceKind_ != 1;
    size_t term = wide ? 2 : 1;
    if (!buffer || value.size() + term > size) {
        lastError_ = kXmlBufferSmall;
        return false;
    }
    std::memcpy(buffer, value.data(), value.size());
    std::memset(buffer + value.size(), 0, term);
    return true;
}

bool CXMLParse::GetAttrWide(XmlNode* node, const char* name, int index, char16_t* buffer, size_t size) {
    if (targetKind_ != 1) {
        lastError_ = kXmlNotWide;
        return false;
    }
    return GetAttrString(node, name, index, reinterpret_cast<char*>(buffer), size * 2, true);
}

bool CXMLParse::GetAttrInt(XmlNode* node, const char* name, int index, int* out) {
    uint64_t v = 0;
    if (!RawNumber(node, name, index, &v, 32)) return false;
    if (out) *out = static_cast<int>(static_cast<uint32_t>(v));
    lastError_ = kXmlOk;
    return true;
}

bool CXMLParse::GetAttrInt64(XmlNode* node, const char* name, int index, int64_t* out) {
    uint64_t v = 0;
    if (!RawNumber(node, name, index, &v)) return false;
    if (out) *out = static_cast<int64_t>(v);
    lastError_ = kXmlOk;
    return true;
}

bool CXMLParse::GetAttrFloat(XmlNode* node, const char* name, int index, float* out) {
    const std::string* text = nullptr;
    if (!RawText(node, name, index, &text)) return false;
    auto d = define_.find(*text);
    const std::string& t = d == define_.end() ? *text : d->second;
    if (out) *out = std::strtof(t.c_str(), nullptr);
    lastError_ = kXmlOk;
    return true;
}

int CXMLParse::GetFlags(XmlNode* node, const char* listName, uint64_t* out, int maxFlags) {
    if (out) *out = 0;
    struct Flag {
        std::string name;
        uint64_t value;
    };
    std::vector<Flag> flags;
    for (XmlNode* f = FindNode(listName); XmlIsNode(f) && static_cast<int>(flags.size()) < maxFlags; f = NextNode(f)) {
        const std::string* name = nullptr;
        if (!RawText(f, "__name__", 1, &name) || name->size() > 63) continue;
        uint64_t value = 0;
        if (!RawNumber(f, "__value__", 1, &value, maxFlags)) value = 0;
        flags.push_back({*name, value});
    }
    if (flags.empty()) return -1;
    uint64_t v = 0;
    for (const Flag& f : flags) {
        uint64_t set = 0;
        if (XmlIsNode(node) && node->attributes.count(Translate(f.name)) && RawNumber(node, f.name.c_str(), 1, &set, maxFlags) && set)
            v |= f.value;
    }
    if (out) *out = v;
    return 0;
}

// ---- the client's code page and the global reader ----

int GetTextCodePageKind() { return g_textCodePageKind; }

void SetTextCodePageKind(int charSetKind) {
    static const int map[7] = {2, 3, 4, 5, 6, 0, 1};
    g_textCodePageKind = (charSetKind >= 1 && charSetKind <= 6) ? map[charSetKind] : 2;
}

CXMLParse* XmlGetParser() {
    static CXMLParse parser;
    return &parser;
}

int XmlOpen(const char* fileName) { return XmlGetParser()->Load(fileName, GetTextCodePageKind(), 0) ? 0 : -1; }
void XmlClose() { XmlGetParser()->Close(); }
XmlNode* XmlFindNode(const char* name) { return XmlGetParser()->FindNode(name); }
XmlNode* XmlNextNode(XmlNode* node) { return XmlGetParser()->NextNode(node); }

int XmlGetAttrString(XmlNode* node, const char* name, int index, char* buffer, size_t size) {
    return XmlGetParser()->GetAttrString(node, name, index, buffer, size, true) ? 0 : -1;
}
int XmlGetAttrStringN(XmlNode* node, const char* name, int index, char* buffer, size_t size) {
    return XmlGetParser()->GetAttrText(node, name, index, buffer, size, true) ? 0 : -1;
}
int XmlGetAttrInt(XmlNode* node, const char* name, int index, int* out) {
    return XmlGetParser()->GetAttrInt(node, name, index, out) ? 0 : -1;
}
int XmlGetAttrInt64(XmlNode* node, const char* name, int index, int64_t* out) {
    return XmlGetParser()->GetAttrInt64(node, name, index, out) ? 0 : -1;
}
int XmlGetFlags(XmlNode* node, const char* listName, int* out) {
    uint64_t v = 0;
    int r = XmlGetParser()->GetFlags(node, listName, &v, 32);
    if (out) *out = static_cast<int>(static_cast<uint32_t>(v));
    return r;
}
int XmlGetFlags64(XmlNode* node, const char* listName, int64_t* out) {
    uint64_t v = 0;
    int r = XmlGetParser()->GetFlags(node, listName, &v, 64);
    if (out) *out = static_cast<int64_t>(v);
    return r;
}
