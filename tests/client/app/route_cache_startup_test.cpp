// The start-up collects the jump points of the demo's stages (the town, stage 1, and the field,
// stage 2, joined both ways; the house map has none) into "save\misc\RouteMap.txt", dated today,
// as worldkit's manifests of those maps list them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <json/json.h>

#include "client/world/route/route_cache.h"
#include "tests/client/app/app_test_support.h"

namespace route_startup_test {

using app_test::DemoCopy;
using app_test::InProcessClient;

// "STAGE DESTINATION COLUMN ROW\n" for each jump point of a demo map's manifest.
std::string ManifestLines(int stageId, const std::string& map) {
    const std::string path = std::string(VEYRUN_BINARY_DIR) + "/demo/manifest/" + map + ".mpc.json";
    Json::Value manifest;
    std::string errors;
    Json::CharReaderBuilder builder;
    std::istringstream in(testing_support::ReadFile(path));
    if (!Json::parseFromStream(builder, in, &manifest, &errors)) return "unreadable " + path;
    std::string lines;
    for (const Json::Value& j : manifest["jump_points"])
        lines += std::to_string(stageId) + " " + std::to_string(j[0].asInt()) + " " + std::to_string(j[1].asInt()) + " " +
                 std::to_string(j[2].asInt()) + "\n";
    return lines;
}

TEST(RouteCacheStartup, TheDemoStartWritesTodaysJumpPointsOfBothStages) {
    ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
    DemoCopy game;
    const std::string before = GetTodayText();
    {
        InProcessClient client(game.path());
        ASSERT_TRUE(client.Start()) << GetDxErrorText();
    }
    const std::string after = GetTodayText();
    const std::string points = ManifestLines(1, "town") + ManifestLines(2, "field") + ManifestLines(500, "default");
    ASSERT_EQ(points, "1 2 40 14\n2 1 1 20\n") << "the demo maps changed: check the expectation";
    const std::string file = testing_support::ReadFile(game / "save/misc/RouteMap.txt");
    EXPECT_TRUE(file == before + "\n" + points || file == after + "\n" + points) << file;
    GetRouteCacheEntries().clear();
}

}  // namespace route_startup_test
