// The exporters' scene in the running game: the draw list rendered into a frame, the icon window,
// a figure sprite near the own character, the item, NPC and ride tables.
#include <algorithm>

#include "client/data/tables/chardef.h"
#include "client/data/tables/item_tables.h"
#include "client/data/tables/npc_tables.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/test_stage/picture_exporters.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_frame.h"

namespace {

// Lets the exporters photograph game objects by drawing them through the live window and sprite
// managers and then rendering the draw list into a pixel buffer. An export opens the icon window
// or the figure sprite, draws it once per picture, has RenderFrame produce the pixels, and closes
// it again. Between calls only the two handles are kept, and each call looks its object up afresh,
// so a window or sprite that has gone makes the draw step give up instead of using a stale
// pointer. The table lookups answer 0 for an id without a row.
constexpr int kIconWindow = 20089;
constexpr int kFigureObject = 999;
// The direction figures face in the pictures (down the screen).
constexpr int32_t kExportFacing = 64 << 16;

class GameScene : public IExportScene {
public:
    int ScreenWidth() override { return g_render.screenWidth; }
    int ScreenHeight() override { return g_render.screenHeight; }

    void RenderFrame(std::vector<uint16_t>& frame) override {
        // A negative screen size counts as 0, which leaves the frame empty and skips the render.
        // The pitch passed on is in bytes, two for each 16-bit pixel.
        const int width = std::max(ScreenWidth(), 0), height = std::max(ScreenHeight(), 0);
        frame.assign(size_t(width) * size_t(height), 0);
        if (!frame.empty()) RenderToBuffer(frame.data(), width * 2);
    }

    bool OpenIconWindow() override {
        CWndManagerEx* windows = GetLuaWindowManager();
        CWndBase* wnd = windows && windows->Definitions().count(kIconWindow) ? windows->CreateWnd(kIconWindow, 0, 0, nullptr)
                                                                             : nullptr;
        iconWindow_ = wnd ? wnd->handle : 0;
        return wnd != nullptr;
    }

    // Without the window both sizes stay as the caller set them. The exporter starts them at 0, so
    // the cut finds an empty region and saves nothing.
    void DrawItemIcon(uint32_t icon, int* width, int* height) override {
        CWndManagerEx* windows = GetLuaWindowManager();
        CWndBase* wnd = windows ? windows->GetWnd(iconWindow_) : nullptr;
        if (!wnd) return;
        // The exporter cuts from the screen's top left corner, so the window has to stand there
        // before it is drawn.
        wnd->MoveTo(0, 0);
        wnd->SetIcon(int(icon), nullptr);
        wnd->Draw();
        *width = wnd->Width();
        *height = wnd->Height();
    }

    void CloseIconWindow() override {
        if (CWndManagerEx* windows = GetLuaWindowManager()) windows->DestroyWnd(iconWindow_);
        iconWindow_ = 0;
    }

    bool OpenFigure(bool atCharacter) override {
        CStageProc* proc = CurrentStageProc;
        CSpriteManager* sprites = proc ? proc->spriteManager_ : nullptr;
        CSprite* own = proc ? proc->OwnCharacter() : nullptr;
        if (!sprites) return false;
        const int32_t x = own ? own->x : 0;
        // Positions are 16.16 fixed point: a screen 600 high gives 6553600, which is 100 pixels.
        // As map y counts upward, subtracting it puts the figure a sixth of the screen below the
        // own character.
        const int64_t rise = atCharacter ? 0 : int64_t{ScreenHeight()} * 65536 / 6;
        // The subtraction runs in 64 bits and is clamped, because a y near the lower limit would
        // overflow 32 bits.
        const int32_t y = int32_t(std::clamp<int64_t>(int64_t{own ? own->y : 0} - rise, INT32_MIN, INT32_MAX));
        CSprite* figure = sprites->CreateObject(kFigureObject, 0, x, y, 0, 0);
        figure_ = figure ? figure->handle : 0;
        return figure != nullptr;
    }

