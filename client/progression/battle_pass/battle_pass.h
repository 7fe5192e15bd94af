// The battle pass tables: the one season current at start-up from "setting\battlepass.xml", its
// prizes by level ("setting\battlepassprize.xml") and its four task tables
// ("setting\battlepasstask.xml"), read with the start-up data load; a bad table fails the load
// with a line on standard output naming the fault.
#pragma once
#include <cstdint>
#include <map>
#include <string>

inline constexpr const char* kBattlePassFile = "setting\\battlepass.xml";
inline constexpr const char* kBattlePassPrizeFile = "setting\\battlepassprize.xml";
inline constexpr const char* kBattlePassTaskFile = "setting\\battlepasstask.xml";
inline constexpr const char* kBattlePassSettingFile = ".\\setting\\BattlePass.ini";

// The current season (all 0 before a load; the season id -1 once a load started and no season
// was accepted). Attributes that are missing read as -1.
struct BattlePassSettings {
    int32_t seasonId = 0;
    std::string name;  // text 1030000000 + season id, at most 23 bytes of whole characters
    std::string startText, endText, taskEndText;
    int32_t openPayItem = 0, upLevelItem = 0;
    int32_t prizeGroup = 0;
    int32_t dayFixGroup = 0, dayRandomGroup = 0, dayRandomCount = 0;
    int32_t dayResetHour = 0, dayResetMinute = 0;
    int32_t weekFixGroup = 0, weekRandomGroup = 0, weekRandomCount = 0;
    int32_t weekResetWeekday = 0, weekResetHour = 0, weekResetMinute = 0;
    int32_t maxLevel = 0;
    int64_t startTime = 0, endTime = 0, taskEndTime = 0;
};

struct BattlePassPrize {
    uint8_t bigPrize = 0;
    int32_t level = 0;
    int32_t exp = 0;
    int32_t freeItem[2] = {}, freeCount[2] = {};
    int32_t payItem[2] = {}, payCount[2] = {};
};

struct BattlePassTask {
    int32_t id = 0;
    int32_t ruleType = 0;
    int32_t exp = 0;
    int32_t param[3] = {};
};

// "" when the item may be a prize in that count, else why not ("Item ID Err", "No Item Data",
// "Item Count Err", "Item Stack Count Err").
const char* BattlePassItemTest(int32_t item, int32_t count);

// Loads the setting, the season and, with a season, its prizes and tasks; false (after one line
// on standard output) when a table is bad; true without a current season.
bool LoadBattlePassData();
// ".\setting\BattlePass.ini" [SETTING] ForcedEnd (1 sets the flag; nothing depends on it).
bool LoadBattlePassSetting();
bool LoadBattlePassPrizeData();
bool LoadBattlePassTaskData();

const BattlePassSettings& GetBattlePassSettings();
bool GetBattlePassForcedEnd();
const char* GetBattlePassName();
int32_t GetBattlePassOpenPayItem();
int32_t GetBattlePassUpLevelItem();
int32_t GetBattlePassMaxLevel();
int32_t GetBattlePassDayResetHour();
int32_t GetBattlePassDayResetMinute();
int32_t GetBattlePassWeekResetWeekday();
int32_t GetBattlePassWeekResetHour();
int32_t GetBattlePassWeekResetMinute();
const char* GetBattlePassTaskEndText();
// The prize of a level, or null.
const BattlePassPrize* GetBattlePassPrize(int32_t level);
const std::map<int32_t, BattlePassPrize>& BattlePassPrizes();
// The first big prize above the level; else the last big prize; null without one.
const BattlePassPrize* FindBattlePassBigPrize(int32_t level);
// A task of one of the four tables (task kinds 1 to 4), or null.
const BattlePassTask* GetBattlePassDayFixTask(int32_t id);
const BattlePassTask* GetBattlePassDayRandomTask(int32_t id);
const BattlePassTask* GetBattlePassWeekFixTask(int32_t id);
const BattlePassTask* GetBattlePassWeekRandomTask(int32_t id);
// The table of a task kind 1..4 (daily fixed, daily random, weekly fixed, weekly random); an
// empty table for another kind.
const std::map<int32_t, BattlePassTask>& BattlePassTasks(int kind);
// Empties the tables and the season (as before a load).
void ReleaseBattlePassData();

// Registers LoadBattlePassData with the master data loader (for the program's life).
void RegisterBattlePassLoader();
