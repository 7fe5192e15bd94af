// The server list: "server.xml" read through the XML reader (texts arrive in the client's code
// page), name and tip tables by id, entries kept in file order.
#include "client/app/settings/server_list.h"

#include <algorithm>
#include <cstring>

#include "client/app/gameWnd.h"
#include "client/data/strings/language.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "engine/core/engine.h"

namespace {

// Turns the XML server file into the records the game window keeps. BuildServerList first collects
// the name and tip texts by id, then walks the server entries, resolves their text ids in one
// language and drops entries with a bad endpoint. LoadServerList stores the result in serverList_,
// which the two find methods search, so they find nothing until a load has succeeded.
constexpr const char* kLanguageAttrs[5] = {"name_big5", "name_gb", "name_sjis", "name_eng", "name_indo"};

void ReadTexts(CXMLParse& xml, const char* element, ServerTextTable& table) {
    table.clear();
    for (XmlNode* node = xml.FindNode(element); XmlIsNode(node); node = xml.NextNode(node)) {
        int id = 0;
        // An element without an id is skipped before table[id] can create an entry for it.
        if (!xml.GetAttrInt(node, "id", 1, &id)) continue;
        std::vector<std::string>& texts = table[id];
        // The empty first text lets the 1-based language index be used directly: 1 gives
        // name_big5, 4 gives name_eng.
        texts.emplace_back();
        char text[256];
        for (const char* attr : kLanguageAttrs) {
            if (!xml.GetAttrString(node, attr, 1, text, sizeof text)) text[0] = 0;
            texts.emplace_back(text);
        }
    }
}

// The text of an id in the language, whole characters within size - 1 bytes.
void CopyText(const ServerTextTable& table, int id, int language, char* out, size_t size) {
    auto it = table.find(id);
    // Returning here leaves out as it was, which for a fresh ServerInfo means an empty text.
    if (it == table.end() || it->second.size() != 6) return;
    CopyCharsN(out, it->second[static_cast<size_t>(language)].c_str(), static_cast<int>(size) - 1);
}

// An address of at most 15 characters; false when missing or longer.
bool ReadAddress(CXMLParse& xml, XmlNode* node, const char* attr, char (&out)[16]) {
    std::string text;
    // Fifteen characters and the closing zero exactly fill the 16 bytes of out.
    if (!xml.GetAttrValue(node, attr, 1, text) || text.size() > 15) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

bool ReadPort(CXMLParse& xml, XmlNode* node, const char* attr, int* out) {
    return xml.GetAttrInt(node, attr, 1, out) && *out >= 1 && *out <= 65535;
}

}  // namespace

std::vector<ServerInfo> BuildServerList(CXMLParse& xml, int languageIndex, ServerTextTable& names, ServerTextTable& tips) {
    ReadTexts(xml, "name", names);
    ReadTexts(xml, "tip", tips);
    const int language = languageIndex >= 1 && languageIndex <= 5 ? languageIndex : 1;
    std::vector<ServerInfo> list;
    for (XmlNode* node = xml.FindNode("server"); XmlIsNode(node); node = xml.NextNode(node)) {
        ServerInfo info;
        int textId = 0;
        if (xml.GetAttrInt(node, "name", 1, &textId)) CopyText(names, textId, language, info.name, sizeof info.name);
        if (xml.GetAttrInt(node, "tip", 1, &textId)) CopyText(tips, textId, language, info.tip, sizeof info.tip);
        if (!ReadAddress(xml, node, "ip", info.address) || !ReadPort(xml, node, "port", &info.port)) continue;
        // These results are ignored on purpose of the filter: unlike the endpoints, a missing id,
        // select or subset does not drop the entry.
        xml.GetAttrInt(node, "id", 1, &info.id);
        xml.GetAttrInt(node, "select", 1, &info.select);
        xml.GetAttrInt(node, "subset", 1, &info.subset);
        if (!ReadAddress(xml, node, "fip", info.pictureAddress) || !ReadPort(xml, node, "fport", &info.picturePort))
            continue;
        xml.GetAttrInt(node, "platform", 1, &info.platform);
        list.push_back(info);
    }
    // The texts were copied into the records, so the tables are no longer needed.
    names.clear();
    tips.clear();
    return list;
}

bool CGameWnd::LoadServerList(const char* fileName) {
    CXMLParse xml;
    if (!xml.Load(fileName, GetTextCodePageKind(), 0)) {
        SetEngineError(1);
        return false;
    }
    // Reached only after a good load, so a failed one keeps the previous list. The assignment
    // invalidates pointers handed out by FindServerByIdOrNull.
    serverList_ = BuildServerList(xml, GetLanguageIndex(), serverNames_, serverTips_);
    return true;
}

// Returns a copy that survives a reload; an unknown id gives a default record with port 0 and
// empty texts.
ServerInfo CGameWnd::FindServerById(int id) const {
    const ServerInfo* info = FindServerByIdOrNull(id);
    return info ? *info : ServerInfo{};
}

// With duplicate ids the first entry in file order wins. The pointer refers into serverList_ and
// must not be kept across LoadServerList.
const ServerInfo* CGameWnd::FindServerByIdOrNull(int id) const {
    auto it = std::find_if(serverList_.begin(), serverList_.end(), [id](const ServerInfo& s) { return s.id == id; });
    return it == serverList_.end() ? nullptr : &*it;
}
