// Shared by the map tests: running worldkit in a temporary folder and turning what the readers
// give into the manifest's JSON form, so one comparison covers every field.
#pragma once
#include <json/json.h>

#include <string>
#include <vector>

#include "client/world/map/map_data.h"
#include "tests/support/test_support.h"

namespace map_test {

// python3 tools/worldkit/worldkit.py ARGS...; the exit status (stderr goes to the test log).
int Worldkit(const std::vector<std::string>& args, std::string* out = nullptr);
std::string DescPath(const std::string& name);
Json::Value ReadJson(const std::string& path);

Json::Value TriggerJson(const MsgEventTrigger& t);
Json::Value EventsJson(const CMsgEvent& events);
Json::Value MessagesJson(const CMsgEvent& texts);
Json::Value EntryJson(const MapEntry& e);
// Everything the readers give for a map file, keyed like the manifest.
Json::Value ReaderJson(const char* fileName, const Json::Value& manifest);

// Differences between two JSON values, as "path: got X, want Y" lines (empty when equal).
std::vector<std::string> JsonDiff(const Json::Value& got, const Json::Value& want, const std::string& path = "");

}  // namespace map_test
