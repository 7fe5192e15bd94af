// The route cache: every jump point of every stage, collected from the map files at start-up at
// most once a day and kept in "save\misc\RouteMap.txt" (a date line, then "from to x y" lines).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/world/map/map_data.h"

// One jump point: on stage `mapId` the map entry at (column, row), in units of 32 map pixels with
// rows counted upward from the bottom, sends the player to stage `destination`. The map reader
// appends them in this form.
using RouteCacheEntry = MapJumpPoint;

constexpr const char* kRouteCacheFile = "save\\misc\\RouteMap.txt";

// The process-wide list, created on first use, filled by InitRouteCache.
std::vector<RouteCacheEntry>& GetRouteCacheEntries();

// Makes "save" and "save\misc", then reads today's cache file or, when there is none, collects
// the jump points of every stage from 1 to the Stage table's highest id from the map files and
// writes the cache (only when both folders exist). True when both folders exist.
bool InitRouteCache();
// False when the file cannot be opened or its first line is not today's date (nothing added);
// true for an empty file (nothing added) and for today's file, whose lines of four integers are
// appended (other lines skipped). "\n" and "\r\n" line ends are both read.
bool ReadRouteCache(std::vector<RouteCacheEntry>& list, const char* fileName);
// Writes today's date and the list to a temporary file beside fileName and renames it over
// fileName once every line is written; on any failure the old file stays and the temporary file
// is removed. The callers ignore the answer (true when the file was replaced).
bool WriteRouteCache(const std::vector<RouteCacheEntry>& list, const char* fileName);
// Appends the jump points of one stage's map file; a stage without a Stage record or with a map
// file that cannot be read adds nothing.
void LoadStageForRoutes(int stageId, std::vector<RouteCacheEntry>& list);
// The local date of the wall clock, "%Y-%m-%d".
std::string GetTodayText();

// One line "from to x y" as the C library's "%d %d %d %d" reads it: blanks before each number,
// an optional sign, anything after the fourth number ignored. A number outside 32 bits makes the
// line unreadable (false).
bool ParseRouteLine(std::string_view line, RouteCacheEntry& out);
// Calls visit for each line of text without its "\n" or "\r\n" (a last line without a line end
// counts; an empty text has no lines).
void ForEachRouteLine(std::string_view text, const std::function<void(std::string_view)>& visit);

// Tests stop a cache write part way: called after each line reaches the temporary file with the
// number of lines written so far; a false answer fails the write there. Null removes it.
void SetRouteCacheWriteHook(std::function<bool(int lines)> hook);
