// The message pool, the JSON reader over jsoncpp, the display-text walk and the token table,
// whose record-name kinds are rows over one lookup through the table registry.
#include "client/data/message/param_message.h"

#include <json/json.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/data/loader/master_loader.h"
#include "client/data/message/json_document.h"
#include "client/data/loader/table_description.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_rules.h"
#include "client/data/tables/item_tables.h"
#include "engine/util/format_checked.h"

namespace veyrun::message {
namespace {

// The pool is the sole owner of the messages. Callers get raw pointers that they must not delete,
// and a message is reused once the cursor has gone round the pool.
std::unique_ptr<ParamMessage> g_pool[kParamMessagePoolSize];
// Slot handed out next, kept in 0..kParamMessagePoolSize-1 by the modulo in AcquireParamMessage.
int g_cursor = 0;

// The standard library's text-to-integer rules (leading blanks and a sign, digits up to the
// first other character); false without digits or out of the signed 32-bit range.
bool ReadInt(const char* begin, const char* end, int* out) {
    // The copy ends the digits at end, since strtoll needs a terminated string and knows no
    // length.
    std::string piece(begin, end);
    const char* p = piece.c_str();
    char* stop = nullptr;
    // strtoll sets errno only on failure, so an old ERANGE left in place would make a good number
    // look out of range.
    errno = 0;
    long long v = std::strtoll(p, &stop, 10);
    // "12abc" gives 12, while "abc" leaves stop at the start and is refused. "2147483648" fits a
    // long long but not an int, so it is refused too and *out stays untouched.
    if (stop == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

bool ResolveItemToken(int id, const std::string& argument, std::string& out) { return ResolveItemName(id, argument, out); }
bool ResolveStringToken(int id, const std::string& argument, std::string& out) {
    return ResolveStringText(id, argument, out);
}

// One token kind: its prefix and where its text comes from: a resolver of its own, or the text
// field of a record reached through the table registry (by attribute name, else the sheet
// column). A table not registered yet answers as a missing record.
struct TokenKind {
    const char* prefix;
    // When set, the three columns after it are not looked at.
    bool (*resolve)(int id, const std::string& argument, std::string& out);
    const char* table;
    const char* attribute;
    // Compared with p1 of the Sheet fields, and only when attribute is null.
    int column;
};
// The row number is the kind number that ParseToken reports, and the name resolvers at the end of
// the file use fixed rows (1 for stages, 9 for achievements), so a row may not be moved without
// changing them. No prefix begins another, so at most one row matches a text.
const TokenKind kTokenKinds[kTokenKindCount] = {
    {"ITEMNAME$_ID$", ResolveItemToken, nullptr, nullptr, 0},
    {"STAGENAME$_ID$", nullptr, "Stage", nullptr, 0},
    {"NPC#$_ID$", nullptr, "Npc", nullptr, 0},
    {"SKILL#$_ID$", nullptr, "Skill", nullptr, 0},
    {"STRING#$_ID$", ResolveStringToken, nullptr, nullptr, 0},
    {"QUEST#$_ID$", nullptr, "Quest", "name", 0},
    {"MAGIC#$_ID$", nullptr, "Magic", nullptr, 0},
    {"DROP#$_ID$", nullptr, "Drop", nullptr, 0},
    {"CROP#$_ID$", nullptr, "Crops", nullptr, 0},
    {"ACHIEVEMENT#$_ID$", nullptr, "Achievement", nullptr, 2},
};

// False means that the table or the record was not found. A record without the wanted field, or
// with a null text in it, still gives true and an empty out.
bool ResolveRecordText(const TokenKind& kind, int id, std::string& out) {
    out.clear();
    const TableSpec* spec = FindTableSpec(kind.table);
    if (!spec) return false;
    // A table kept in a map has its own lookup, which must come first because the array getter
    // reads the spec's store by id range.
    const void* record = spec->lookup ? spec->lookup(id) : GetTableRecord(*spec, id, spec->lowest);
    if (!record) return false;
    // The first matching field wins. A Stage row has no attribute, so the Sheet field of column 0
    // is taken; Quest asks for a Text or Sheet field called "name"; Achievement takes the Sheet
    // field of column 2.
    for (const FieldDesc& field : spec->fields) {
        bool text = field.kind == FieldKind::Text || field.kind == FieldKind::Sheet;
        bool match = kind.attribute ? text && std::strcmp(field.name, kind.attribute) == 0
                                    : field.kind == FieldKind::Sheet && field.p1 == kind.column;
        if (!match || field.count != 1) continue;
        // Only Text and Sheet fields get this far, and with a count of 1 both are stored as a
        // single const char* at the offset. Any other kind or an array would make this cast read
        // the wrong type.
        const char* value = *reinterpret_cast<const char* const*>(static_cast<const char*>(record) + field.offset);
        if (value) out = value;
        return true;
    }
    return true;
}

// Resolves an argument that is itself a token before the outer token uses it. For
// "ITEMNAME$_ID$7/STRING#$_ID$3" the text of string 3 becomes the argument of item 7. When the
// inner token does not parse or resolve, the argument is used as written.
bool ResolveTokenAt(int kind, int id, const std::string& argument, std::string& out, int depth) {
    out.clear();
    if (kind < 0 || kind >= kTokenKindCount) return false;
    std::string arg = argument;
    // The depth ends the recursion on a long chain of tokens from a message; at the limit the rest
    // of the chain is passed on as plain text.
    if (!arg.empty() && depth < kMaxTokenNesting) {
        int innerKind = 0, innerId = 0;
        std::string innerArg, resolved;
        if (ParseToken(arg.c_str(), &innerKind, &innerId, &innerArg) &&
            ResolveTokenAt(innerKind, innerId, innerArg, resolved, depth + 1))
            arg = resolved;
    }
    const TokenKind& row = kTokenKinds[kind];
    // Rows read from a table have no use for the argument, so it is dropped for them.
    return row.resolve ? row.resolve(id, arg, out) : ResolveRecordText(row, id, out);
}

// Jsoncpp reader: comments allowed, nesting capped. Unlike ParseJsonDocument, a document nested
// too deep throws, and Parse prints the reader's reason.
std::unique_ptr<Json::CharReader> MakeReader() {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["stackLimit"] = kJsonNestingLimit;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

// Builds a pool message from a JSON object whose header is "pm". Null means a syntax error, a
// wrong header, or a type without its content. Values that jsoncpp cannot convert throw out of
// here and are caught by Parse.
ParamMessage* ParseDocument(const char* text) {
    Json::Value document;
    std::string errors;
    size_t length = std::strlen(text);
    // The object check has to precede the lookups by name, which jsoncpp refuses with an exception
    // on an array or a plain value.
    if (!MakeReader()->parse(text, text + length, &document, &errors) || !document.isObject()) return nullptr;
    const Json::Value& root = document;  // const: a lookup never adds a member
    const Json::Value& header = root["header"];
    if (!header.isString() || header.asString() != "pm") return nullptr;
    if (!root.isMember("type")) return nullptr;
    ParamMessage* message = nullptr;
    switch (static_cast<uint8_t>(root["type"].asInt())) {
        case 1:
            if (root.isMember("content")) message = MakeTextMessage(root["content"].asString().c_str());
            break;
        case 2:
            if (root.isMember("contentId")) message = MakeIdMessage(root["contentId"].asInt());
            break;
        default: break;
    }
    if (!message) return nullptr;
    if (root.isMember("sex")) message->SetSex(static_cast<uint8_t>(root["sex"].asInt()));
    const Json::Value& params = root["params"];
    if (params.isArray()) {
        // At most kMaxParams entries are looked at, and further ones are ignored. The parameter's
        // place comes from its "index", not from its position in the array, so a later entry with
        // the same index replaces the earlier one.
        for (Json::ArrayIndex i = 0; i < static_cast<Json::ArrayIndex>(kMaxParams) && i < params.size(); ++i) {
            const Json::Value& entry = params[i];
            if (!entry.isMember("index") || !entry.isMember("type") || !entry.isMember("value")) continue;
            int index = entry["index"].asInt();
            switch (static_cast<uint8_t>(entry["type"].asInt())) {
                case 1: message->AddStringParam(index, entry["value"].asString().c_str()); break;
                case 2: message->AddIntParam(index, entry["value"].asInt()); break;
                default: break;
            }
        }
    }
    return message;
}

// Cuts the text to fit and always terminates it: with size 8, a text of 10 bytes gives 7 bytes and
// the zero. A null or zero-sized dest is left alone.
void CopyOut(const std::string& text, char* dest, size_t size) {
    if (!dest || size == 0) return;
    size_t n = std::strlen(text.c_str());  // a text ends at its first zero byte
    if (n > size - 1) n = size - 1;
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

}  // namespace

// --- ParamMessage -----------------------------------------------------------------------------

void ParamMessage::Reset(uint8_t type) {
    // Every field has to be reset here, because pool messages are reused and a leftover parameter
    // would show up in the next message.
    type_ = type;
    sex_ = 0;
    content_.clear();
    contentId_ = 0;
    paramTypes_.clear();
    intParams_.clear();
    stringParams_.clear();
    paramCount_ = 0;
}

void ParamMessage::PlaceParam(int index, uint8_t type) {
    paramTypes_[index] = type;
    // The count is the highest index plus one, not the number of parameters added. Adding only
    // index 2 gives a count of 3, with indexes 0 and 1 left as gaps of type 0.
    if (paramCount_ < index + 1) paramCount_ = index + 1;
}

bool ParamMessage::AddIntParam(int index, int32_t textId) {
    // The unsigned comparison also refuses negative indexes: -1 becomes the largest unsigned
    // value.
    if (static_cast<unsigned>(index) > static_cast<unsigned>(kMaxParams - 1)) return false;
    // An index holds one value at a time, so the text stored there earlier goes when a number
    // takes its place. AddStringParam does the reverse.
    stringParams_.erase(index);
    intParams_[index] = textId;
    PlaceParam(index, 2);
    return true;
}

bool ParamMessage::AddStringParam(int index, const char* text) {
    if (static_cast<unsigned>(index) > static_cast<unsigned>(kMaxParams - 1)) return false;
    intParams_.erase(index);
    stringParams_[index] = text ? text : "";
    PlaceParam(index, 1);
    return true;
}

// 0 marks an index that was never set; BuildParamStrings leaves an empty string there.
uint8_t ParamMessage::GetParamType(int index) const {
    auto it = paramTypes_.find(index);
    return it == paramTypes_.end() ? 0 : it->second;
}

int32_t ParamMessage::GetIntParam(int index) const {
    auto it = intParams_.find(index);
    return it == intParams_.end() ? 0 : it->second;
}

std::string ParamMessage::GetStringParam(int index) const {
    auto it = stringParams_.find(index);
    return it == stringParams_.end() ? std::string() : it->second;
}

ParamMessage* ParamMessage::Parse(const char* json) {
    if (!json) return nullptr;
    // Covers the conversions as well as the reader, for example a "type" given as the string "1".
    // A plain syntax error does not throw and returns null without printing.
    try {
        return ParseDocument(json);
    } catch (const std::exception& e) {
        std::printf("JSON parse error: %s\n", e.what());
        return nullptr;
    }
}

// Fills the placeholders %d, %s and %c of the base text from the parameters in order. A null
// message gives an empty text, and the result is true in each case.
bool ParamMessage::BuildText(const ParamMessage* message, char* dest, size_t size) {
    std::string base;
    std::vector<std::string> params;
    if (message) {
        if (message->type_ == 1)
            base = message->content_;
        else if (message->type_ == 2)
            base = GetMsgString(message->contentId_);
        BuildParamStrings(message, params);
    }
    // Without parameters the base text is copied as it stands, with its percent signs untouched.
    if (params.empty()) {
        CopyOut(base, dest, size);
        return true;
    }
    std::string text;
    size_t p = 0;
    const char* s = base.c_str();  // the walk stops at the first zero byte, as a text does
    for (size_t i = 0; s[i]; ++i) {
        char c = s[i];
        // Once the parameters are used up, the remaining placeholders are copied literally: "%s
        // and %s" with the one parameter "A" gives "A and %s".
        if (c != '%' || p >= params.size()) {
            text += c;
            continue;
        }
        char next = s[i + 1];
        if (!next) {
            text += c;
            break;
        }
        ++i;
        if (next == 'd') {
            int value = 0;
            const std::string& e = params[p++];
            // The parameter is text by now, so it is read back as a number; one that does not
            // start with a number prints as 0.
            if (!ReadInt(e.data(), e.data() + e.size(), &value)) value = 0;
            text += std::to_string(value);
        } else if (next == 'c') {
            const std::string& e = params[p++];
            if (e.empty() || e[0] == 0) break;  // the terminator ends the text
            text += e[0];
        } else if (next == 's') {
            // Inserted text is not walked again, so a percent sign inside a parameter cannot take
            // up the next one.
            text += params[p++];
        } else {
            // An unknown pair is copied whole and uses no parameter. "%%d" therefore stays "%%d",
            // since the second percent sign is already consumed when the d is reached.
            text += c;
            text += next;
        }
    }
    CopyOut(text, dest, size);
    return true;
}

// Stricter than ParseToken: the token must be of the given kind and may carry no argument, so any
// slash after the prefix refuses it. *id is 0 after a failure.
bool ParamMessage::ParseTokenId(const char* text, int kind, int* id) {
    if (id) *id = 0;
    if (!text || kind < 0 || kind >= kTokenKindCount) return false;
    const char* prefix = kTokenKinds[kind].prefix;
    size_t n = std::strlen(prefix);
    if (std::strncmp(text, prefix, n) != 0) return false;
    const char* rest = text + n;
    if (std::strchr(rest, '/')) return false;
    int value = 0;
    if (!ReadInt(rest, rest + std::strlen(rest), &value)) return false;
    if (id) *id = value;
    return true;
}

// --- Pool ---------------------------------------------------------------------------------

void CreateParamMessages() {
    // Only empty slots are filled, so calling this again leaves existing messages and pointers to
    // them intact.
    for (auto& m : g_pool)
        if (!m) m = std::make_unique<ParamMessage>();
}

void FreeParamMessages() {
    // Pointers handed out earlier dangle after this. The next AcquireParamMessage finds slot 0
    // empty and fills the pool again.
    for (auto& m : g_pool) m.reset();
    g_cursor = 0;
}

// Hands out the slots in a ring, oldest first, without asking whether a message is still in use. A
// caller must be finished with its message before kParamMessagePoolSize further ones are acquired.
ParamMessage* AcquireParamMessage(uint8_t type) {
    if (!g_pool[0]) CreateParamMessages();
    if (!g_pool[g_cursor]) g_pool[g_cursor] = std::make_unique<ParamMessage>();
    ParamMessage* m = g_pool[g_cursor].get();
    m->Reset(type);
    g_cursor = (g_cursor + 1) % kParamMessagePoolSize;
    return m;
}

ParamMessage* MakeTextMessage(const char* content) {
    // Checked before acquiring, so a refused call does not overwrite the oldest message in the
    // pool.
    if (!content) return nullptr;
    ParamMessage* m = AcquireParamMessage(1);
    m->SetContent(content);
    return m;
}

ParamMessage* MakeIdMessage(int32_t contentId) {
    if (contentId == 0) return nullptr;
    ParamMessage* m = AcquireParamMessage(2);
    m->SetContentId(contentId);
    return m;
}

// --- Tokens -------------------------------------------------------------------------------

const char* GetTokenPrefix(int kind) { return kind >= 0 && kind < kTokenKindCount ? kTokenKinds[kind].prefix : ""; }
int GetTokenPrefixLength(int kind) { return static_cast<int>(std::strlen(GetTokenPrefix(kind))); }

// Splits prefix, id and argument: "STRING#$_ID$45/7" gives kind 4, id 45 and argument "7". The
// outputs are cleared first, and since 0 is also a valid kind, only the return value tells success
// from failure.
bool ParseToken(const char* text, int* kind, int* id, std::string* argument) {
    if (kind) *kind = 0;
    if (id) *id = 0;
    if (argument) argument->clear();
    if (!text || !*text) return false;
    int k = 0;
    for (; k < kTokenKindCount; ++k)
        if (std::strncmp(text, kTokenKinds[k].prefix, std::strlen(kTokenKinds[k].prefix)) == 0) break;
    if (k == kTokenKindCount) return false;
    const char* rest = text + std::strlen(kTokenKinds[k].prefix);
    // Only the first slash splits, so an argument keeps its own slashes and can be a whole token
    // with an argument of its own.
    const char* slash = std::strchr(rest, '/');
    const char* end = slash ? slash : rest + std::strlen(rest);
    int value = 0;
    if (!ReadInt(rest, end, &value)) return false;
    if (kind) *kind = k;
    if (id) *id = value;
    if (slash && argument) *argument = slash + 1;
    return true;
}

void BuildParamStrings(const ParamMessage* message, std::vector<std::string>& out) {
    out.clear();
    if (!message) return;
    int count = message->GetParamCount();
    // One string per index, gaps included, so that the order BuildText consumes them in matches
    // the indexes.
    out.assign(static_cast<size_t>(count > 0 ? count : 0), std::string());
    for (int i = 0; i < count; ++i) {
        switch (message->GetParamType(i)) {
            case 1: {
                std::string text = message->GetStringParam(i);
                int kind = 0, id = 0;
                std::string argument;
                // Text that is not a token is shown as it is. A token that parses but cannot be
                // resolved leaves an empty string, because the resolvers clear their output first.
                if (ParseToken(text.c_str(), &kind, &id, &argument))
                    ResolveToken(kind, id, argument, out[static_cast<size_t>(i)]);
                else
                    out[static_cast<size_t>(i)] = text;
                break;
            }
            case 2: out[static_cast<size_t>(i)] = GetMsgString(message->GetIntParam(i)); break;
            default: break;
        }
    }
}

bool ResolveToken(int kind, int id, const std::string& argument, std::string& out) {
    return ResolveTokenAt(kind, id, argument, out, 0);
}

bool ResolveItemName(int id, const std::string& argument, std::string& out) {
    out.clear();
    // An argument with a plus sign, such as "+5", is appended to the bare item name from the plus
    // on; anything before the sign is dropped. Otherwise its number goes to FormatItemName, 0 for
    // an empty argument.
    size_t plus = argument.find('+');
    if (plus == std::string::npos) {
        char name[512];
        if (!datas::FormatItemName(id, name, sizeof name, std::atoi(argument.c_str()))) return false;
        out = name;
        return true;
    }
    const ItemDefine* item = datas::GetItemData(id);
    if (!item) return false;
    out = item->name ? item->name : "";
    out += '+';
    out += argument.substr(plus + 1);
    return true;
}

bool ResolveStringText(int id, const std::string& argument, std::string& out) {
    out.clear();
    if (id == 0) return false;
    const char* text = GetMsgString(id);
    if (argument.empty()) {
        out = text;
        return true;
    }
    // The message text is chosen by the server: it is formatted only through the checked
    // formatter, with the one argument.
    int number = std::atoi(argument.c_str());
    // A nonzero leading number is formatted as a number. Other text replaces a "%s", or is
    // appended when the message has none: "Level " with "abc" gives "Level abc".
    if (number != 0)
        out = FormatCheckedString(text, number);
    else if (std::strstr(text, "%s"))
        out = FormatCheckedString(text, argument.c_str());
    else
        out = std::string(text) + argument;
    return true;
}

// This and the resolvers below skip the token parsing for callers that already have an id; the
// number is the row in kTokenKinds.
bool ResolveStageName(int id, std::string& out) { return ResolveRecordText(kTokenKinds[1], id, out); }
bool ResolveNpcName(int id, std::string& out) { return ResolveRecordText(kTokenKinds[2], id, out); }
bool ResolveSkillName(int id, std::string& out) { return ResolveRecordText(kTokenKinds[3], id, out); }
bool ResolveQuestName(int id, std::string& out) { return ResolveRecordText(kTokenKinds[5], id, out); }
bool ResolveMagicName(int id, std::string& out) { return ResolveRecordText(kTokenKinds[6], id, out); }
bool ResolveDropName(int id, std::string& out) { return ResolveRecordText(kTokenKinds[7], id, out); }
bool ResolveCropName(int id, std::string& out) { return ResolveRecordText(kTokenKinds[8], id, out); }
bool ResolveAchievementName(int id, std::string& out) { return ResolveRecordText(kTokenKinds[9], id, out); }

}  // namespace veyrun::message
