// Map events and conversations: the XML blocks of a map file read through the engine's XML
// reader. Counts in the data never allocate more records than the block has children.
#include "client/world/map/msg_event.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/config/xml_parse.h"
#include "engine/pak/pak.h"

namespace {

// Only numbers are read from the blocks, so their bytes are taken as Latin-1 (every byte is a
// character) and handed to the reader as UTF-8: a block in any code page parses.
constexpr int kBlockCodePageKind = 0;

// Bytes below 0x80 pass through and every other byte becomes two: 0xE9 gives 0xC3 (0xC0 | 3) and
// 0xA9 (0x80 | 0x29). The reserve is only an estimate; text with many high bytes makes the string
// grow further.
std::string Latin1ToUtf8(const char* text, size_t length) {
    std::string out;
    out.reserve(length + length / 8);
    for (size_t i = 0; i < length; ++i) {
        // Plain char may be signed; without the cast 0xE9 would be negative, pass the test below
        // and be copied as a lone byte.
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Attributes only: a child element of the same name (a "cond" child of a trigger) is not a count.
bool AttrInt(CXMLParse& xml, XmlNode* node, const char* name, int* out) {
    // When the attribute is missing, out is not touched, so callers keep the default they put
    // there.
    if (!XmlIsNode(node) || !node->attributes.count(name)) return false;
    return xml.ReadAttrInt(node, name, 1, out);
}

int AttrIntOr(CXMLParse& xml, XmlNode* node, const char* name, int fallback) {
    int v = fallback;
    AttrInt(xml, node, name, &v);
    return v;
}

// The children of one name in document order, at most limit of them.
std::vector<XmlNode*> Children(XmlNode* node, const char* name, size_t limit) {
    std::vector<XmlNode*> out;
    // Attributes and children are looked up separately, so a name can be used for both. The result
    // holds pointers into the XML tree and is valid only while the CXMLParse lives.
    if (!XmlIsNode(node) || limit == 0) return out;
    auto it = node->children.find(name);
    if (it == node->children.end()) return out;
    for (XmlNode* c = it->second.first; c && out.size() < limit; c = c->next) out.push_back(c);
    return out;
}

// A negative count must become 0 here: cast directly, -1 would be the largest size_t and lift the
// limit altogether.
size_t CountLimit(int declared) { return declared > 0 ? static_cast<size_t>(declared) : 0; }

// Parameters are matched by position: the i-th "param" child fills slot i, a child without "value"
// still uses up its slot, and children past the tenth are ignored.
void ReadConditionRecord(CXMLParse& xml, XmlNode* element, bool withInvert, MsgEventCondition& out) {
    AttrInt(xml, element, "id", &out.id);
    if (withInvert) AttrInt(xml, element, "invert", &out.invert);
    auto params = Children(element, "param", MsgEventCondition::kMaxParams);
    for (size_t i = 0; i < params.size(); ++i) AttrInt(xml, params[i], "value", &out.params[i].value);
}

// The "head" element's "version", compared as a text, must be at least "1.0".
bool HeadAccepted(CXMLParse& xml) {
    XmlNode* head = xml.FindNode("head");
    std::string version;
    if (!XmlIsNode(head) || !head->attributes.count("version")) return false;
    if (!xml.GetAttrValue(head, "version", 1, version, false)) return false;
    // The comparison goes byte by byte, not by number: "0.9" and "1" are refused, "1.1" and "2"
    // are accepted.
    return std::strcmp(version.c_str(), "1.0") >= 0;
}

bool ParseBlock(CXMLParse& xml, const char* text, size_t length) {
    if (!text) return false;
    std::string utf8 = Latin1ToUtf8(text, length);
    if (!xml.Parse(utf8.data(), utf8.size(), kBlockCodePageKind, kBlockCodePageKind)) return false;
    return HeadAccepted(xml);
}

// Reads length bytes at the handle's position, refusing a length beyond the file's end first.
bool ReadBlockBytes(int handle, uint32_t length, std::vector<char>& out) {
    // The length is checked before the resize, so a damaged value cannot cause a huge allocation.
    // At position 900 of a 1000-byte file, 100 is accepted and 101 refused.
    if (handle < 0) return false;
    int64_t pos = PakSeek(handle, 0, 1);
    int64_t size = PakGetSize(handle);
    if (pos < 0 || pos > size || static_cast<int64_t>(length) > size - pos) return false;
    out.resize(length);
    return length == 0 || PakRead(handle, out.data(), length) == length;
}

}  // namespace

// Shared by event triggers and by the condition and action triggers of messages. An absent
// attribute leaves the record's field as it was, so callers pass fresh records.
void CMsgEvent::ReadCondition(CXMLParse& xml, XmlNode* element, MsgEventTrigger& record) {
    int v = 0;
    AttrInt(xml, element, "id", &record.id);
    AttrInt(xml, element, "contact", &record.contact);
    // v is reused for both fields, so each assignment depends on AttrInt's answer; otherwise a
    // missing "flag" would take over the count. The cast keeps the low 16 bits.
    if (AttrInt(xml, element, "count", &v)) record.count = static_cast<uint16_t>(v);
    if (AttrInt(xml, element, "flag", &v)) record.flag = static_cast<uint16_t>(v);
    // The count attribute and the children share a name, and the smaller number wins: cond="3"
    // with two children reads two, cond="1" reads the first, and no attribute reads none.
    auto conds = Children(element, "cond", CountLimit(AttrIntOr(xml, element, "cond", 0)));
    auto acts = Children(element, "act", CountLimit(AttrIntOr(xml, element, "act", 0)));
    record.conditions.assign(conds.size(), {});
    record.actions.assign(acts.size(), {});
    for (size_t i = 0; i < conds.size(); ++i) ReadConditionRecord(xml, conds[i], true, record.conditions[i]);
    for (size_t i = 0; i < acts.size(); ++i) ReadConditionRecord(xml, acts[i], false, record.actions[i]);
    // Taken from the lists and not from the declared counts, so count and list size agree.
    record.conditionCount = static_cast<int32_t>(conds.size());
    record.actionCount = static_cast<int32_t>(acts.size());
}

// Builds a local map and moves it in at the end, so a refused block leaves events_ alone.
bool CMsgEvent::ParseEvents(const char* text, size_t length) {
    CXMLParse xml;
    if (!ParseBlock(xml, text, length)) return false;
    std::map<int, MsgEvent> events;
    for (XmlNode* node = xml.FindNode("event"); XmlIsNode(node); node = xml.NextNode(node)) {
        MsgEvent ev;
        // An event without an id has no key and is dropped; continue still moves on to the next
        // node.
        if (!AttrInt(xml, node, "id", &ev.id)) continue;
        AttrInt(xml, node, "cursor", &ev.cursor);
        auto triggers = Children(node, "trigger", CountLimit(AttrIntOr(xml, node, "trigger", 0)));
        ev.triggers.resize(triggers.size());
        for (size_t i = 0; i < triggers.size(); ++i) {
            ReadCondition(xml, triggers[i], ev.triggers[i]);
            int contact = ev.triggers[i].contact;
            // Contact 5 sets 1 << 4, turning the initial 0x8000 into 0x8010. The range test also
            // keeps contact 0 from shifting by -1.
            if (contact >= 1 && contact <= 13) ev.contactFlags |= static_cast<uint16_t>(1u << (contact - 1));
        }
        ev.triggerCount = static_cast<int32_t>(ev.triggers.size());
        // With a repeated id, the later event replaces the earlier one.
        events[ev.id] = std::move(ev);
    }
    events_ = std::move(events);
    return true;
}

// Follows the pattern of ParseEvents: texts_ changes only once the whole block has been read.
bool CMsgEvent::ParseTexts(const char* text, size_t length) {
    CXMLParse xml;
    if (!ParseBlock(xml, text, length)) return false;
    std::map<int, MsgText> texts;
    for (XmlNode* node = xml.FindNode("msg"); XmlIsNode(node); node = xml.NextNode(node)) {
        int id = 0;
        if (!AttrInt(xml, node, "id", &id)) continue;
        MsgText msg;
        int v = 0;
        AttrInt(xml, node, "text", &msg.textId);
        AttrInt(xml, node, "next", &msg.next);
        if (AttrInt(xml, node, "face", &v)) msg.face = static_cast<int16_t>(v);
        int cond = AttrIntOr(xml, node, "cond", 0);
        int act = AttrIntOr(xml, node, "act", 0);
        // Options have no declared count; only kMaxOptions limits them. Both lists get an entry
        // per option, 0 for a missing attribute, so their indexes stay matched.
        for (XmlNode* opt : Children(node, "opt", MsgText::kMaxOptions)) {
            msg.optionTextIds.push_back(AttrIntOr(xml, opt, "text", 0));
            msg.optionNextIds.push_back(AttrIntOr(xml, opt, "next", 0));
        }
        msg.optionCount = static_cast<uint16_t>(msg.optionTextIds.size());
        // Condition triggers come first among the "trigger" children, the action trigger after
        // them (the first one when there are no conditions).
        size_t condDeclared = CountLimit(cond);
        // With cond 2 and act 1, three triggers are wanted: 0 and 1 are conditions, 2 is the
        // action. The size of act does not matter, only whether it is above 0.
        size_t wanted = condDeclared + (act > 0 ? 1 : 0);
        auto triggers = Children(node, "trigger", wanted);
        size_t condRead = std::min(condDeclared, triggers.size());
        msg.conditions.resize(condRead);
        for (size_t i = 0; i < condRead; ++i) ReadCondition(xml, triggers[i], msg.conditions[i]);
        msg.conditionCount = static_cast<int32_t>(condRead);
        // "success" elements pair with the conditions by position; a condition without one keeps
        // next id 0.
        auto successes = Children(node, "success", condRead);
        msg.successNextIds.assign(condRead, 0);
        for (size_t i = 0; i < successes.size(); ++i) AttrInt(xml, successes[i], "next", &msg.successNextIds[i]);
        // Compared with the declared count: if cond says 2 and only two triggers exist, both are
        // conditions and action stays null.
        if (act > 0 && triggers.size() > condDeclared) {
            msg.action = std::make_unique<MsgEventTrigger>();
            ReadCondition(xml, triggers[condDeclared], *msg.action);
        }
        texts[id] = std::move(msg);
    }
    texts_ = std::move(texts);
    return true;
}

// Parsing runs only after a complete read. The handle is left open for the caller.
bool CMsgEvent::LoadEvents(int handle, uint32_t length) {
    std::vector<char> bytes;
    return ReadBlockBytes(handle, length, bytes) && ParseEvents(bytes.data(), bytes.size());
}

bool CMsgEvent::LoadTexts(int handle, uint32_t length) {
    std::vector<char> bytes;
    return ReadBlockBytes(handle, length, bytes) && ParseTexts(bytes.data(), bytes.size());
}

// The pointer refers into the map, so a later successful parse, TakeBlocks or ClearEvents makes it
// dangle.
const MsgEvent* CMsgEvent::FindEvent(int id) const {
    auto it = events_.find(id);
    return it == events_.end() ? nullptr : &it->second;
}

const MsgText* CMsgEvent::FindText(int id) const {
    auto it = texts_.find(id);
    return it == texts_.end() ? nullptr : &it->second;
}
