// Reward activities and conditions: the two loaders with their rules, the lookups.
#include "client/data/tables/reward_condition.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "client/data/loader/load_support.h"
#include "client/data/table/data_log.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"

namespace {

// Loads timed reward activities and their conditions into two maps keyed by activity id, then
// answers lookups from them. LoadAll reads the activities first because LoadSchedules keeps only
// conditions whose activity was stored, and finally demands at least one condition for each
// activity. A rule violation stops the load with an error text, while expired activities and
// conditions without a stored activity are just skipped. Lookups return pointers into the maps, so
// they must not be kept across a reload or Release.
std::map<int, RewardActivity> g_activities;
std::map<int, std::vector<RewardCondition>> g_conditions;

// An error text, formatted into a 256-byte buffer for the diagnostic sink.
template <class... Args>
bool LogError(const char* format, const Args&... args) {
    char text[256];
    FormatChecked(text, sizeof text, format, args...);
    DataReportText(text);
    return false;
}
// An error of a file being read: the text, then the file closed.
template <class... Args>
bool Fail(const char* format, const Args&... args) {
    LogError(format, args...);
    // Since the file is closed here, callers return false straight away and must not call XmlClose
    // themselves. LogError alone is for errors raised when no file is open.
    XmlClose();
    return false;
}

bool ReadInt(XmlNode* node, const char* name, int* out) { return XmlGetAttrInt(node, name, 1, out) == 0; }
// The local v is returned only after a successful read, so a missing attribute and an explicit 0
// look the same to the caller.
int ReadIntOr0(XmlNode* node, const char* name) {
    int v = 0;
    return ReadInt(node, name, &v) ? v : 0;
}

// Set ids split at commas; "" when every piece is valid, else the offending piece.
bool ReadSetIds(const char* text, std::vector<int32_t>& ids, std::string& bad) {
    ids.clear();
    std::string all(text);
    size_t from = 0;
    while (true) {
        size_t comma = all.find(',', from);
        std::string piece = all.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const char* p = piece.c_str();
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        // end == p catches a piece without digits, such as the empty one after the comma in "3,".
        // errno catches values too large for long, and the INT32_MAX test those that fit only a
        // 64-bit long.
        bool ok = end != p && errno == 0 && v >= 0 && v <= INT32_MAX;
        // Only blanks and tabs may follow the number: "3, 7 ,9" is accepted, "3,7x" fails with
        // "7x" as the bad piece.
        for (const char* q = end; ok && *q; ++q) ok = *q == ' ' || *q == '\t';
        if (!ok) {
            bad = piece;
            return false;
        }
        // A 0 means every set, which is stored as an empty list. It ends the parsing at once, so
        // in "3,0,x" the 3 is dropped and the "x" is never looked at.
        if (v == 0) {
            ids.clear();
            return true;
        }
        ids.push_back(static_cast<int32_t>(v));
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

// True means the walk may go on, also for a skipped activity; false means an error was reported
// and the file is closed.
bool ReadActivity(XmlNode* node, std::map<int, std::set<int>>& typeSets) {
    RewardActivity a{};
    if (!ReadInt(node, "id", &a.id) || a.id <= 0) return true;
    // Only stored activities count as duplicates, so an id may be used again after an expired
    // entry.
    if (g_activities.count(a.id)) return Fail("[RewardCondition] Duplicate Activity(id=%d)", a.id);
    if (!ReadInt(node, "type", &a.type) || a.type < 1 || a.type > 21)
        return Fail("[RewardCondition] Activity(id=%d) type missing or invalid", a.id);
    if (!ReadInt(node, "param1", &a.param1) || a.param1 < 0)
        return Fail("[RewardCondition] Activity(id=%d) param1 (season_id) missing or invalid", a.id);
    if (!ReadInt(node, "btnicon", &a.btnicon) || a.btnicon < 1)
        return Fail("[RewardCondition] Activity(id=%d) btnicon missing or invalid", a.id);
    // Both buffers start empty, so a missing time attribute parses to 0 and is rejected by the
    // time check below.
    char start[32] = "", end[32] = "";
    XmlGetAttrString(node, "title", 1, a.title, sizeof a.title);
    XmlGetAttrString(node, "start_time", 1, start, sizeof start);
    XmlGetAttrString(node, "end_time", 1, end, sizeof end);
    a.start = RewardCond::ParseTime(start);
    a.end = RewardCond::ParseTime(end);
    if (a.start <= 0 || a.end <= 0 || a.start >= a.end)
        return Fail("[RewardCondition] Activity(id=%d) time invalid (start=%s, end=%s)", a.id, start, end);
    // Ten characters are the full YYMMDDhhmm text, and the 11-byte fields leave room for the
    // closing zero.
    CopyCharsN(a.start_text, start, 10);
    CopyCharsN(a.end_text, end, 10);
    a.sort = ReadIntOr0(node, "sort");
    char setid[256] = "";
    if (XmlGetAttrString(node, "setid", 1, setid, sizeof setid) == 0 && setid[0]) {
        std::string bad;
        if (!ReadSetIds(setid, a.set_ids, bad))
            return Fail("[RewardCondition] Activity(id=%d) setid invalid token: '%s'", a.id, bad);
    }
    // Comes after the field checks, so an expired activity with bad values still fails the load.
    // It comes before the set check, so an expired activity claims no sets. At exactly the end
    // time the activity is still loaded.
    if (ClockWallSeconds() > a.end) {
        DataPrintf("[RC] Activity %d expired, skipped\n", a.id);
        return true;
    }
    // Within one type, two activities may not cover the same set. Types 4 and 5 are exempt and may
    // overlap.
    if (a.type != 4 && a.type != 5) {
        // Holds the set ids already claimed for this type, with 0 standing for an activity that
        // covers every set.
        std::set<int>& sets = typeSets[a.type];
        if (!a.set_ids.empty()) {
            for (int id : a.set_ids)
                if (sets.count(id) || sets.count(0))
                    return Fail("[RewardCondition] Activity(id=%d) duplicate type=%d on setid=%d", a.id, a.type, id);
            // Inserted only after the whole list was checked, so "2,2" does not collide with
            // itself. After "1,2" is claimed, a later "2,5" of the same type fails on 2.
            sets.insert(a.set_ids.begin(), a.set_ids.end());
        } else {
            // An activity for every set tolerates no earlier one of its type, whether that one
            // named sets or was global too.
            if (!sets.empty())
                return Fail("[RewardCondition] Activity(id=%d) global type=%d conflicts with existing setid", a.id, a.type);
            sets.insert(0);
        }
    }
    DataPrintf("[RC] Activity %d [%s] loaded (start=%s, end=%s)\n", a.id, a.title, a.start_text, a.end_text);
    g_activities[a.id] = std::move(a);
    return true;
}

// One item/count pair; false (with the text) when exactly one of them is above 0.
bool ReadReward(XmlNode* node, int activity, RewardCondition& c, int n, int32_t& item, int32_t& count) {
    char name[16];
    FormatChecked(name, sizeof name, "item%d", n);
    item = ReadIntOr0(node, name);
    FormatChecked(name, sizeof name, "count%d", n);
    count = ReadIntOr0(node, name);
    // Item 500 without a count is an error; both at 0 or below is simply an unused reward slot.
    if ((item > 0) != (count > 0))
        return Fail("[RewardCondition] Condition(id=%d,cond_id=%d) item%d/count%d mismatch (item=%d, count=%d)", activity,
                    c.cond_id, n, n, item, count);
    return true;
}

}  // namespace

namespace RewardCond {

int64_t ParseTime(const char* text) { return CompactDateTimeSeconds(text); }

bool LoadActivities() {
    g_activities.clear();
    // A missing file is not an error: the activity map stays empty and LoadAll succeeds without
    // reading schedules.
    if (XmlOpen(kRewardActivityFile) != 0) {
        DataPrintf("[RC] rewardcondition.xml not found\n");
        return true;
    }
    XmlNode* node = XmlFindNode("rewardcondition");
    // Lives for one load only, so set claims from an earlier load do not carry over.
    std::map<int, std::set<int>> typeSets;
    for (; XmlIsNode(node); node = XmlNextNode(node))
        if (!ReadActivity(node, typeSets)) return false;
    XmlClose();
    return true;
}

bool LoadSchedules() {
    g_conditions.clear();
    // Returns true here too, but LoadAll then fails, since the activities it loaded have no
    // conditions.
    if (XmlOpen(kRewardScheduleFile) != 0) {
        DataPrintf("[RC] rewardcondition_schedule.xml not found\n");
        return true;
    }
    XmlNode* node = XmlFindNode("RewardCondition_Schedule");
    if (!XmlIsNode(node)) {
        XmlClose();
        return true;
    }
    std::set<int> seen;
    int loaded = 0;
    for (; XmlIsNode(node); node = XmlNextNode(node)) {
        RewardCondition c{};
        if (!ReadInt(node, "index", &c.cond_id) || c.cond_id <= 0) continue;
        int id = 0;
        if (!ReadInt(node, "id", &id) || id <= 0)
            return Fail("[RewardCondition] Condition(cond_id=%d) missing or invalid id", c.cond_id);
        auto activity = g_activities.find(id);
        if (activity == g_activities.end()) {
            DataPrintf("[RC] Condition (cond_id=%d, id=%d) schedule not active, skipped\n", c.cond_id, id);
            continue;
        }
        // cond_id must be unique over all activities, not just within one. Conditions skipped
        // above for lack of a stored activity do not take up their id.
        if (!seen.insert(c.cond_id).second)
            return Fail("[RewardCondition] Duplicate Condition(cond_id=%d) across schedules", c.cond_id);
        c.param1 = ReadIntOr0(node, "param1");
        c.param2 = ReadIntOr0(node, "param2");
        int type = activity->second.type;
        // For these two types param1 is the filter ID, which is why ConditionValue reads param2
        // for selectors 4 and 5.
        if ((type == 4 || type == 5) && c.param1 <= 0)
            return Fail("[RewardCondition] Condition(id=%d,cond_id=%d) type=%d requires param1 (filter ID)", id, c.cond_id,
                        type);
        // The || chain stops at the first bad pair, so one error is reported and the file is
        // closed once.
        if (!ReadReward(node, id, c, 1, c.item1, c.count1) || !ReadReward(node, id, c, 2, c.item2, c.count2) ||
            !ReadReward(node, id, c, 3, c.item3, c.count3))
            return false;
        if (c.item1 <= 0 && c.item2 <= 0 && c.item3 <= 0)
            return Fail("[RewardCondition] Condition(id=%d,cond_id=%d) has no reward item", id, c.cond_id);
        g_conditions[id].push_back(c);
        ++loaded;
    }
    XmlClose();
    // The second number counts activities that received at least one condition, not nodes in the
    // file.
    DataPrintf("[RC] Loaded %d conditions for %d schedules\n", loaded, static_cast<int>(g_conditions.size()));
    return true;
}

bool LoadAll() {
    if (!LoadActivities()) return false;
    if (!g_activities.empty() && !LoadSchedules()) return false;
    for (const auto& [id, activity] : g_activities) {
        auto it = g_conditions.find(id);
        if (it == g_conditions.end() || it->second.empty()) {
            // Both files are closed by now, so LogError is used instead of Fail.
            return LogError("[RewardCondition] Activity(id=%d)[%s] has no condition", id, activity.title);
        }
    }
    return true;
}

const RewardActivity* GetActivity(int id) {
    auto it = g_activities.find(id);
    return it == g_activities.end() ? nullptr : &it->second;
}

const std::vector<RewardCondition>* GetConditions(int id) {
    auto it = g_conditions.find(id);
    return it == g_conditions.end() ? nullptr : &it->second;
}

// Null covers both an unknown activity and a cond_id that belongs to a different activity.
const RewardCondition* FindCondition(int id, int condId) {
    const std::vector<RewardCondition>* list = GetConditions(id);
    if (!list) return nullptr;
    for (const RewardCondition& c : *list)
        if (c.cond_id == condId) return &c;
    return nullptr;
}

int ConditionValue(int selector, const RewardCondition& condition) {
    return selector == 4 || selector == 5 ? condition.param2 : condition.param1;
}

size_t ActivityCount() { return g_activities.size(); }
size_t ConditionCount() {
    // Adds up the list lengths, because the map's own size is the number of activities with
    // conditions.
    size_t n = 0;
    for (const auto& [id, list] : g_conditions) n += list.size();
    return n;
}

void Release() {
    g_activities.clear();
    g_conditions.clear();
}

}  // namespace RewardCond
