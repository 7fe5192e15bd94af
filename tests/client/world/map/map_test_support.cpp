// Worldkit runs and the JSON form of what the map readers give.
#include "tests/client/world/map/map_test_support.h"

#include <fstream>
#include <sstream>

#include "engine/core/engine.h"

namespace map_test {

// The script path comes first and the arguments follow unchanged, so the first argument is
// worldkit's command, such as "demo" or "minimap". Relative paths among the arguments are taken
// from the current folder, which a test may have changed.
int Worldkit(const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv = {"python3", testing_support::SourceDir() + "/tools/worldkit/worldkit.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::RunTool(argv, out);
}

std::string DescPath(const std::string& name) { return testing_support::SourceDir() + "/tests/client/world/map/" + name; }

// A file that can't be opened or parsed gives a null value, and the parser's message is dropped. A
// comparison with JsonDiff then reports the whole value as different.
Json::Value ReadJson(const std::string& path) {
    std::ifstream in(path);
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    if (!Json::parseFromStream(b, in, &v, &errors)) return Json::Value();
    return v;
}

namespace {

// Actions take this form too, as TriggerJson passes both lists through ConditionsJson. Parameters
// are identified by their order alone.
Json::Value ConditionJson(const MsgEventCondition& c) {
    Json::Value v;
    v["id"] = c.id;
    v["invert"] = c.invert;
    // Set before the loop so that a record without parameters gives [] and not a missing key,
    // which JsonDiff would report as different.
    v["params"] = Json::Value(Json::arrayValue);
    for (const auto& p : c.params) v["params"].append(p.value);
    return v;
}

Json::Value ConditionsJson(const std::vector<MsgEventCondition>& list) {
    Json::Value v(Json::arrayValue);
    for (const auto& c : list) v.append(ConditionJson(c));
    return v;
}

}  // namespace

// "count_mismatch" is written only when a stored count disagrees with its list. Against a manifest
// without that key, JsonDiff then reports the extra key.
Json::Value TriggerJson(const MsgEventTrigger& t) {
    Json::Value v;
    v["id"] = t.id;
    v["contact"] = t.contact;
    v["count"] = t.count;
    v["flag"] = t.flag;
    v["conditions"] = ConditionsJson(t.conditions);
    v["actions"] = ConditionsJson(t.actions);
    // The counts kept are those of the records present.
    if (t.conditionCount != static_cast<int>(t.conditions.size()) || t.actionCount != static_cast<int>(t.actions.size()))
        v["count_mismatch"] = true;
    return v;
}

// Ids become decimal strings, as JSON object keys must be text. Starting from an object value
// makes an empty set {} and not null.
Json::Value EventsJson(const CMsgEvent& events) {
    Json::Value v(Json::objectValue);
    for (const auto& [id, ev] : events.Events()) {
        Json::Value e;
        e["cursor"] = ev.cursor;
        e["contact_flags"] = ev.contactFlags;
        e["triggers"] = Json::Value(Json::arrayValue);
        for (const auto& t : ev.triggers) e["triggers"].append(TriggerJson(t));
        if (ev.triggerCount != static_cast<int>(ev.triggers.size())) e["count_mismatch"] = true;
        v[std::to_string(id)] = e;
    }
    return v;
}

Json::Value MessagesJson(const CMsgEvent& texts) {
    Json::Value v(Json::objectValue);
    for (const auto& [id, m] : texts.Texts()) {
        Json::Value e;
        e["text"] = m.textId;
        e["next"] = m.next;
        e["face"] = m.face;
        e["options"] = Json::Value(Json::arrayValue);
        // Text ids and next ids are parallel lists: option i becomes the pair [text id, next id].
        for (size_t i = 0; i < m.optionTextIds.size(); ++i) {
            Json::Value o(Json::arrayValue);
            o.append(m.optionTextIds[i]);
            o.append(m.optionNextIds[i]);
            e["options"].append(o);
        }
        if (m.optionCount != m.optionTextIds.size() || m.optionNextIds.size() != m.optionTextIds.size())
            e["count_mismatch"] = true;
        e["conditions"] = Json::Value(Json::arrayValue);
        for (const auto& t : m.conditions) e["conditions"].append(TriggerJson(t));
        e["success"] = Json::Value(Json::arrayValue);
        for (int s : m.successNextIds) e["success"].append(s);
        // A message without an action gives null, which JsonDiff treats the same as a manifest
        // that leaves the key out.
        e["action"] = m.action ? TriggerJson(*m.action) : Json::Value();
        v[std::to_string(id)] = e;
    }
    return v;
}

Json::Value EntryJson(const MapEntry& e) {
    Json::Value v;
    v["object"] = e.objectId;
    v["x"] = e.x;
    v["y"] = e.y;
    v["z"] = e.z;
    v["flags"] = e.flags;
    v["facing"] = e.facing;
    v["kind"] = e.kind;
    v["record"] = e.recordId;
    v["event"] = e.eventId;
    v["layermode"] = e.layerMode;
    v["space"] = e.space;
    v["r30"] = e.reserved30;
    v["light"] = e.lightId;
    // The reserved bytes are not listed one by one: a single key appears as soon as one of them is
    // not zero.
    for (uint8_t b : e.reserved38)
        if (b) v["reserved_tail"] = true;
    return v;
}

// Runs each reader on the same file and keeps going after a failed load, so the result shows what
// every reader answers for a bad file too. The manifest supplies only the spawn seed and the spawn
// groups; it is not compared here.
Json::Value ReaderJson(const char* fileName, const Json::Value& manifest) {
    Json::Value v;
    CMapData map;
    v["loaded"] = map.Load(fileName);
    v["version"] = map.Version();
    v["columns"] = map.Columns();
    v["rows"] = map.Rows();
    v["cell_size"] = map.CellSize();
    v["map_width"] = map.MapWidth();
    v["map_height"] = map.MapHeight();
    int w = -1, h = -1;
    // Stays [] when the size can't be read, which keeps a failure apart from any real [width,
    // height].
    v["file_size"] = Json::Value(Json::arrayValue);
    if (GetMapFileSize(fileName, &w, &h)) {
        v["file_size"].append(w);
        v["file_size"].append(h);
    }
    v["cells"] = Json::Value(Json::arrayValue);
    // Rows are the outer array, so a cell is found at cells[row][column], while CellAt takes the
    // column first.
    for (int r = 0; r < map.Rows(); ++r) {
        Json::Value row(Json::arrayValue);
        for (int c = 0; c < map.Columns(); ++c) {
            const MapCell* cell = map.CellAt(c, r);
            Json::Value x(Json::arrayValue);
            // The braces convert each field to int without narrowing, so a field type that int
            // can't hold would fail to compile.
            for (int f : {int{cell->tile}, int{cell->flags}, int{cell->reserved0}, int{cell->layer}, int{cell->reserved1}}) x.append(f);
            row.append(x);
        }
        v["cells"].append(row);
    }
    v["entries"] = Json::Value(Json::arrayValue);
    for (const auto& e : map.Entries()) v["entries"].append(EntryJson(e));

    // Both calls of the entry reader, the second with exactly the size the first answered.
    v["read_entries"] = Json::Value(Json::arrayValue);
    int n = ReadMapEntries(fileName, nullptr, 0);
    // The clamp keeps a negative answer from turning into a huge size_t.
    std::vector<MapEntry> entries(static_cast<size_t>(std::max(n, 0)));
    int got = ReadMapEntries(fileName, entries.data(), entries.size());
    for (int i = 0; i < got; ++i) v["read_entries"].append(EntryJson(entries[i]));
    if (got != n) v["read_entries_count_mismatch"] = true;

    v["paths"] = Json::Value(Json::objectValue);
    // Empty slots are left out, so the keys are the ids of the paths present.
    for (int id = 0; id < kMapPathSlots; ++id) {
        const MapPathNode* first = map.GetPath(id);
        if (!first) continue;
        Json::Value nodes(Json::arrayValue);
        // A path may end in null or close into a ring; the walk stops at either. In a ring of
        // three, the third node's next is the first, so three nodes are listed.
        for (const MapPathNode* n = first; n; n = n->next == first ? nullptr : n->next) {
            Json::Value x;
            x["column"] = n->column;
            x["row"] = n->row;
            x["value1"] = n->value1;
            x["value2"] = n->value2;
            // Links are written as distances from the first node, which needs all nodes of a path
            // to lie in one array. -1 stands for no link.
            x["prev"] = n->prev ? static_cast<int>(n->prev - first) : -1;
            x["next"] = n->next ? static_cast<int>(n->next - first) : -1;
            nodes.append(x);
            // Ends a chain that loops back to a node other than the first, such as 0, 1, 2, 1,
            // which the loop's own test would never stop.
            if (nodes.size() > 100000) break;
        }
        v["paths"][std::to_string(id)] = nodes;
    }

    CMsgEvent blocks;
    v["blocks_loaded"] = LoadMapEventBlocks(fileName, blocks);
    v["events"] = EventsJson(blocks);
    v["messages"] = MessagesJson(blocks);

    v["spawn_picks"] = Json::Value(Json::objectValue);
    const uint32_t seed = manifest["spawn_seed"].asUInt();
    for (const auto& key : manifest["spawn_groups"].getMemberNames()) {
        // Seeding again for each group makes its pick independent of how many groups came before
        // it.
        CrtRandSeed(seed);
        int x = -1, y = -1;
        if (!GetMapSpawnPoint(fileName, std::stoi(key), &x, &y)) continue;
        Json::Value p(Json::arrayValue);
        p.append(x);
        p.append(y);
        v["spawn_picks"][key] = p;
    }

    std::vector<MapJumpPoint> jumps;
    v["jump_points"] = Json::Value(Json::arrayValue);
    // The 5 is just the map id handed in; the loop below checks that each jump point carries it
    // back.
    v["jumps_loaded"] = CMapData::LoadJumpPoints(5, fileName, jumps);
    for (const auto& j : jumps) {
        Json::Value x(Json::arrayValue);
        x.append(j.destination);
        x.append(j.column);
        x.append(j.row);
        v["jump_points"].append(x);
        if (j.mapId != 5) v["jump_map_id_wrong"] = true;
    }
    return v;
}

// Walks both values together and builds the path on the way down: {"a":[1,2]} against {"a":[1,3]}
// gives ".a[1]: got 2, want 3".
std::vector<std::string> JsonDiff(const Json::Value& got, const Json::Value& want, const std::string& path) {
    std::vector<std::string> out;
    if (got.isObject() && want.isObject()) {
        // Takes the keys of both sides. A key missing on one side is compared as null, so a
        // missing key and an explicit null count as equal.
        std::vector<std::string> keys = got.getMemberNames();
        for (const auto& k : want.getMemberNames())
            if (!got.isMember(k)) keys.push_back(k);
        for (const auto& k : keys) {
            auto d = JsonDiff(got.get(k, Json::Value()), want.get(k, Json::Value()), path + "." + k);
            out.insert(out.end(), d.begin(), d.end());
        }
        return out;
    }
    // Arrays of different lengths skip this branch and are reported whole, in one line.
    if (got.isArray() && want.isArray() && got.size() == want.size()) {
        for (Json::ArrayIndex i = 0; i < got.size(); ++i) {
            auto d = JsonDiff(got[i], want[i], path + "[" + std::to_string(i) + "]");
            out.insert(out.end(), d.begin(), d.end());
        }
        return out;
    }
    // JsonCpp's own equality also compares the stored type, so an unsigned 5 from a reader would
    // differ from the signed 5 the parser makes. Comparing as 64-bit integers avoids that.
    if (got.isNumeric() && want.isNumeric() ? got.asInt64() != want.asInt64() : got != want) {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        out.push_back(path + ": got " + Json::writeString(b, got) + ", want " + Json::writeString(b, want));
    }
    return out;
}

}  // namespace map_test
