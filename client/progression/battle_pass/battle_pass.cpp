// The battle pass tables: the current season, its prizes and its tasks.
#include "client/progression/battle_pass/battle_pass.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include <strings.h>

#include "client/data/loader/load_support.h"
#include "client/data/loader/master_loader.h"
#include "client/data/table/data_log.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "engine/config/xml_parse.h"
#include "engine/core/clock.h"
#include "engine/pak/pak.h"
#include "engine/util/client_utils.h"
#include "engine/util/console_line.h"
#include "engine/util/format_checked.h"

namespace {

// Loads the season that is running now, then its prizes and tasks, into one static set of tables
// that the getters read. LoadBattlePassData drives the order: the forced-end setting, the season,
// the prizes and last the tasks, since the season supplies the group ids that filter the other two
// files. A broken record writes a console line and fails the load, while records of other groups
// are passed over. Having no running season counts as success and leaves the season id at -1.
// Getters hand out references and pointers into the tables, so these must not be kept across a
// reload or release.
constexpr int64_t kSeasonNameText = 1030000000;
constexpr int kSeasonNameBytes = 23;
// Bit 28 of an item's flag; BattlePassItemTest requires it for counts above 1.
constexpr uint32_t kItemFlagStackable = 0x10000000u;
constexpr int kMaxPrizeLevel = 100;
constexpr int kMaxFixedTasks = 10, kMaxRandomTasks = 20, kMaxRandomTaskCount = 10;

// The forced-end mark stands outside the settings because LoadBattlePassData replaces the settings
// after that mark has been read.
struct BattlePassTables {
    BattlePassSettings settings;
    bool forcedEnd = false;
    std::map<int32_t, BattlePassPrize> prizes;
    // The index is the kind of BattlePassTasks less 1 and also the position in TaskGroups, so the
    // order must stay the same in all three.
    std::map<int32_t, BattlePassTask> tasks[4];  // daily fixed, daily random, weekly fixed, weekly random
};
BattlePassTables& Tables() {
    // A function-local static is built on first use, so a caller that runs during static
    // initialization still finds it constructed.
    static BattlePassTables tables;
    return tables;
}

// A failure line (formatted with the program's own format) on standard output; false.
template <class... Args>
bool Fail(const char* format, const Args&... args) {
    FeatureConsoleLine(FormatCheckedString(format, args...));
    return false;
}

// The same for a season node: -1.
template <class... Args>
int SeasonFailure(const char* format, const Args&... args) {
    Fail(format, args...);
    return -1;
}

// A missing or unreadable attribute becomes -1, so the callers' tests for positive values catch it
// without a separate check.
int32_t Attr(XmlNode* node, const char* name) {
    int value = 0;
    return XmlGetAttrInt(node, name, 1, &value) == 0 ? value : -1;
}

// A time attribute: its text when it has exactly 10 characters ("" otherwise) and its seconds.
int64_t TimeAttr(XmlNode* node, const char* name, std::string* text) {
    // The buffer is larger than the 10 characters wanted, so a longer text is seen as too long and
    // not cut to a length that would pass.
    char buffer[32] = "";
    XmlGetAttrString(node, name, 1, buffer, sizeof buffer);
    *text = std::strlen(buffer) == 10 ? buffer : "";
    // A text of the wrong length gives 0 seconds, which ReadSeason rejects together with negative
    // results.
    return text->empty() ? 0 : CompactDateTimeSeconds(text->c_str());
}

// The task groups of the season in the order of the four tables.
std::array<int32_t, 4> TaskGroups(const BattlePassSettings& s) {
    // LoadBattlePassTaskData uses one index for this array and for the task tables, so this order
    // decides which table a task enters.
    return {s.dayFixGroup, s.dayRandomGroup, s.weekFixGroup, s.weekRandomGroup};
}

// The daily or weekly task settings of a season node; false after the failure line.
struct TaskPeriod {
    const char* fixedGroup;
    const char* randomGroup;
    const char* randomCount;
    const char* resetTime;
    const char* name;  // "Day" or "Week"
    bool weekly;
};
// The two constants let ReadTaskPeriod serve both periods: they hold the attribute names, the word
// for the failure lines and the choice of target fields.
constexpr TaskPeriod kDaily = {"day_fixtask_groupid", "day_randomtask_groupid", "day_randomtask_count",
                               "daytask_resettime", "Day", false};
constexpr TaskPeriod kWeekly = {"week_fixtask_groupid", "week_randomtask_groupid", "week_randomtask_count",
                                "weektask_resettime", "Week", true};

// The reset time is a decimal number: hour and minute as HHMM for a day, with the weekday digit in
// front for a week. Weekly 31830 means weekday 3 at 18:30, and daily 530 means 5:30.
bool ReadTaskPeriod(XmlNode* node, int32_t id, const TaskPeriod& p, BattlePassSettings& s) {
    const int32_t fixed = Attr(node, p.fixedGroup), random = Attr(node, p.randomGroup), count = Attr(node, p.randomCount);
    (p.weekly ? s.weekFixGroup : s.dayFixGroup) = fixed;
    (p.weekly ? s.weekRandomGroup : s.dayRandomGroup) = random;
    (p.weekly ? s.weekRandomCount : s.dayRandomCount) = count;
    // The number of tasks to draw matters only with a random group; without one, a missing count
    // of -1 is accepted.
    if (random > 0 && (count < 1 || count > kMaxRandomTaskCount))
        return Fail("LoadBattlePassData %sRandomTaskCount Err, ID(%d)", p.name, id);
    // With neither group in use the reset time is not read, so such a period may leave the
    // attribute out.
    if (fixed <= 0 && random <= 0) return true;
    int value = 0;
    if (XmlGetAttrInt(node, p.resetTime, 1, &value) != 0) return Fail("LoadBattlePassData st%sTaskResetTime NULL, ID(%d)", p.name, id);
    if (value > (p.weekly ? 99999 : 9999)) return Fail("LoadBattlePassData st%sTaskResetTime err, ID(%d)", p.name, id);
    // Weekdays run from 0 to 6: 69999 gives 6 and goes on to the hour test, while 70000 gives 7
    // and fails.
    if (p.weekly && value / 10000 > 6) return Fail("LoadBattlePassData stWeekTaskResetTime week err, ID(%d)", id);
    // The operators run from left to right: 31830 % 10000 is 1830, and 1830 / 100 is 18. The
    // minute is 31830 % 100, which is 30.
    const int hour = value % 10000 / 100, minute = value % 100;
    if (hour > 23) return Fail("LoadBattlePassData st%sTaskResetTime hour err, ID(%d)", p.name, id);
    if (minute > 59) return Fail("LoadBattlePassData st%sTaskResetTime minute err, ID(%d)", p.name, id);
    if (p.weekly) {
        s.weekResetWeekday = value / 10000;
        s.weekResetHour = hour;
        s.weekResetMinute = minute;
    } else {
        s.dayResetHour = hour;
        s.dayResetMinute = minute;
    }
    return true;
}

// One "battlepass" node: 1 accepted as the current season, 0 passed over, -1 a failure (its line
// written).
int ReadSeason(XmlNode* node, int64_t now) {
    const int32_t id = Attr(node, "id");
    // A node without a positive id is passed over and does not fail the load.
    if (id <= 0) return 0;
    BattlePassSettings s;
    s.seasonId = id;
    char name[kSeasonNameBytes + 1];
    // Season 7 takes its name from text 1030000007. The array has one byte more than the limit,
    // which leaves room for the terminator.
    StrCopyN(name, GetMsgString(kSeasonNameText + id), kSeasonNameBytes);
    s.name = name;
    s.startTime = TimeAttr(node, "start_time", &s.startText);
    if (s.startTime <= 0) return SeasonFailure("LoadBattlePassData szStartTime Is Err, ID(%d)", id);
    s.endTime = TimeAttr(node, "end_time", &s.endText);
    if (s.endTime <= 0) return SeasonFailure("LoadBattlePassData szEndTime Is Err, ID(%d)", id);
    // Both ends belong to the season. The start and end times are checked before this line, so a
    // bad time in a node reached by the walk fails the load even if its season is over. The checks
    // below apply to the running season alone.
    if (now < s.startTime || now > s.endTime) return 0;
    s.taskEndTime = TimeAttr(node, "task_endtime", &s.taskEndText);
    if (s.taskEndTime <= 0) return SeasonFailure("LoadBattlePassData szTaskEndTime Is Err, ID(%d)", id);
    // The tasks may end together with the season or earlier, but not later.
    if (s.taskEndTime > s.endTime) return SeasonFailure("LoadBattlePassData szTaskEndTime > szEndTime, ID(%d)", id);
    s.openPayItem = Attr(node, "openpay_itemid");
    // The test returns an empty string for success, so its first character tells the result. A
    // count of 1 leaves just the item id to be checked, as 1 needs no stackable flag.
    if (const char* err = BattlePassItemTest(s.openPayItem, 1); *err)
        return SeasonFailure("LoadBattlePassData nOpenPayItemID Err(%s), ID(%d)", err, id);
    s.upLevelItem = Attr(node, "uplevel_itemid");
    if (const char* err = BattlePassItemTest(s.upLevelItem, 1); *err)
        return SeasonFailure("LoadBattlePassData nUpLevelItemID Err(%s), ID(%d)", err, id);
    s.prizeGroup = Attr(node, "prize_groupid");
    if (s.prizeGroup < 1) return SeasonFailure("LoadBattlePassData nPrizeGroupID <= 0, ID(%d)", id);
    if (!ReadTaskPeriod(node, id, kDaily, s) || !ReadTaskPeriod(node, id, kWeekly, s)) return -1;
    // The settings are stored after the last check, so a failed season leaves the tables with the
    // id -1 set by LoadBattlePassData.
    Tables().settings = std::move(s);
    return 1;
}

// The prize places of a record by their attribute and message names.
struct PrizePlace {
    const char* itemAttr;
    const char* countAttr;
    const char* name;
    // This flag and the index pick the array and the element of BattlePassPrize that the place
    // fills.
    bool paid;
    int index;
};
// The places are checked in this order and the first bad one ends the check, so one failure line
// is written per load.
constexpr PrizePlace kPrizePlaces[] = {
    {"freeprize_itemid1", "freeprize_itemcount1", "nFreePrizeItem1", false, 0},
    {"freeprize_itemid2", "freeprize_itemcount2", "nFreePrizeItem2", false, 1},
    {"payprize_itemid1", "payprize_itemcount1", "nPayPrizeItem1", true, 0},
    {"payprize_itemid2", "payprize_itemcount2", "nPayPrizeItem2", true, 1},
};

// The rule types of tasks and what each needs of its parameters.
enum class RuleCheck { Target, TargetAndKind, TargetAndItem };
// Both ends of the range are included.
struct RuleRange {
    int32_t first, last;
    RuleCheck check;
};
// Type 3864 lies in no range, so a task with it is rejected.
constexpr RuleRange kTaskRules[] = {
    {3863, 3863, RuleCheck::Target},
    {3865, 3886, RuleCheck::Target},
    {3887, 3887, RuleCheck::TargetAndKind},
    {3888, 3888, RuleCheck::TargetAndItem},
};

// Finds the range that holds the task's rule type and tests the parameters that range needs. The
// third parameter is stored but not tested.
bool CheckTaskRule(const BattlePassTask& t) {
    const RuleRange* rule = nullptr;
    // The ranges do not overlap, so at most one matches and the order of the table has no effect.
    for (const RuleRange& r : kTaskRules)
        if (t.ruleType >= r.first && t.ruleType <= r.last) rule = &r;
    if (!rule) return Fail("LoadBattlePassTaskData Rule(%d) Err, ID(%d)", t.ruleType, t.id);
    const int32_t p1 = t.param[0], p2 = t.param[1];
    switch (rule->check) {
        case RuleCheck::Target:
            if (p1 <= 0) return Fail("LoadBattlePassTaskData nParams1 Err, ID(%d)", t.id);
            return true;
        case RuleCheck::TargetAndKind:
            if (p1 <= 0 || p2 <= 0) return Fail("LoadBattlePassTaskData nParams1 Or nParams2 Err, ID(%d)", t.id);
            // The second parameter is a kind from 1 to 6 here, while for type 3888 it is an item
            // id.
            if (p2 > 6) return Fail("LoadBattlePassTaskData nParams2 Kind Err, ID(%d)", t.id);
            return true;
        case RuleCheck::TargetAndItem:
            if (p1 < 1 || p2 < 1) return Fail("LoadBattlePassTaskData nParams1 Or nParams2 Err, ID(%d)", t.id);
            // The item tables have to be loaded before the tasks, or this lookup finds nothing and
            // the load fails.
            if (!datas::GetItemData(p2)) return Fail("LoadBattlePassTaskData nParams2 ItemID Err, ID(%d)", t.id);
            return true;
    }
    // Each case above returns, so this is reached only by a RuleCheck value that has no case, and
    // it counts as a failure.
    return false;
}

// The task counts of one period after the walk.
bool CheckTaskCounts(const char* name, int32_t fixedGroup, size_t fixed, int32_t randomGroup, size_t random,
                     int32_t randomCount) {
    if (fixedGroup != 0 && (fixed < 1 || fixed > size_t(kMaxFixedTasks)))
        return Fail("LoadBattlePassTaskData %s Fix Task Count Err, Max(%d), GroupID(%d)", name, kMaxFixedTasks, fixedGroup);
    if (randomGroup > 0) {
        if (random < 1 || random > size_t(kMaxRandomTasks))
            return Fail("LoadBattlePassTaskData %s Random Task Count Err, Data(%d), Max(%d), GroupID(%d)", name,
                        int(random), kMaxRandomTasks, randomGroup);
        // The group must hold at least as many tasks as are to be drawn: 8 tasks with a setting of
        // 10 fail. The cast makes the comparison signed, since a negative setting compared with a
        // size_t would turn into a huge number.
        if (int64_t(random) < randomCount)
            return Fail("LoadBattlePassTaskData %s Random Task Count Err, Data(%d), Setting(%d), GroupID(%d)", name,
                        int(random), randomCount, randomGroup);
    }
    return true;
}

const BattlePassTask* TaskIn(int kind, int32_t id) {
    // A kind outside 1 to 4 yields the empty map, so the search then ends in null like an unknown
    // id.
    const auto& table = BattlePassTasks(kind);
    const auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

// Returns the reason an item cannot be used, or an empty string, never null. A count of 1 is
// accepted for any known item, while a count of 5 needs the stackable flag. The id is tested
// before the count, so a bad id is the reason given when both are wrong.
const char* BattlePassItemTest(int32_t item, int32_t count) {
    if (item <= 0) return "Item ID Err";
    const ItemDefine* define = datas::GetItemData(item);
    if (!define) return "No Item Data";
    if (count <= 0) return "Item Count Err";
    if (count != 1 && !(define->flag & kItemFlagStackable)) return "Item Stack Count Err";
    return "";
}

bool LoadBattlePassSetting() {
    // The mark is cleared first, so a missing or unreadable file or an absent key means no forced
    // end. Each path returns true, as the setting is optional.
    Tables().forcedEnd = false;
    const int handle = PakOpen(kBattlePassSettingFile, 0);
    if (handle == -1) return true;
    std::string text;
    const bool read = PakReadWhole(handle, text);
    PakClose(handle);
    if (!read) return true;
    // [SETTING] ForcedEnd = value (names without regard to letter case).
    std::string_view rest = text, section;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        // On a last line without a newline, find gives npos and substr takes all that is left.
        std::string_view line = rest.substr(0, end);
        // Advancing past the newline shortens the rest on each turn, which ends the loop. The
        // views point into text, so text must stay unchanged while they are in use.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // The size test keeps a lone bracket from counting as both the opening and the closing
        // one.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find('=');
        // Lines without an equals sign and lines outside the SETTING section are ignored,
        // including those before the first section header.
        if (eq == std::string_view::npos || strcasecmp(std::string(section).c_str(), "SETTING") != 0) continue;
        std::string key(line.substr(0, eq));
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        if (strcasecmp(key.c_str(), "ForcedEnd") != 0) continue;
        // A view is not null-terminated, so atoi gets a string copy. It skips leading blanks, so
        // "ForcedEnd = 1" sets the mark, while a word such as "true" reads as 0 and leaves it off.
        Tables().forcedEnd = std::atoi(std::string(line.substr(eq + 1)).c_str()) == 1;
        // The first ForcedEnd line of the section decides; later ones are not read.
        break;
    }
    return true;
}

// Clears the old tables before opening the file, so a failed load does not leave the previous
// season in place.
bool LoadBattlePassData() {
    LoadBattlePassSetting();
    BattlePassTables& t = Tables();
    t.prizes.clear();
    for (auto& table : t.tasks) table.clear();
    t.settings = BattlePassSettings{};
    t.settings.seasonId = -1;
    if (XmlOpen(kBattlePassFile) != 0) {
        FeatureConsoleLine("LoadBattlePassData Err, No File");
        SetLoadFailureNote(kBattlePassFile);
        return false;
    }
    const int64_t now = ClockWallSeconds();
    int result = 0;
    // The walk stops at the first node that is accepted or fails. If two seasons overlap, the
    // earlier one in the file wins and the later one is not checked.
    for (XmlNode* node = XmlFindNode("battlepass"); XmlIsNode(node) && result == 0; node = XmlNextNode(node))
        result = ReadSeason(node, now);
    // The Xml calls name no document, so the season file is closed before the prize and task
    // loaders open theirs.
    XmlClose();
    if (result < 0) return false;
    // Without a running season there are no group ids to look for, so the prize and task files are
    // not opened.
    if (t.settings.seasonId == -1) return true;
    return LoadBattlePassPrizeData() && LoadBattlePassTaskData();
}

// Needs the prize group already in the settings. It rebuilds the prize table and the highest level
// from the nodes of that group.
bool LoadBattlePassPrizeData() {
    BattlePassTables& t = Tables();
    t.prizes.clear();
    t.settings.maxLevel = 0;
    if (XmlOpen(kBattlePassPrizeFile) != 0) return Fail("LoadBattlePassPrizeData Load File Err");
    const int32_t group = t.settings.prizeGroup;
    bool ok = true;
    for (XmlNode* node = XmlFindNode("battlepassprize"); ok && XmlIsNode(node); node = XmlNextNode(node)) {
        if (Attr(node, "groupid") != group) continue;
        BattlePassPrize prize;
        prize.level = Attr(node, "level");
        if (prize.level < 1 || prize.level > kMaxPrizeLevel) {
            ok = Fail("LoadBattlePassPrizeData Level Err, GroupID(%d)", group);
            break;
        }
        // The highest level so far serves as a counter from 0, so the group's nodes must stand in
        // the file as levels 1, 2, 3 and so on. After level 3, another 3 or a 5 fails.
        if (prize.level != t.settings.maxLevel + 1) {
            ok = Fail("LoadBattlePassPrizeData Next Level(%d+1) Err, GroupID(%d)", t.settings.maxLevel, group);
            break;
        }
        t.settings.maxLevel = prize.level;
        prize.exp = Attr(node, "exp");
        if (prize.exp <= 0) {
            ok = Fail("LoadBattlePassPrizeData Exp Err, Level(%d), GroupID(%d)", prize.level, group);
            break;
        }
        prize.bigPrize = Attr(node, "bigprize") == 1 ? 1 : 0;
        for (const PrizePlace& place : kPrizePlaces) {
            const int32_t item = Attr(node, place.itemAttr), count = Attr(node, place.countAttr);
            (place.paid ? prize.payItem : prize.freeItem)[place.index] = item;
            (place.paid ? prize.payCount : prize.freeCount)[place.index] = count;
            // An item of 0 or less, including -1 for a missing attribute, marks an unused place.
            // It is stored as it is and its count is not checked.
            if (item <= 0) continue;
            if (const char* err = BattlePassItemTest(item, count); *err) {
                ok = Fail("LoadBattlePassPrizeData %s Err(%s), Level(%d), GroupID(%d)", place.name, err, prize.level, group);
                // This leaves the loop over the places alone. The cleared ok then keeps the prize
                // out of the table and ends the walk over the nodes.
                break;
            }
        }
        if (ok) t.prizes[prize.level] = prize;
    }
    // Failures inside the walk set ok and break instead of returning, so the file is closed on
    // those paths too.
    XmlClose();
    if (!ok) return false;
    if (t.prizes.empty()) return Fail("LoadBattlePassPrizeData Err, No Prize Data, GroupID(%d)", group);
    // The level check makes the count equal to the last level, so each level from 1 to the maximum
    // has a prize.
    if (int64_t(t.prizes.size()) != t.settings.maxLevel)
        return Fail("LoadBattlePassPrizeData err, GroupID(%d), Max Level(%d) Not Equal Level Count(%d)", group,
                    t.settings.maxLevel, int(t.prizes.size()));
    return true;
}

// Needs the four task groups already in the settings. It sorts matching tasks into the four tables
// and checks the counts after the walk, when the totals are known.
bool LoadBattlePassTaskData() {
    BattlePassTables& t = Tables();
    for (auto& table : t.tasks) table.clear();
    if (XmlOpen(kBattlePassTaskFile) != 0) return Fail("LoadBattlePassTaskData Load File Err");
    const std::array<int32_t, 4> groups = TaskGroups(t.settings);
    bool ok = true;
    for (XmlNode* node = XmlFindNode("battlepasstask"); ok && XmlIsNode(node); node = XmlNextNode(node)) {
        const int32_t group = Attr(node, "groupid");
        // The test for a positive group comes first because an unused group can be -1 in the
        // settings, and a node without a group id also reads as -1. The two would otherwise match.
        if (group <= 0 || std::find(groups.begin(), groups.end(), group) == groups.end()) continue;
        BattlePassTask task;
        task.id = Attr(node, "id");
        if (task.id < 1) {
            ok = Fail("LoadBattlePassTaskData id Err, GroupID(%d)", group);
            break;
        }
        task.exp = Attr(node, "exp");
        if (task.exp < 1) {
            ok = Fail("LoadBattlePassTaskData Exp Err, ID(%d)", task.id);
            break;
        }
        task.ruleType = Attr(node, "ruletype");
        task.param[0] = Attr(node, "param1");
        task.param[1] = Attr(node, "param2");
        task.param[2] = Attr(node, "param3");
        if (!(ok = CheckTaskRule(task))) break;
        // The loop does not stop at the first match, so a group used for two periods puts its
        // tasks in both tables. A repeated id replaces the earlier task and counts once in the
        // totals below.
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i] == group) t.tasks[i][task.id] = task;
    }
    XmlClose();
    if (!ok) return false;
    const BattlePassSettings& s = t.settings;
    return CheckTaskCounts("Day", s.dayFixGroup, t.tasks[0].size(), s.dayRandomGroup, t.tasks[1].size(), s.dayRandomCount) &&
           CheckTaskCounts("Week", s.weekFixGroup, t.tasks[2].size(), s.weekRandomGroup, t.tasks[3].size(),
                           s.weekRandomCount);
}