    // One sprite serves a whole export, taking the look of objectId on each call. *f is filled
    // only on success; a missing sprite, a refused look, a missing shape or, with needWait, a
    // refused "wait" action returns false.
    bool DrawFigure(int32_t objectId, bool needWait, Figure* f) override {
        CStageProc* proc = CurrentStageProc;
        CSpriteManager* sprites = proc ? proc->spriteManager_ : nullptr;
        CSprite* figure = sprites ? sprites->GetObject(figure_) : nullptr;
        if (!figure || !figure->ChangeThing(objectId, true) || !figure->thing) return false;
        figure->SetDirection(kExportFacing);
        if (needWait && !figure->SetAction("wait", 1, 1, 0)) return false;
        ShapeHandle* shape = figure->GetDrawShape();
        if (!shape) return false;
        figure->Draw();
        f->scaleX = figure->scaleX;
        f->scaleY = figure->scaleY;
        f->frameOffsetX = GetShapeOffsetX(shape);
        f->frameOffsetY = GetShapeOffsetY(shape);
        f->frameWidth = GetShapeWidth(shape);
        f->frameHeight = GetShapeHeight(shape);
        ScreenPoint(*figure, &f->screenX, &f->screenY);
        return true;
    }

    void CloseFigure() override {
        CStageProc* proc = CurrentStageProc;
        if (proc && proc->spriteManager_ && figure_) proc->spriteManager_->DeleteObject(figure_);
        figure_ = 0;
    }

    bool DrawCharacterArea(int* screenX, int* screenY) override {
        CStageProc* proc = CurrentStageProc;
        CSprite* own = proc ? proc->OwnCharacter() : nullptr;
        if (!own) return false;
        // Without a loaded map the character is still drawn, just with no background behind it.
        if (proc->stage && proc->stage->Loaded()) {
            const MapView view = proc->stage->View();
            proc->stage->DrawBackground(view.viewX, view.viewY, false, true);
        }
        own->Draw();
        ScreenPoint(*own, screenX, screenY);
        return true;
    }

    // The type is reported even when the icon is 0, since the ride export calls this for the type
    // alone.
    uint32_t ItemIcon(int itemId, uint32_t* type) override {
        const ItemDefine* item = datas::GetItemData(itemId);
        *type = item ? item->type : 0;
        return item ? item->icon : 0;
    }

    int32_t RideObject(int itemId) override {
        const ItemDefine* item = datas::GetItemData(itemId);
        // The item's outlook finds the ride's index, and the ride's row holds the object number.
        const RideDefine* ride = item ? datas::GetRideRow(datas::FindRideIndex(int(item->outlook))) : nullptr;
        return ride ? ride->number : 0;
    }

    int32_t NpcObject(int npcId) override {
        const NpcDefine* npc = datas::GetNpcData(npcId);
        return npc ? int32_t(npc->pic) : 0;
    }

private:
    // Map pixels to the screen: x less the view's left, the map's y counted upward.
    static void ScreenPoint(const CSprite& sprite, int* x, int* y) {
        CStageProc* proc = CurrentStageProc;
        // With viewX 100, an x of 500 pixels lands at 400. With mapHeight 2000, viewY 300, no
        // height and no vertical offset, a y of 1200 lands at 2000 - 1200 - 300 - 1 = 499. A
        // greater z moves the point up the screen.
        const MapView view = proc && proc->stage ? proc->stage->View() : MapView{};
        *x = (sprite.x >> 16) - view.viewX;
        *y = view.mapHeight - (sprite.y >> 16) - view.viewY - (sprite.z >> 16) - 1 + view.verticalOffset;
    }

    WndHandle iconWindow_ = 0;
    ObjectHandle figure_ = 0;
};

}  // namespace

IExportScene& GameExportScene() {
    // Callers share this one scene and its two handles, so an open must be paired with its close
    // before the next open, or the earlier handle is overwritten.
    static GameScene scene;
    return scene;
}
