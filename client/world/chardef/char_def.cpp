// The drawing order of the paper-doll layers, read from the character definition file.
#include "client/world/chardef/char_def.h"

#include <cstdio>

#include "engine/config/xml_parse.h"
#include "engine/util/client_utils.h"

namespace {

// One copy per process: LoadCharDef fills it, and the accessors below read it without a lock.
// Until then each entry is 0, which reads as layer 0 rather than as "no layer".
CharDefOrderTable g_order;

// Pose-major, five direction groups each.
constexpr const char* kOrderElements[kCharDefPoses][kCharDefGroups] = {
    {"stand_b", "stand_bl", "stand_l", "stand_fl", "stand_f"},
    {"ride_b", "ride_bl", "ride_l", "ride_fl", "ride_f"},
    {"robot_b", "robot_bl", "robot_l", "robot_fl", "robot_f"},
};

}  // namespace

const CharDefOrderTable& CharDefOrder() { return g_order; }

// The result may be kCharDefNoLayer (-1), so a caller must test it before using it as an index.
int CharDefLayerAt(int pose, int group, int position) {
    if (pose < 0 || pose >= kCharDefPoses || group < 0 || group >= kCharDefGroups || position < 0 ||
        position >= kCharDefPositions)
        return 0;
    return g_order.order[pose][group][position];
}

bool LoadCharDef() {
    // False here means "already read", not failure; IsCharDefLoaded tells the two apart.
    if (g_order.loaded) return false;
    if (XmlOpen("setting\\chardef.xml") != 0) return false;
    XmlGetParser()->ResetNodePath();
    for (int p = 0; p < kCharDefPoses; ++p) {
        for (int g = 0; g < kCharDefGroups; ++g) {
            XmlNode* node = XmlFindNode(kOrderElements[p][g]);
            // A missing element is skipped, so its twelve positions keep layer 0.
            if (!XmlIsNode(node)) continue;
            for (int i = 0; i < kCharDefPositions; ++i) {
                char name[16];
                // Attribute names count from 1: position 0 is read from "l1" and position 11 from
                // "l12".
                std::snprintf(name, sizeof name, "l%d", i + 1);
                int v = 0;
                // An absent or unreadable attribute leaves this position as it was, and the
                // remaining ones are still read.
                if (XmlGetAttrInt(node, name, 1, &v) != 0) continue;
                if (v < 0 || v >= kCharDefPositions) {
                    // A value that names no layer would index outside the layer tables.
                    TraceRecord("CharDefLayerOutOfRange", kOrderElements[p][g], v);
                    v = kCharDefNoLayer;
                }
                g_order.order[p][g][i] = v;
            }
        }
    }
    XmlGetParser()->ResetNodePath();
    XmlClose();
    g_order.loaded = true;
    return true;
}

bool IsCharDefLoaded() { return g_order.loaded; }
void ResetCharDef() { g_order = CharDefOrderTable{}; }