const BattlePassSettings& GetBattlePassSettings() { return Tables().settings; }
bool GetBattlePassForcedEnd() { return Tables().forcedEnd; }
// The pointer belongs to the stored string and is valid until the settings are replaced by a load
// or release.
const char* GetBattlePassName() { return Tables().settings.name.c_str(); }
int32_t GetBattlePassOpenPayItem() { return Tables().settings.openPayItem; }
int32_t GetBattlePassUpLevelItem() { return Tables().settings.upLevelItem; }
int32_t GetBattlePassMaxLevel() { return Tables().settings.maxLevel; }
int32_t GetBattlePassDayResetHour() { return Tables().settings.dayResetHour; }
int32_t GetBattlePassDayResetMinute() { return Tables().settings.dayResetMinute; }
int32_t GetBattlePassWeekResetWeekday() { return Tables().settings.weekResetWeekday; }
int32_t GetBattlePassWeekResetHour() { return Tables().settings.weekResetHour; }
int32_t GetBattlePassWeekResetMinute() { return Tables().settings.weekResetMinute; }
const char* GetBattlePassTaskEndText() { return Tables().settings.taskEndText.c_str(); }

// Null for a level without a prize, such as 0 or one above the highest level.
const BattlePassPrize* GetBattlePassPrize(int32_t level) {
    const auto it = Tables().prizes.find(level);
    return it == Tables().prizes.end() ? nullptr : &it->second;
}

