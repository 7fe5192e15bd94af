// The reader of "icon" nodes of window resource files: an icon definition with its four frame
// sequences, whose shapes load through the manager's icon shape cache.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "client/data/strings/language.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/config/xml_parse.h"
#include "gfx/shape/shape_cache.h"

namespace {

constexpr size_t kIconNameSize = 256;     // folder + token + suffix, terminator included
constexpr size_t kIconListSize = 0x4000;  // a state's frame list
constexpr int kIconMaxFrames = 0x10000;   // frame indices are 16-bit
constexpr const char* kIconStateNames[4] = {"normal", "focus", "down", "disable"};

bool IconEqualNoCase(const char* a, const char* b) {
    // Stops at the end of the shorter string; the final test then accepts only if both ended, so
    // "down" differs from "downs". tolower needs the unsigned char cast because a negative char is
    // outside its range.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

bool IconReadInt(CXMLParse& xml, XmlNode* node, const char* name, int32_t* out) {
    int v = 0;
    // On failure *out keeps its value, so callers preset it with their default.
    if (!xml.ReadAttrInt(node, name, 1, &v)) return false;
    *out = v;
    return true;
}

// The language suffix of frame names of "multilang" icons: languages 1 to 5.
const char* IconLanguageSuffix(int language) {
    static constexpr const char* kSuffixes[] = {"_tw", "_cn", "_jp", "_en", "_in"};
    // Language 1 picks index 0, "_tw", and 5 picks "_in"; 0 or 6 adds nothing.
    return language >= 1 && language <= 5 ? kSuffixes[language - 1] : "";
}

// A "#n" token's number: decimal or "0x" hexadecimal, cut to 16 bits.
uint16_t IconHoldCount(const std::string& token) {
    const char* digits = token.c_str() + 1;
    int base = 10;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) base = 16, digits += 2;
    // "#12" gives 12, "#0x10" gives 16, "#70000" wraps to 4464, and a bare "#" gives 0.
    return static_cast<uint16_t>(std::strtoul(digits, nullptr, base));
}

}  // namespace

