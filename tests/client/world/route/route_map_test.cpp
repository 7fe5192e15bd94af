// The graph of stages: the search's answers on fixed graphs (first hop, ties, no route, the stage
// limit), route files, and random graphs of up to 500 stages checked against networkx's shortest
// paths computed at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/world/route/route_map.h"
#include "engine/pak/pak.h"
#include "tests/support/test_support.h"

using testing_support::ScopedChdir;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace route_map_test {

struct Link {
    int from, to, x, y;
};

std::unique_ptr<CRouteMap> MakeGraph(const std::vector<Link>& links) {
    auto map = std::make_unique<CRouteMap>();
    for (const Link& l : links) map->AddLink(l.from, l.to, l.x, l.y);
    return map;
}

TEST(RouteMapSearch, AnswersAndRoutePointsOnAFixedGraph) {
    // 10 -> 20 -> 30 -> 40 and a shortcut 10 -> 35 -> 40; 50 only leads away; 60 is unreachable.
    auto map = MakeGraph({{10, 20, 1, 2}, {20, 30, 3, 4}, {30, 40, 5, 6}, {10, 35, 7, 8}, {35, 40, 9, 10},
                          {60, 10, 11, 12}, {40, 50, 13, 14}});
    struct Case {
        const char* name;
        int from, to, answer, x, y;  // x, y: the route point after the call
    };
    const Case cases[] = {
        {"one hop", 10, 20, 1, 1, 2},
        {"several hops: the point of the first hop", 20, 40, 1, 3, 4},
        {"the shorter of two routes", 10, 40, 1, 7, 8},
        {"four hops", 20, 50, 1, 3, 4},
        {"start equal to target keeps the previous point", 30, 30, 1, 3, 4},
        {"no route keeps the previous point", 40, 60, 0, 3, 4},
        {"an unknown start", 99, 10, 0, 3, 4},
        {"an unknown target", 10, 99, 0, 3, 4},
        {"a stage only linked to", 50, 50, 1, 3, 4},
        {"from the stage only reached by others", 60, 50, 1, 11, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map->FindRoute(c.from, c.to), c.answer) << c.name;
        EXPECT_EQ(map->GetRouteX(), c.x) << c.name;
        EXPECT_EQ(map->GetRouteY(), c.y) << c.name;
    }
    EXPECT_EQ(map->FindRoute(60, 40), 1);
    EXPECT_EQ(map->DistanceAt(map->IndexOf(40)), 3);
}

TEST(RouteMapSearch, AmongEqualRoutesTheStageQueuedFirstWins) {
    // Two routes of two hops from 1 to 4, through 2 and through 3. The stage queued first is the
    // one of the lower index (first appearance), whatever the ids or the order of the links.
    auto byId = MakeGraph({{1, 2, 12, 0}, {1, 3, 13, 0}, {2, 4, 0, 0}, {3, 4, 0, 0}});
    EXPECT_EQ(byId->FindRoute(1, 4), 1);
    EXPECT_EQ(byId->GetRouteX(), 12);
    auto reversed = MakeGraph({{1, 3, 13, 0}, {1, 2, 12, 0}, {2, 4, 0, 0}, {3, 4, 0, 0}});
    EXPECT_EQ(reversed->FindRoute(1, 4), 1);
    EXPECT_EQ(reversed->GetRouteX(), 13);
    // Three hops: 1 -> {5, 6}; 6 -> 7 -> 9 and 5 -> 8 -> 9, with 8 known before 7 but reached
    // from 5, which appeared after 6: the route goes through 6 (queued first), then 7.
    auto deeper = MakeGraph({{8, 9, 0, 0}, {1, 6, 16, 0}, {1, 5, 15, 0}, {6, 7, 0, 0}, {5, 8, 0, 0}, {7, 9, 0, 0}});
    EXPECT_EQ(deeper->FindRoute(1, 9), 1);
    EXPECT_EQ(deeper->GetRouteX(), 16);
}

TEST(RouteMapGraph, LaterLinksReplaceThePointAndThe501stStageIsIgnored) {
    auto map = MakeGraph({{1, 2, 5, 5}, {1, 2, 6, 7}});
    ASSERT_EQ(map->FindRoute(1, 2), 1);
    EXPECT_EQ(map->GetRouteX(), 6);
    EXPECT_EQ(map->GetRouteY(), 7);
    EXPECT_EQ(map->StageCount(), 2);

    CRouteMap& full = *map;
    full.Clear();
    for (int id = 1; id < kRouteMaxStages; ++id) full.AddLink(id, id + 1, id, 0);  // 500 stages
    EXPECT_EQ(full.StageCount(), kRouteMaxStages);
    EXPECT_EQ(full.AddStage(9999), -1);
    full.AddLink(500, 501, 77, 0);
    full.AddLink(501, 1, 78, 0);
    full.AddLink(500, 1, 79, 0);  // both known: kept
    EXPECT_EQ(full.StageCount(), kRouteMaxStages);
    EXPECT_EQ(full.IndexOf(501), -1);
    EXPECT_EQ(full.FindRoute(500, 501), 0);
    EXPECT_EQ(full.FindRoute(500, 2), 1);
    EXPECT_EQ(full.GetRouteX(), 79);
    EXPECT_EQ(full.FindRoute(1, 500), 1);
    EXPECT_EQ(full.DistanceAt(full.IndexOf(500)), 499);
}

TEST(RouteMapGraph, MoreThanThreeHundredStagesWaitingAtOnce) {
    // The start leads to 499 stages at once; only the last leads on to the target.
    std::vector<Link> links;
    for (int id = 2; id <= 499; ++id) links.push_back({1, id, id, 0});
    links.push_back({499, 500, 1, 1});
    auto map = MakeGraph(links);
    ASSERT_EQ(map->StageCount(), 500);
    EXPECT_EQ(map->FindRoute(1, 500), 1);
    EXPECT_EQ(map->GetRouteX(), 499);
    EXPECT_EQ(map->DistanceAt(map->IndexOf(500)), 2);
    // Every stage linked to every other: 499 wait after the first step.
    map->Clear();
    for (int a = 1; a <= 500; ++a)
        for (int b = 1; b <= 500; ++b)
            if (a != b) map->AddLink(a, b, b, a);
    EXPECT_EQ(map->FindRoute(250, 7), 1);
    EXPECT_EQ(map->GetRouteX(), 7);
    EXPECT_EQ(map->FindRoute(7, 12345), 0);
}

TEST(RouteMapGraph, RouteFilesReplaceTheGraph) {
    TempDir dir;
    ScopedChdir cd(dir.path());
    PakInit();
    auto map = MakeGraph({{1, 2, 5, 5}});
    WriteFile(dir / "routes.txt", "3 4 1 1\r\nnot a link\r\n4 5 2 2\r\n3 4 9 9\r\n4 5 1\r\n");
    ASSERT_TRUE(map->Load("ROUTES.TXT")) << "data paths in any letter case";
    EXPECT_EQ(map->FindRoute(1, 2), 0) << "the old links are gone";
    EXPECT_EQ(map->FindRoute(3, 5), 1);
    EXPECT_EQ(map->GetRouteX(), 9) << "the later line wins";
    EXPECT_EQ(map->StageCount(), 3);
    EXPECT_FALSE(map->Load("missing.txt"));
    EXPECT_EQ(map->StageCount(), 3) << "a file that cannot be opened changes nothing";
    WriteFile(dir / "empty.txt", "");
    EXPECT_TRUE(map->Load("empty.txt"));
    EXPECT_EQ(map->StageCount(), 0);
    PakShutdown();
}

// ---- random graphs against networkx ---------------------------------------------------------------

TEST(RouteMapReference, RandomGraphsFindShortestRoutesAsNetworkxDoes) {
    if (!testing_support::HavePythonModule("networkx")) GTEST_SKIP() << "python3-networkx is not installed";
    std::mt19937 random(20261215);
    auto map = std::make_unique<CRouteMap>();
    int checked = 0, reachable = 0;
    for (int round = 0; round < 12; ++round) {
        const int stages = round == 0 ? 500 : std::uniform_int_distribution<int>(2, 500)(random);
        const int linkCount = std::uniform_int_distribution<int>(stages / 2, stages * 4)(random);
        // Ids unrelated to the order of first appearance.
        std::vector<int> ids;
        std::set<int> used;
        while (static_cast<int>(ids.size()) < stages) {
            const int id = std::uniform_int_distribution<int>(1, 100000)(random);
            if (used.insert(id).second) ids.push_back(id);
        }
        auto pick = [&] { return ids[static_cast<size_t>(std::uniform_int_distribution<int>(0, stages - 1)(random))]; };
        std::ostringstream input;
        map->Clear();
        for (int i = 0; i < linkCount; ++i) {
            const int a = pick(), b = pick();
            // The route point names the link: x the stage it leads to, y the stage it starts on.
            map->AddLink(a, b, b, a);
            input << "link " << a << " " << b << "\n";
        }
        std::vector<std::pair<int, int>> asks;
        for (int i = 0; i < 60; ++i) asks.push_back({pick(), pick()});
        asks.push_back({asks[0].first, asks[0].first});
        asks.push_back({pick(), 100001});
        for (const auto& [a, b] : asks) input << "ask " << a << " " << b << "\n";
        std::string out;
        ASSERT_EQ(testing_support::RunTool({"python3", testing_support::SourceDir() + "/tests/client/world/route/route_reference.py"},
                                           &out, input.str()),
                  0);
        std::istringstream lines(out);
        for (const auto& [a, b] : asks) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            std::istringstream fields(line);
            int hops = 0;
            fields >> hops;
            std::set<int> firstHops;
            for (int h; fields >> h;) firstHops.insert(h);
            const int answer = map->FindRoute(a, b);
            SCOPED_TRACE("round " + std::to_string(round) + ": " + std::to_string(a) + " -> " + std::to_string(b));
            ++checked;
            if (hops < 0) {
                EXPECT_EQ(answer, 0);
                continue;
            }
            ASSERT_EQ(answer, 1);
            EXPECT_EQ(map->DistanceAt(map->IndexOf(b)), hops);
            if (hops > 0) {
                ++reachable;
                EXPECT_EQ(map->GetRouteY(), a);
                EXPECT_TRUE(firstHops.count(map->GetRouteX())) << "first hop " << map->GetRouteX();
            }
        }
    }
    EXPECT_EQ(checked, 12 * 62);
    EXPECT_GT(reachable, 50);
}

}  // namespace route_map_test
