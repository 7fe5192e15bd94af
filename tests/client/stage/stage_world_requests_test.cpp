// The world requests the stage proc keeps state for: the auto-fight check's timer, the object
// information by the game window's ticks; and what the world's links reach of the proc (the route
// search and its point, the current target).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/stage/stage_proc.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/links/world_links.h"
#include "client/world/map/stage.h"
#include "tests/client/stage/support/stage_harness.h"

namespace stage_world_requests_test {

using stage_test::RequestCapture;

// The id of each captured request.
std::vector<int> Ids(const RequestCapture& capture) {
    std::vector<int> ids;
    for (const std::vector<uint8_t>& f : capture.frames()) ids.push_back(f[2] | f[3] << 8);
    return ids;
}

TEST(StageWorldRequests, TheAutoFightCheckSendsOnceWhenItsTimerRunsOut) {
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    RequestCapture capture;
    const GameTimerId id = proc.AddAutoFightCheckTimer(3);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(proc.autoFightCheckTimer, id);
    proc.CGameTimer::Tick();
    proc.CGameTimer::Tick();
    EXPECT_TRUE(capture.frames().empty());
    proc.CGameTimer::Tick();
    ASSERT_EQ(Ids(capture), std::vector<int>{78});
    EXPECT_EQ(capture.frames()[0].size(), 4u) << "the id alone";
    EXPECT_FALSE(proc.IsTimerActive(id)) << "the callback answers 0: the timer ends";
    EXPECT_EQ(proc.autoFightCheckTimer, id) << "the id stays for the check's switch to remove";
    for (int k = 0; k < 10; ++k) proc.CGameTimer::Tick();
    EXPECT_EQ(capture.frames().size(), 1u);
}

TEST(StageWorldRequests, ObjectInformationCountsTheGameWindowsTicks) {
    struct Host : UiHost {
        uint32_t tick = 0;
        uint32_t LogicTickCount() const override { return tick; }
    } host;
    UiHost* previous = GetUiHost();
    SetUiHost(&host);
    stage_test::StageHarness h;
    RequestCapture capture;
    struct Step {
        uint32_t tick, id;
        size_t sent;  // requests sent so far
    };
    for (const Step& s : {Step{500, 9, 1}, Step{530, 9, 1}, Step{531, 9, 2}, Step{531, 10, 3}, Step{540, 9, 4}}) {
        host.tick = s.tick;
        h.stage().RequestObjectInfo(s.id);
        EXPECT_EQ(capture.frames().size(), s.sent) << s.id << " at " << s.tick;
    }
    for (const std::vector<uint8_t>& f : capture.frames()) EXPECT_EQ(f[2] | f[3] << 8, 79);
    SetUiHost(previous);
}

// The route search runs from the current map; the first hop's point is what the scripts read.
TEST(StageWorldRequests, TheRouteToAMapStartsAtTheCurrentMap) {
    stage_test::StageHarness h;
    CStageProc& proc = h.stage();
    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    proc.routeMap->Clear();
    proc.routeMap->AddLink(10, 20, 300, 400);
    proc.routeMap->AddLink(20, 30, 50, 60);
    proc.routeMap->AddLink(30, 10, 7, 8);
    EXPECT_FALSE(link->WalkToTarget(30)) << "no map entered";
    proc.stage = std::make_unique<CStage>();
    proc.stage->CreateEmpty(64, 64, 20);
    int x = -1, y = -1;
    ASSERT_TRUE(link->WalkToTarget(10));
    ASSERT_TRUE(link->RoutePoint(&x, &y));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 60);
    EXPECT_FALSE(link->WalkToTarget(99));
    ASSERT_TRUE(link->RoutePoint(&x, &y));
    EXPECT_EQ(x, 50) << "a failed search keeps the last point";
    proc.stage.reset();
}

TEST(StageWorldRequests, TheCharactersSetTheCurrentTarget) {
    stage_test::StageHarness h;
    StageLink* link = GetStageLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(h.stage().currentTarget, 0u);
    link->SetCurrentTarget(0x10005);
    EXPECT_EQ(h.stage().currentTarget, 0x10005u);
}

}  // namespace stage_world_requests_test