// A node without an id is ignored. The definition is built in locals and enters iconDefinitions_
// as the last step, where it replaces an earlier one with the same id.
void CWndManager::ReadIconNode(CXMLParse& xml, XmlNode* node) {
    int32_t id = 0;
    if (!IconReadInt(xml, node, "id", &id)) return;
    IconDefinition def;
    int32_t multilang = 0;
    IconReadInt(xml, node, "multilang", &multilang);
    char text[kIconNameSize];
    std::string folder;
    if (xml.ReadAttrString(node, "dir", 1, text, sizeof text)) {
        folder = text;
        if (!folder.empty() && folder[0] == '\\') folder.erase(0, 1);
        if (!folder.empty() && folder.back() != '\\') folder += '\\';
    }
    def.folder = StoreText(folder.c_str());
    int32_t v = 0;
    // miscattrib and the tint values count only beside an attrib; without it they are not read.
    if (IconReadInt(xml, node, "attrib", &v)) {
        def.attrib = static_cast<uint32_t>(v);
        IconReadInt(xml, node, "miscattrib", &def.miscAttrib);
        if (def.attrib & kIconAttribTint) {
            const auto read = [&](const char* name) {
                int32_t n = 0;
                IconReadInt(xml, node, name, &n);
                return n;
            };
            def.baseBias = read("basebias");
            def.baseColor = static_cast<uint16_t>(read("basecolor"));
            def.baseRange = static_cast<uint8_t>(read("baserange"));
            def.maskBias = read("maskbias");
            def.maskColor = static_cast<uint16_t>(read("maskcolor"));
            def.maskRange = static_cast<uint8_t>(read("maskrange"));
        }
    }
    if (xml.ReadAttrString(node, "pos", 1, text, sizeof text)) {
        int32_t pos[2] = {0, 0};
        int at = 0;
        for (const char* p = text; *p && at < 2;) {
            while (*p == ' ' || *p == ',' || *p == '\t') ++p;
            if (!*p) break;
            char* end = nullptr;
            pos[at++] = static_cast<int32_t>(std::strtol(p, &end, 0));
            // strtol stops at "px" in "12px,5" and the loop below skips to the comma, giving 12
            // and 5. Text without a number stores 0, and p + 1 keeps the scan moving.
            p = end && end != p ? end : p + 1;
            while (*p && *p != ' ' && *p != ',' && *p != '\t') ++p;
        }
        def.xOffset = pos[0], def.yOffset = pos[1];
    }

    // nodes owns the frames; first and next are raw pointers to them. A sequence may be a ring, so
    // ownership cannot follow next.
    auto set = std::make_shared<IconSequenceSet>();
    const char* suffix = multilang != 0 ? IconLanguageSuffix(GetLanguageIndex()) : "";
    std::string list(kIconListSize, '\0');
    for (int state = 0; state < 4; ++state) {
        if (!xml.ReadAttrString(node, kIconStateNames[state], 1, list.data(), list.size())) continue;
        const char* value = list.c_str();
        int named = -1;
        for (int s = 0; s < 4; ++s)
            if (IconEqualNoCase(value, kIconStateNames[s])) named = s;
        // focus="normal" reuses the head pointer of normal without loading anything again;
        // "normal" among other tokens is an ordinary frame name.
        if (named >= 0) {
            // A state read later is still empty here: the state then has no sequence.
            set->first[state] = set->first[named];
            set->shared[state] = set->first[named] ? 1 : 0;
            continue;
        }
        IconFrameNode* first = nullptr;
        IconFrameNode* last = nullptr;
        uint16_t hold = 1;
        bool loop = true;
        int index = 0;
        for (const char* p = value; *p;) {
            while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
            if (!*p) break;
            const char* start = p;
            while (*p && *p != ' ' && *p != ',' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
            const std::string token(start, p);
            if (token[0] == '#') {
                hold = IconHoldCount(token);
                // The count applies to the frame before it and stays for those after: in "a #3 b"
                // both hold 3.
                if (last) last->hold = hold;
                continue;
            }
            if (IconEqualNoCase(token.c_str(), "SCROVER")) {
                // Leaves the last frame unlinked to the first, so the sequence ends instead of
                // repeating; tokens after this one are ignored.
                loop = false;
                break;
            }
            if (index >= kIconMaxFrames) break;
            auto frame = std::make_unique<IconFrameNode>();
            frame->hold = hold;
            frame->index = static_cast<uint16_t>(index++);
            // A name that does not fit the name buffer is a frame without a shape, never a cut
            // name that could load another file.
            char name[kIconNameSize];
            const int n = std::snprintf(name, sizeof name, "%s%s%s", folder.c_str(), token.c_str(), suffix);
            ShapeHandle* shape = nullptr;
            // snprintf returns the length it wanted, so an n of 256 or more means the name was
            // cut.
            if (n > 0 && static_cast<size_t>(n) < sizeof name && iconShapes) {
                ShapeHandle* h = iconShapes->LoadShape(name);
                if (h && h != GetNullShape() && h->state == kShapeReady) shape = h;
            }
            // The frame is added even without a shape, so later frames keep their indices; the
            // full name, uncut, is recorded with the icon id.
            if (!shape) missingIconFrames_.emplace_back(id, std::string(folder) + token + suffix);
            frame->shape = shape;
            // Taken before the move empties frame; it stays valid as nodes grows, because the
            // vector moves the owning pointers, not the frames.
            IconFrameNode* raw = frame.get();
            set->nodes.push_back(std::move(frame));
            if (last)
                last->next = raw;
            else
                first = raw;
            last = raw;
        }
        // Closes the ring: a single frame points to itself, and a list without frames has no last
        // to link.
        if (loop && last) last->next = first;
        set->first[state] = first;
    }
    def.sequences = std::move(set);
    iconDefinitions_[id] = std::move(def);
}
