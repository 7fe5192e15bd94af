// World bosses: the one working record read element after element, the checks, the map.
#include "client/data/tables/world_boss.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>

#include "client/data/table/data_log.h"
#include "client/data/tables/stage_tables.h"
#include "engine/config/xml_parse.h"
#include "engine/util/format_checked.h"

namespace {

// Reads the world bosses from their XML file into a map keyed by id and hands out copies or text
// dumps of them. Load empties the map, then walks the elements with a single working record:
// ReadFields fills the members that are plain attributes, Load itself parses the time and the
// coordinates, and the result is copied into the map. GetInfo, Count and Describe answer from
// whatever the last Load stored, until Release empties it. ReadFields and Describe walk the same
// field table and reach the members by offset.
std::map<int, WorldBossInfo> g_bosses;

struct BossField {
    const char* name;
    BossFieldKind kind;
    size_t offset;
};
// Built from the macro list that also declares the struct's members, so a new Number, Flag or Text
// field is read and described without further edits. A Part field needs parsing code in Load too.
const BossField kBossFields[] = {
#define VR_WORLDBOSS_DESC(kind, member) {#member, BossFieldKind::kind, offsetof(WorldBossInfo, member)},
    VR_WORLDBOSS_FIELDS(VR_WORLDBOSS_DESC)
#undef VR_WORLDBOSS_DESC
};

// T has to match the field's kind: int32_t for Number and Part, uint8_t for Flag, char for the
// start of a Text array. Nothing checks this.
template <class T>
T& At(WorldBossInfo& r, size_t offset) {
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&r) + offset);
}
template <class T>
const T& At(const WorldBossInfo& r, size_t offset) {
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(&r) + offset);
}

// "%d" as the C runtime's scanner reads it: blanks, a sign and digits (clamped to int).
bool ScanInt(const char*& p, int* out) {
    const char* s = p;
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    // Without digits neither p nor *out changes, so the caller keeps its old value.
    if (end == s) return false;
    *out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    p = end;
    return true;
}

// "%d<separator>%d": the values scanned before the first mismatch are stored; the count scanned.
int ScanPair(const char* text, char separator, int* a, int* b) {
    const char* p = text;
    if (!ScanInt(p, a)) return 0;
    // The separator must follow the first number directly: "12 :30" stores 12 and returns 1, while
    // "12: 30" returns 2 because ScanInt skips blanks.
    if (*p != separator) return 1;
    ++p;
    return ScanInt(p, b) ? 2 : 1;
}

// An error text cut to 127 characters with a line end, on stdout.
bool Fail(const char* format, int id) {
    char text[128];
    FormatChecked(text, sizeof text, format, id);
    DataPrintStdout((std::string(text) + "\n").c_str());
    SetLoadFailureNote(kWorldBossFile);
    // Load returns this function's result at once, so the document is closed here.
    XmlClose();
    return false;
}

void ReadFields(XmlNode* node, WorldBossInfo& r) {
    for (const BossField& f : kBossFields) {
        switch (f.kind) {
            case BossFieldKind::Number: {
                int v = -1;
                if (XmlGetAttrInt(node, f.name, 1, &v) != 0) v = -1;
                At<int32_t>(r, f.offset) = v;
                break;
            }
            case BossFieldKind::Flag: {
                int v = 0;
                if (XmlGetAttrInt(node, f.name, 1, &v) != 0) v = 0;
                At<uint8_t>(r, f.offset) = v != 0;
                break;
            }
            case BossFieldKind::Text: {
                char* text = &At<char>(r, f.offset);
                // Each Text member is a char[64], so the size of bgm_file is the limit for any of
                // them.
                if (XmlGetAttrString(node, f.name, 1, text, sizeof r.bgm_file) != 0) text[0] = 0;
                break;
            }
            // Left as it was; Load sets these members after ReadFields.
            case BossFieldKind::Part: break;
        }
    }
}

}  // namespace

namespace WorldBoss {

bool Load() {
    g_bosses.clear();
    if (XmlOpen(kWorldBossFile) != 0) {
        SetLoadFailureNote(kWorldBossFile);
        return false;
    }
    // One working record, zeroed once: a boss without "spawn_time" or "coord_N" keeps the
    // values of the boss read before it.
    WorldBossInfo r{};
    for (XmlNode* node = XmlFindNode("worldboss"); XmlIsNode(node); node = XmlNextNode(node)) {
        int enable = 1;
        // Only a readable 0 skips the boss, and it does so before ReadFields, so a disabled boss
        // leaves the working record untouched.
        if (XmlGetAttrInt(node, "enable", 1, &enable) == 0 && enable == 0) continue;
        ReadFields(node, r);
        char text[64];
        if (XmlGetAttrString(node, "spawn_time", 1, text, sizeof text) == 0) {
            ScanPair(text, ':', &r.spawn_hour, &r.spawn_minute);
            r.spawn_second = 0;
            // The cast turns a negative number into a huge one (-1 becomes 4294967295), so one
            // comparison rejects both ends of the range.
            if (static_cast<unsigned>(r.spawn_hour) > 23 || static_cast<unsigned>(r.spawn_minute) > 59)
                return Fail("LoadWorldBoss spawn_time Set Err, ID(%d)", r.id);
        }
        if (r.map_id != -1) {
            // A map that yields no stage data passes the check.
            const StageDefine* stage = datas::GetStageData(r.map_id);
            if (stage && stage->max_parallel > 0) return Fail("LoadWorldBoss 有平行空間,ID(%d)", r.id);
        }
        // The pointers lead into the working record, so ScanPair writes straight to it; n = 0
        // belongs to "coord_1".
        int32_t* coords[3][2] = {{&r.coord_1_x, &r.coord_1_y}, {&r.coord_2_x, &r.coord_2_y}, {&r.coord_3_x, &r.coord_3_y}};
        for (int n = 0; n < 3; ++n) {
            char name[16];
            FormatChecked(name, sizeof name, "coord_%d", n + 1);
            if (XmlGetAttrString(node, name, 1, text, sizeof text) == 0) ScanPair(text, ',', coords[n][0], coords[n][1]);
        }
        // A repeated id is only reported; the later record then replaces the earlier one.
        if (g_bosses.count(r.id)) {
            char line[128];
            FormatChecked(line, sizeof line, "重複世界王編號, ID(%d)", r.id);
            DataPrintStdout((std::string(line) + "\n").c_str());
        }
        // -1 means the id attribute was absent, and such a record is not stored.
        if (r.id != -1) g_bosses[r.id] = r;
    }
    XmlClose();
    return true;
}

bool GetInfo(int id, WorldBossInfo* out) {
    auto it = g_bosses.find(id);
    if (it == g_bosses.end()) return false;
    // With a null out the call only tells whether the boss exists.
    if (out) *out = it->second;
    return true;
}

size_t Count() { return g_bosses.size(); }
void Release() { g_bosses.clear(); }

bool Describe(int id, std::string& out) {
    auto it = g_bosses.find(id);
    if (it == g_bosses.end()) return false;
    const WorldBossInfo& r = it->second;
    // The lines are appended; text already in out stays.
    for (const BossField& f : kBossFields) {
        out += f.name;
        out += " = ";
        switch (f.kind) {
            case BossFieldKind::Flag: out += std::to_string(At<uint8_t>(r, f.offset)); break;
            case BossFieldKind::Text: out += &At<char>(r, f.offset); break;
            // Number and Part are both int32_t.
            default: out += std::to_string(At<int32_t>(r, f.offset)); break;
        }
        out += '\n';
    }
    return true;
}

}  // namespace WorldBoss
