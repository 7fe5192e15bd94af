// The in-game frame: the update's steps as one ordered list, the question whether the mouse goes
// to the map, the NPC talk window's clicks, the countdowns of the farm plots, the quiz and the
// final tower, the cursor picture of the cursor mode, and the periodic saves and requests.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/app/procs/pad_control.h"
#include "client/app/settings/login_state.h"
#include "client/data/strings/string_tables.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/world_tables.h"
#include "client/stage/net/request_index.h"
#include "client/stage/stage_cursor.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/soft_cursor.h"
#include "client/ui/wnd/ui_input.h"
#include "client/ui/wnd/wnd_multi_static.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/core/clock.h"
#include "engine/util/format_checked.h"  // before client_utils.h, whose print template uses it
#include "engine/util/client_utils.h"
#include "gfx/render/render_state.h"
#include "platform/net/net.h"

extern "C" {
#include <lua.h>
}

namespace {

constexpr int kWalkTargetObject = 6;
constexpr int kMarkerFadeTicks = 32;
constexpr int kSecondPasswordHintWnd = 24150;
constexpr int kTalkTextControl = 245;
constexpr int kHitParadeClosedCommand = 28;
constexpr int kMallDataCommand = 21;
constexpr int64_t kMallRefreshSeconds = 180;
constexpr int64_t kRobotSaveSeconds = 10;
constexpr int64_t kTimedMallRequestSeconds = 14;
constexpr int kTalkAction = 1;
// The cancel button of a pending cursor action (the right button by default).
constexpr int kCancelMouseButton = 1;
constexpr uint32_t kFurnitureClass = 0x80000004u;
constexpr const char* kInputBlockingWnds[] = {"WND_NPCSALE", "WND_SKILLS_CHANGE", "WND_EXCHANGE", "WND_ROULETTE"};

int FrameAreaWidth() { return g_render.screenWidth; }
int FrameAreaHeight() { return g_render.screenHeight; }

CWndBase* WndOfGlobal(CWndManager* manager, const char* name) {
    if (!manager) return nullptr;
    CLua& lua = GetLua();
    if (!lua.IsGlobalOfType(name, LUA_TNUMBER)) return nullptr;
    const WndHandle handle = lua.GetGlobalNumber(name);
    return handle ? manager->GetWnd(handle) : nullptr;
}

bool IsWndOpen(CWndManager* manager, const char* name) {
    CWndBase* wnd = WndOfGlobal(manager, name);
    return wnd && wnd->visible && !wnd->HasHiddenAncestor();
}

// The steps of CStageProc::UpdateInGame in their order.
using P = CStageProc;
const P::InGameStep kInGameSteps[] = {
    {1, "clear click", [](P& p) { p.clickConsumed = false; }},
    {2, "walk marker",
     [](P& p) {
         CSprite* own = p.OwnCharacter();
         auto* ch = dynamic_cast<CCharObject*>(own);
         if (own && (!ch || ch->Waypoints().empty()) && p.walkTargetMarker) p.SetWalkTargetMarker(false, 0, 0);
     }},
    // The game server's timing report, a protection check this client does not take part in:
    // the step does nothing.
    {3, "timing report", [](P&) {}},
    {4, "network", [](P&) { NetPollAll(); }},
    {5, "timers", [](P& p) { p.CGameTimer::Tick(); }},
    {6, "auto sort",
     [](P& p) {
         // A requested sort that never started, or a running sort whose minute's wait is over,
         // ends: the flags and the start clear and the sort button is refreshed.
         if ((p.autoSortRequested || p.autoSortRunning) && P::IsAutoSortReady()) P::ResetAutoSort();
     }},
    // With the pad's window control, its commands and the stick's walk (both answer nothing
    // without a pad device).
    {7, "pad",
     [](P& p) {
         if (CPadControl* pad = GetPadControl()) pad->Update(p.cursorMode);
         p.OnPadCommand();
         p.UpdatePadMovement();
     }},
    {8, "deferred refresh", [](P& p) { p.RunDeferredRefresh(); }},
    {9, "windows", [](P& p) { p.hoveredWnd = p.wndManager_ ? p.wndManager_->ProcessInput() : 0; }},
    {10, "room", [](P& p) { p.rememberedRoom = p.spriteManager_ ? p.spriteManager_->spaceValue : 0; }},
    {11, "talk clicks", [](P& p) { p.UpdateTalkClicks(); }},
    {12, "objects",
     [](P& p) {
         if (p.spriteManager_) p.spriteManager_->UpdateAll();
     }},
    {13, "cancel",
     [](P& p) {
         Input().GetMousePos(&p.mouseX, &p.mouseY);
         if (p.cursorMode != 0 && Input().MouseIsPressed(kCancelMouseButton)) {
             const bool placing = p.cursorMode == kCursorModeFurniture;
             p.cursorMode = 0;
             if (placing) p.RemarkFurnitureBlocks();
         }
     }},
    {14, "stage click",
     [](P& p) {
         p.hoverCursor = 1;
         if (!p.IsStageInputFree(p.hoveredWnd)) return;
         const int result = p.OnStageClick(p.mouseX, p.mouseY);
         if (p.cursorMode == 0) p.hoverCursor = result;
     }},
    {15, "camera", [](P& p) { p.UpdateCamera(); }},
    {16, "attached windows",
     [](P& p) {
         p.UpdateAttachedWnds();
         P::StepHeadPlates();
     }},
    // The sprite manager's pick results are replaced by every pick; nothing is kept to clear.
    {17, "hit counter", [](P&) {}},
    {18, "screen effect", [](P& p) { p.Map().StepScreenEffect(); }},
    {19, "light and countdowns",
     [](P& p) {
         p.Map().StepLightFade();
         p.CountDownTimedEntries();
         p.CountDownQuiz();
         p.CountDownFinalTower();
     }},
    {20, "feature ticks",
     [](P& p) {
         p.progression().TickRoulette();
         p.progression().TickActivityBoard();
         p.progression().TickTimeLimitOffers();
     }},
    {21, "cursor reset",
     [](P&) {
         SetCursorMirror(false);
         SetCursorScale(0x10000, 0x10000);
     }},
    {22, "cursor", [](P& p) { p.ChooseCursor(p.hoverCursor); }},
    {23, "command keys", [](P& p) { p.UpdateCommandKeys(p.IsStageInputFree(p.hoveredWnd)); }},
    {24, "mall refresh",
     [](P& p) {
         if (!IsWndOpen(p.wndManager_, "WND_MALL")) return;
         const int64_t now = ClockWallSeconds();
         if (now - p.mallRefreshTime <= kMallRefreshSeconds) return;
         p.mallRefreshTime = now;
         p.RequestMallRefresh();
     }},
    {25, "banners and notices",
     [](P&) {
         P::StepServerBanner();
         P::StepHeadPictureMessage();
         P::StepNoticeAnimations();
         P::StepNotices();
     }},
    {26, "second password hint",
     [](P& p) {
         bool& created = GetLoginState().secondPasswordHintCreated;
         if (created || p.Character().Own().secondPasswordSet) return;
         if (P::CreateWndWithHandler(kSecondPasswordHintWnd)) created = true;
     }},
    {27, "house editor", [](P& p) { p.social().StepHouseEditor(); }},
    {28, "robot save",
     [](P& p) {
         const int64_t now = ClockWallSeconds();
         if (now - p.robotSaveTime <= kRobotSaveSeconds) return;
         p.robotSaveTime = now;
         if (p.progression().RobotIsDirty()) p.progression().RobotSave();
     }},
    {29, "hit parade",
     [](P& p) {
         const bool open = IsWndOpen(p.wndManager_, "WND_HITPARADEWIN");
         if (p.hitParadeWasOpen && !open) SendNetCommand(kHitParadeClosedCommand, 0);
         p.hitParadeWasOpen = open;
     }},
    {30, "modules", [](P& p) { p.progression().UpdateModules(); }},
    {31, "world bosses", [](P& p) { p.progression().UpdateWorldBossCountdowns(); }},
    {32, "timed mall entries",
     [](P& p) {
         const int64_t now = ClockWallSeconds();
         if (now - p.timedMallRequestTime <= kTimedMallRequestSeconds) return;
         if (!p.social().TimedMallEntriesDue(now)) return;
         p.timedMallRequestTime = now;
         SendNetCommand(kMallDataCommand, 0);
     }},
    {33, "quest resets", [](P& p) { p.progression().StepQuestResetPeriods(); }},
    {34, "quest marks", [](P& p) { p.ChatLines().ServeQuestMarkNames(); }},
    // The Steam callbacks: this platform has no Steam layer to run.
    {35, "steam callbacks", [](P&) {}},
};

}  // namespace