const std::map<int32_t, BattlePassPrize>& BattlePassPrizes() { return Tables().prizes; }

// Finds the next big prize above the level, or the last one when none lies ahead. With big prizes
// at 10, 20 and 30, level 10 gives 20 and level 35 gives 30. The map's ascending order makes the
// first match the nearest. Null means there is no big prize at all.
const BattlePassPrize* FindBattlePassBigPrize(int32_t level) {
    const BattlePassPrize* last = nullptr;
    for (const auto& [prizeLevel, prize] : Tables().prizes) {
        if (!prize.bigPrize) continue;
        if (prizeLevel > level) return &prize;
        last = &prize;
    }
    return last;
}

const std::map<int32_t, BattlePassTask>& BattlePassTasks(int kind) {
    // The empty map is static so that the returned reference stays valid for a kind outside 1 to
    // 4.
    static const std::map<int32_t, BattlePassTask> none;
    return kind >= 1 && kind <= 4 ? Tables().tasks[kind - 1] : none;
}

const BattlePassTask* GetBattlePassDayFixTask(int32_t id) { return TaskIn(1, id); }
const BattlePassTask* GetBattlePassDayRandomTask(int32_t id) { return TaskIn(2, id); }
const BattlePassTask* GetBattlePassWeekFixTask(int32_t id) { return TaskIn(3, id); }
const BattlePassTask* GetBattlePassWeekRandomTask(int32_t id) { return TaskIn(4, id); }

// Assigning fresh tables also resets the forced-end mark, which clearing the maps alone would
// leave set.
void ReleaseBattlePassData() { Tables() = BattlePassTables{}; }

namespace {
// Adapts the free load function to the loader interface and holds no state of its own.
class BattlePassDataLoader : public ProgressionDataLoader {
public:
    bool LoadBattlePass() override { return LoadBattlePassData(); }
};
}  // namespace

void RegisterBattlePassLoader() {
    // The loader is static because its address is handed over and must stay valid after this
    // function returns.
    static BattlePassDataLoader loader;
    SetProgressionDataLoader(&loader);
}