std::span<const CStageProc::InGameStep> CStageProc::InGameSteps() { return kInGameSteps; }

void CStageProc::UpdateInGame() {
    for (const InGameStep& step : kInGameSteps) {
        if (inGameStepHook) inGameStepHook(step.number, step.name);
        step.run(*this);
        // A message of the network step may leave the world (map change, lost connection).
        if (updateState != &CStageProc::UpdateInGame) return;
    }
}

void CStageProc::TestUpdate() {
    TestStageTick();
    UpdateCamera();
    Map().StepScreenEffect();
    Map().StepLightFade();
}

void CStageProc::SetWalkTargetMarker(bool show, int x, int y) {
    if (!spriteManager_) return;
    if (CSprite* old = spriteManager_->GetObject(walkTargetMarker)) old->FadeOutAndRemove(old->opacity, 0, kMarkerFadeTicks);
    walkTargetMarker = 0;
    if (!show) return;
    const int64_t fx = std::clamp<int64_t>(int64_t{x} * 65536, INT32_MIN, INT32_MAX);
    const int64_t fy = std::clamp<int64_t>(int64_t{y} * 65536, INT32_MIN, INT32_MAX);
    if (CSprite* marker = spriteManager_->CreateObject(kWalkTargetObject, 0, int32_t(fx), int32_t(fy), 0, 0))
        walkTargetMarker = marker->handle;
}

bool CStageProc::IsStageInputFree(WndHandle hovered) {
    for (const char* name : kInputBlockingWnds)
        if (IsWndOpen(wndManager_, name)) return false;
    if (wndManager_ && wndManager_->helpMode) return false;
    int x = 0, y = 0;
    Input().GetMousePos(&x, &y);
    if (x < 0 || y < 0 || x >= FrameAreaWidth() || y >= FrameAreaHeight()) return false;
    if (hovered == 0) return true;
    CWndBase* wnd = wndManager_ ? wndManager_->GetWnd(hovered) : nullptr;
    // A window that lets clicks through (style bit 0x40).
    return !wnd || (wnd->style & 0x40u) != 0;
}

void CStageProc::RunDeferredRefresh() {
    if (deferredRefresh.requests == 0) return;
    if ((deferredRefresh.requests & 1u) && deferredRefresh.callbacks[0]) deferredRefresh.callbacks[0]();
    deferredRefresh.requests = 0;
}

void CStageProc::UpdateTalkClicks() {
    CWndBase* talk = WndOfGlobal(wndManager_, "WND_MESSAGE");
    if (!talk || !talk->visible) return;
    CLua& lua = GetLua();
    if (lua.GetGlobalInt("MESSAGE_IS_TALK") == 0) return;
    auto* text = dynamic_cast<CWndMultiStaticEx*>(wndManager_->FindChild(talk->handle, kTalkTextControl));
    const bool typing = text && !text->IsFinished();
    const bool choosing = lua.GetGlobalInt("MESSAGE_OPTION1") != 0 || lua.GetGlobalInt("MESSAGE_SELECT_REWARD") != 0;
    UiInput& in = Input();
    if (in.MouseIsPressed(1)) {
        if (typing) {
            text->revealedLines = text->LineCount();
            text->revealedColumns = text->wordsPerLine;
            text->finished = 1;
        } else if (!choosing) {
            SendTalkAction(kTalkAction);
        }
    }
    if (in.MouseIsPressed(0) && !choosing && !typing) SendTalkAction(kTalkAction);
}

void CStageProc::RemarkFurnitureBlocks() {
    if (!spriteManager_) return;
    for (uint32_t key : social().GetFurnitureObjectKeys()) {
        CSprite* o = spriteManager_->GetObject(key);
        if (o && o->IsKindOf(kFurnitureClass)) o->MarkObjectBlocks(1);
    }
}

void CStageProc::CountDownTimedEntries() { smallWindows_.CountDownFarmPlots(ClockWallSeconds()); }

void CStageProc::CountDownQuiz() { quiz_.CountDown(ClockWallSeconds()); }

void CStageProc::CountDownFinalTower() { dailyEvent_.CountDownFinalTower(ClockWallSeconds()); }

void CStageProc::ChooseCursor(int hover) {
    const CursorChoice choice = CursorForMode(cursorMode, hover, character_.Own().actionState);
    if (!choice.furniture) {
        SetCursorShape(choice.cursorId);
        return;
    }
    // Placing furniture: the piece being moved, else the pending bag item.
    FurnitureCursorFacts facts;
    int itemId = 0, rotation = 0;
    bool mirrored = false;
    if (social().GetMovingFurniture(&itemId, &rotation, &mirrored)) {
        facts.moving = true;
        facts.rotation = rotation;
        facts.ownMirror = mirrored;
    } else if (const CItem* pending = ownItems.GetAt(pendingItemSlot); pending) {
        itemId = pending->header.itemId;
    }
    const ItemDefine* item = itemId > 0 ? datas::GetItemData(itemId) : nullptr;
    const FurnitureDefine* furniture = item ? datas::GetFurnitureData(item->param1) : nullptr;
    if (!item || !furniture) {
        cursorMode = 0;
        SetCursorShape(1);
        return;
    }
    facts.iconId = int(item->icon);
    facts.alternativeId = std::atoi(furniture->param1 ? furniture->param1 : "");
    facts.recordFlags = uint32_t(furniture->flag);
    facts.kind = furniture->decorate;
    // The wall test counts map rows from the bottom.
    facts.wallMirror = stage && social().TestFurnitureWallSide(mouseX + stage->ViewX(),
                                                               stage->MapHeight() - (mouseY + stage->ViewY()) - 1);
    const FurnitureCursor cursor = FurnitureCursorFor(facts);
    SetCursorShape(cursor.cursorId);
    SetCursorMirror(cursor.mirrored);
    if (cursor.scale != 0x10000) SetCursorScale(cursor.scale, cursor.scale);
}

// Message 30 starts the game server's timing report, a protection check this client does not
// take part in: the message is accepted and changes nothing.
void CStageProc::OnTimingReportStart(StageMessage message) { (void)message; }
