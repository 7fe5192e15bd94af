// The large map's pages: the six world pictures with their places, and the current stage with
// its areas, markers, party members, labels, jump points and flag points.
#include "client/world/maps/stage_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/data/strings/string_tables.h"
#include "client/data/tables/stage_tables.h"
#include "client/data/text/text_functions.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_static.h"
#include "client/world/links/world_links.h"
#include "client/world/map/map_data.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "client/world/maps/mini_map.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/charset/charset.h"
#include "gfx/shape/shape_cache.h"
#include "gfx/shape/shape_frame.h"

namespace {
// The two shapes of a pair are the two blink states; PairShape chooses between them by the phase.
constexpr const char* kOwnPair[2] = {"wnd01\\w065_22", "wnd01\\w065_23"};
constexpr const char* kTrackedPair[2] = {"wnd01\\w065_36", "wnd01\\w065_37"};
constexpr const char* kHighlightedPair[2] = {"wnd01\\w065_34", "wnd01\\w065_35"};
constexpr const char* kQuestPairs[3][2] = {
    {"quest\\icon\\quest_main_04", "quest\\icon\\quest_main_05"},
    {"quest\\icon\\quest_dungeon_04", "quest\\icon\\quest_dungeon_05"},
    {"quest\\icon\\quest_repeat_04", "quest\\icon\\quest_repeat_05"},
};
constexpr const char* kCurrentStagePair[2] = {"wnd01\\w065_20", "wnd01\\w065_21"};
constexpr const char* kOtherPlayerShape = "wnd01\\w033_08";
constexpr const char* kMonsterShape = "wnd01\\w033_06";
constexpr const char* kNpcShape = "wnd01\\w033_07";
constexpr const char* kStaticShape = "wnd01\\w033_11";
constexpr const char* kSelectedFrameShape = "wnd01\\w026_04";
constexpr const char* kFlagPointShapes[2] = {"wnd01\\w033_17", "wnd01\\w033_16"};
// Indexed by the result of WorldSizeSet, and also part of the world map file names, so the order
// and the spelling both matter.
constexpr const char* kSizeSetNames[kWorldSizeSets] = {"800x600", "1024x768", "1280x720"};
// The owner emblems by owner kind 1 to 4, and the emblem of a stage without an owner.
constexpr const char* kEmblems[4] = {"wnd01\\w064_08", "wnd01\\w064_06", "wnd01\\w064_07", "wnd01\\w064_09"};
constexpr const char* kNoOwnerEmblem = "wnd01\\w064_10";
// A world map file holds its places as entries; more than this many are not read.
constexpr size_t kMaxWorldPlaces = 4096;
// 16-bit colours with 5 bits of red, 6 of green and 5 of blue.
constexpr uint32_t kWhite = 0xFFFF, kYellow = 0xFFE0, kRed = 0xF800;
// The current-stage aliases of the world pages: a marked stage id and the stages it stands for.
struct StageAlias {
    int marked, first, last;
};
// With the current stage at 75 the place marked 73 counts as current; with 78 it is the place
// marked 76.
constexpr StageAlias kStageAliases[] = {{73, 74, 75}, {76, 77, 79}};
// The label moves of the world pages: screen widths up to 800 (narrow) or wider.
struct LabelShift {
    bool narrow;
    int stageId, dx, dy;
};
// The moves are in screen pixels, applied after scaling. Stage 7 has an entry for both widths;
// stage 23, for one, moves on narrow screens only.
constexpr LabelShift kLabelShifts[] = {
    {true, 7, 0, 20}, {true, 23, 0, 15}, {true, 26, 0, 15}, {true, 32, 0, 15}, {true, 38, -25, 0},
    {true, 41, 0, -20}, {false, 41, 0, 40}, {false, 7, 0, 20},
};
// The area variables of the stage page: the Lua globals naming the shown flag, the centre, the
// range in cells and the stage, and the fill colour.
struct AreaVariables {
    const char* shown;
    const char* x;
    const char* y;
    const char* range;
    const char* stage;
    uint32_t colour;
};
// The strings name Lua globals, and the globals hold keys for the robot store rather than the
// values themselves, so reading a setting takes two lookups.
constexpr AreaVariables kAreas[] = {
    {"AF_BOL_ISSHOWAREA", "AF_INT_ORGPOSX", "AF_INT_ORGPOSY", "AF_INT_AUTOFIGHTRANGE", "AF_INT_ORGMAPID",
     kStageMapFightAreaColour},
    {"DATAID_AUTO_GATHER_ISSHOWAREA", "DATAID_AUTO_GATHER_ORGPOSX", "DATAID_AUTO_GATHER_ORGPOSY",
     "DATAID_AUTO_GATHER_RANGE", "DATAID_AUTO_GATHER_ORGMAPID", kStageMapGatherAreaColour},
};
// Map pixels per cell of range: a range of 10 reaches 320 map pixels from the centre.
constexpr int kAreaCell = 32;

void LoadPair(ShapeHandle* pair[2], const char* const names[2]) {
    pair[0] = LoadLocalShape(names[0]);
    pair[1] = LoadLocalShape(names[1]);
}

// The limit of 2^30 leaves room in an int for the small offsets that callers add afterwards, such
// as y - 40.
int Clamp32(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); }
// Halves each colour channel. The mask 0x7BEF drops the bits that the shift pushes into the
// neighbouring channel: 0xFFFF becomes 0x7BEF and 0xF800 becomes 0x7800.
uint32_t Shadow(uint32_t colour) { return (colour >> 1) & 0x7BEF; }

// The 16.16 scale that fits a picture into a control keeping its aspect; 0 for an empty picture.
int64_t FitScale(int64_t controlW, int64_t controlH, int64_t pictureW, int64_t pictureH) {
    if (pictureW <= 0 || pictureH <= 0) return 0;
    // The smaller ratio wins so that both sides fit. A picture of 800 by 400 in a control of 400
    // by 300 gives 32768 and 49152; 32768, one half, makes it 400 by 200.
    return std::min(controlW * 65536 / pictureW, controlH * 65536 / pictureH);
}

// A label's plate index by its display width: 0 to 7.
int PlateIndex(const char* name) { return std::clamp((TextDisplayWidth(name) - 1) / 2, 0, 7); }
}  // namespace

// A width below 1, such as a screen width that is not set, falls into the same set as the wide
// screens.
int WorldSizeSet(int width) {
    if (width < 1 || width > 1024) return 2;
    return width <= 800 ? 0 : 1;
}
const char* WorldSizeSetName(int set) { return set >= 0 && set < kWorldSizeSets ? kSizeSetNames[set] : ""; }
// Each world takes three consecutive numbers, but not in set order: world 0 uses 2, 1 and 3 for
// sets 0, 1 and 2, and world 1 uses 5, 4 and 6.
int WorldPictureNumber(int world, int set) { return 3 * world + (set == 1 ? 1 : set == 0 ? 2 : 3); }

// The alias works in one direction: a place marked 73 is current on stage 74, while a place marked
// 74 is not current on stage 73.
bool IsCurrentWorldStage(int entryStage, int current) {
    if (entryStage == current) return true;
    for (const StageAlias& a : kStageAliases)
        if (entryStage == a.marked && current >= a.first && current <= a.last) return true;
    return false;
}

// Changes x and y in place by the first matching entry, and leaves them alone when none matches.
// Size sets 1 and 2 both count as wide.
void CStageMap::AdjustWorldLabel(int screenWidth, int stageId, int* x, int* y) {
    const bool narrow = WorldSizeSet(screenWidth) == 0;
    for (const LabelShift& s : kLabelShifts)
        if (s.narrow == narrow && s.stageId == stageId) {
            *x += s.dx;
            *y += s.dy;
            return;
        }
}

CStageMap::CStageMap(CWndManager* manager) : windowManager(manager) {
    stagePicture_ = GetNullShape();
    LoadPair(own_, kOwnPair);
    LoadPair(trackedNpc_, kTrackedPair);
    LoadPair(highlighted_, kHighlightedPair);
    for (int k = 0; k < 5; ++k) {
        char on[32], off[32];
        // The party shapes lie in pairs: member 0 takes 24 and 25, member 4 takes 32 and 33.
        std::snprintf(on, sizeof on, "wnd01\\w065_%d", 24 + 2 * k);
        std::snprintf(off, sizeof off, "wnd01\\w065_%d", 25 + 2 * k);
        party_[k][0] = LoadLocalShape(on);
        party_[k][1] = LoadLocalShape(off);
    }
    for (int k = 0; k < 3; ++k) LoadPair(quest_[k], kQuestPairs[k]);
    LoadPair(currentStage_, kCurrentStagePair);
    otherPlayer_ = LoadLocalShape(kOtherPlayerShape);
    monster_ = LoadLocalShape(kMonsterShape);
    npc_ = LoadLocalShape(kNpcShape);
    staticObject_ = LoadLocalShape(kStaticShape);
    selectedFrame_ = LoadLocalShape(kSelectedFrameShape);
    emblem_ = LoadLocalShape(kNoOwnerEmblem);
    // Eight plates of each sort, matching the range 0 to 7 that PlateIndex returns.
    for (int k = 0; k < 8; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "wnd01\\w046_%02d", k + 1);
        npcPlates_[k] = LoadLocalShape(name);
        std::snprintf(name, sizeof name, "wnd01\\w093_%02d", k + 1);
        placePlates_[k] = LoadLocalShape(name);
    }
    // The pages of all size sets are loaded up front, so DrawWorldPage can follow a change of
    // screen width by choosing another set. The map files number the worlds from 1, the pictures
    // through WorldPictureNumber.
    for (int w = 0; w < kWorldCount; ++w)
        for (int set = 0; set < kWorldSizeSets; ++set) {
            char picture[32], file[48];
            std::snprintf(picture, sizeof picture, "smap\\world%d", WorldPictureNumber(w, set));
            std::snprintf(file, sizeof file, "map\\world%s_%d.mpc", kSizeSetNames[set], w + 1);
            LoadWorldPage(w, set, picture, file);
        }
    LoadPair(flagPoints_, kFlagPointShapes);
    scriptRef_ = GetScriptRefs().Issue(static_cast<IWndCustom*>(this), ScriptRefKind::CustomContent,
                                       ScriptRefLife::Owned);
}

CStageMap::~CStageMap() {
    // Uses the same cast as the constructor, so that the pointer matches the one the reference was
    // issued for.
    GetScriptRefs().RevokeObject(static_cast<IWndCustom*>(this));
}

// Replaces one page completely. The old places are cleared before reading, so a missing or empty
// map file leaves the page with its picture and no places.
void CStageMap::LoadWorldPage(int world, int set, const char* pictureName, const char* mapFile) {
    if (world < 0 || world >= kWorldCount || set < 0 || set >= kWorldSizeSets) return;
    WorldPage& page = pages_[world][set];
    page.picture = pictureName ? LoadLocalShape(pictureName) : nullptr;
    page.entries.clear();
    // The call without a buffer only asks for the number of entries; the second call reads them.
    const int count = mapFile ? ReadMapEntries(mapFile, nullptr, 0) : 0;
    if (count <= 0) return;
    // The count comes from the file, so it is capped before it decides the size of the buffer.
    std::vector<MapEntry> entries(std::min(static_cast<size_t>(count), kMaxWorldPlaces));
    const int read = ReadMapEntries(mapFile, entries.data(), entries.size());
    // Bounded by the read result as well as the buffer: a second read that returns fewer entries,
    // or a negative result, adds no unread ones.
    for (int i = 0; i < read && i < static_cast<int>(entries.size()); ++i)
        page.entries.push_back({entries[i].x, entries[i].y, entries[i].recordId});
}

// A null, empty or unloadable name selects the null shape in place of the previous stage's
// picture.
void CStageMap::SetStagePicture(const char* name) {
    ShapeHandle* shape = name && *name ? LoadLocalShape(name) : nullptr;
    stagePicture_ = shape ? shape : GetNullShape();
}

void CStageMap::SetTitle(const char* title) { CopyCharsN(title_, title ? title : "", sizeof title_ - 1); }

void CStageMap::Attach(WndHandle window) {
    if (!windowManager) return;
    if (auto* host = dynamic_cast<CWndCustom*>(windowManager->FindChild(window, kStageMapHostId)))
        host->content = this;
}

// Page 0 is the current stage and 1 to kWorldCount are the worlds. A page outside that range is
// reset to 0, because the page number is added directly to the first text id.
void CStageMap::UpdatePageTitle() {
    if (page < 0 || page > kWorldCount) page = 0;
    CWndBase* window = maps::WindowOfGlobal(windowManager, "WND_STAGEMAP");
    if (auto* title = dynamic_cast<CWndStatic*>(maps::ChildOf(windowManager, window, kStageMapTitleId)))
        title->SetText(GetMsgString(kStageMapFirstPageText + page));
}

void CStageMap::FillPageList() {
    CWndBase* window = maps::WindowOfGlobal(windowManager, "WND_STAGEMAP");
    auto* list = dynamic_cast<CWndList*>(maps::ChildOf(windowManager, window, kStageMapPageListId));
    if (!list) return;
    list->Clear();
    for (int k = 0; k <= kWorldCount; ++k) {
        // A row that cannot be added is skipped, so a row's position may differ from its page
        // number.
        if (!list->AddItem(kListItemText, GetMsgString(kStageMapFirstPageText + k), 0)) continue;
        // The new row is the last one. Its page number goes into appValue, which stays right even
        // when an earlier row was skipped.
        if (ListItem* row = list->GetItem(list->GetItemCount() - 1)) row->appValue = static_cast<uint32_t>(k);
    }
    list->SetPlane(kStageMapPageListPlane);
}

// Keeps the mouse position for the hover test in DrawLabels, which adds the host's corner to it; x
// and y are therefore taken as relative to the host. A left click is passed on as event 1 of the
// window.
WndHandle CStageMap::OnMouse(WndHandle handle, int x, int y, int, uint32_t mouseCode) {
    mouseX = x;
    mouseY = y;
    if (mouseCode == kStageMapLeftClick && windowManager) windowManager->PostEvent(handle, 1, 0, 0);
    return handle;
}

// A page number outside the worlds draws the stage page, so an invalid page still shows something.
void CStageMap::Draw(int, int) {
    if (page >= 1 && page <= kWorldCount) DrawWorldPage(page - 1);
    else DrawStagePage();
}

// Flips the phase on every eighth call. The counter wraps at the thousandth call, and since 1000
// is a multiple of 8 the flip made there keeps the rhythm: 992, then 1000, then 8 again.
void CStageMap::StepBlink(int* counter, bool* phase) {
    if (++*counter > 999) {
        *counter = 0;
        *phase = !*phase;
    } else if (*counter % 8 == 0) {
        *phase = !*phase;
    }
}

// The common start of both kinds of page. It returns null, with hostOut unwritten, when the
// window, the host or the own character is missing, and the drawing code after it relies on these
// being there.
CWndBase* CStageMap::BeginPage(CWndBase** hostOut) {
    StageLink* link = GetStageLink();
    CWndBase* window = maps::WindowOfGlobal(windowManager, "WND_STAGEMAP");
    CWndBase* host = maps::ChildOf(windowManager, window, kStageMapHostId);
    if (!window || !host || !maps::OwnCharacter(link ? link->Sprites() : nullptr)) return nullptr;
    if (auto* s = dynamic_cast<CWndStatic*>(window)) s->SetText(title_);
    // The icon is moved down by the host's height and its vertical scale is five times the
    // horizontal one. This is set again on each draw.
    if (window->mainIcon) {
        window->mainIcon->SetOffset(0, host->Height());
        window->mainIcon->attrib |= kIconAttribTranslucent;
        window->mainIcon->xScale = 0x10000;
        window->mainIcon->yScale = 0x50000;
    }
    // Painted before the page's own content, and the only thing left to see when the page draws
    // nothing more.
    Painter().FillRect(host->left, host->top, host->Width(), host->Height(), kStageMapFillColour, kStageMapLayer);
    // Kept for the stage page: MapPoint, the areas and the hover test work from these, so
    // BeginPage has to run before them in each frame.
    hostLeft_ = host->left;
    hostTop_ = host->top;
    *hostOut = host;
    return window;
}

void CStageMap::DrawWorldPage(int world) {
    CWndBase* host = nullptr;
    if (world < 0 || world >= kWorldCount || !BeginPage(&host)) return;
    // Read from Lua on each draw, so a new screen width takes effect with the next frame.
    const int screenWidth = GetLua().GetGlobalInt("SYSTEM_SCREEN_WIDTH");
    const WorldPage& pg = pages_[world][WorldSizeSet(screenWidth)];
    const int64_t pw = GetShapeWidth(pg.picture), ph = GetShapeHeight(pg.picture);
    const int64_t scale = FitScale(host->Width(), host->Height(), pw, ph);
    // Stepped before the scale test, so the blink runs on even while the page has no usable
    // picture.
    StepBlink(&worldCounter_, &worldPhase_);
    if (scale <= 0) return;
    // Half of the space left over on each axis. A picture scaled to 400 by 200 in a control of 400
    // by 300 gets margins of 0 and 50.
    const int64_t centreX = (host->Width() - pw * scale / 65536) / 2;
    const int64_t centreY = (host->Height() - ph * scale / 65536) / 2;
    UiPainter& painter = Painter();
    painter.DrawShapeOp(UiShapeOp::Plain, Clamp32(host->left + centreX), Clamp32(host->top + centreY), pg.picture,
                        kStageMapLayer, static_cast<int>(scale), static_cast<int>(scale), 0);
    StageLink* link = GetStageLink();
    for (const WorldPlace& e : pg.entries) {
        // Entries with stage id 0 name no stage and are not drawn.
        if (e.stageId == 0) continue;
        // The entries are in pixels of the unscaled picture: at scale 32768 an x of 200 lands 100
        // pixels from the picture's left edge.
        int x = Clamp32(scale * e.x / 65536 + host->left + centreX);
        int y = Clamp32(scale * e.y / 65536 + centreY + host->top);
        // Comes after the scaling and before the drawing, so the marker, the emblem, the text and
        // the current-stage mark all move together.
        AdjustWorldLabel(screenWidth, e.stageId, &x, &y);
        painter.DrawShape(x, y, npc_, kStageMapLayer);
        const StageDefine* record = datas::GetStageData(e.stageId);
        // Either switch brings up the emblem and a text. With both on, the name of the stage is
        // shown and not its owner.
        if (record && (worldNames || worldOwners)) {
            StageOwnerRecord owner;
            const bool hasOwner = link && link->FindOwnerRecord(e.stageId, &owner);
            // Kind 0, or one outside 1 to 4, leads to the emblem for a stage without an owner; the
            // test also keeps the index inside kEmblems.
            const int kind = hasOwner ? owner.kind : 0;
            emblem_ = LoadLocalShape(kind >= 1 && kind <= 4 ? kEmblems[kind - 1] : kNoOwnerEmblem);
            painter.DrawShape(x, y, emblem_, kStageMapLayer);
            // The copies below stop at 32 bytes, so the zeroed buffer of 40 keeps its terminator.
            // A stage without an owner record or owner name shows "---".
            char text[40] = {};
            if (worldNames) CopyCharsN(text, record->name ? record->name : "", 32);
            else CopyCharsN(text, hasOwner && owner.firstWord != 0 && owner.name ? owner.name : "---", 32);
            // Centres the text by about 5 pixels for each column of half the width. The division
            // comes first, so a width of 7 gives 3 * 5 = 15 and the text starts at x - 22.
            const int width = TextDisplayWidth(text);
            painter.DrawText(text, x - width / 2 * 5 - 7, y - 22, kStageMapLayer, kWhite, Shadow(kWhite));
        }
        if (IsCurrentWorldStage(e.stageId, currentStage))
            painter.DrawShape(x - 75, y - 40, PairShape(currentStage_, worldPhase_), kStageMapLayer);
    }
}

// Turns a map point into a screen point on the fitted picture. The vertical axis is flipped: with
// a map height of 1000 and a scaled height of 200, y = 999 gives row 0 and y = 0 gives row 199. It
// reads the sizes and offsets that DrawStagePicture stores, so it is valid only after that has
// run.
bool CStageMap::MapPoint(int32_t x, int32_t y, int* sx, int* sy) const {
    if (mapW_ <= 0 || mapH_ <= 0) return false;
    *sx = Clamp32(hostLeft_ + pictureOffsetX_ + maps::Quotient(scaledW_ * x, mapW_));
    *sy = Clamp32(hostTop_ + pictureOffsetY_ + maps::Quotient(scaledH_ * (mapH_ - y - 1), mapH_));
    return true;
}

// Cells are first turned into map pixels and then go through MapPoint, so labels given in cells
// and objects given in pixels line up on the picture.
bool CStageMap::CellPoint(int column, int row, int* sx, int* sy) const {
    CStage* stage = maps::MapStage();
    if (!stage) return false;
    return MapPoint(stage->CellToPixelMin(column, 1), stage->CellToPixelMin(row, 1), sx, sy);
}

// The stage page in six passes over the picture: the picture itself, the robot's areas, the
// objects in view, the positions (named NPCs, the own character, the party), the labels and the
// flag points.
void CStageMap::DrawStagePage() {
    CWndBase* host = nullptr;
    if (!BeginPage(&host)) return;
    StepBlink(&stageCounter_, &stagePhase_);
    CStage* stage = maps::MapStage();
    // Bit 0x20 alone hides this page, leaving only the fill, whereas the mini map also looks at
    // bit 0x40: with flags 0x60 the mini map is shown and this page is not.
    if (!stage || (maps::CurrentStageFlags() & 0x20)) return;
    // The picture comes first because it sets the scale fields for the passes below; it is drawn
    // even when the markers are switched off.
    if (!DrawStagePicture(host, stage) || !stageMarkers) return;
    DrawRobotAreas(stage);
    StageLink* link = GetStageLink();
    CSprite* own = maps::OwnCharacter(link->Sprites());
    DrawObjectMarkers(link, own);
    DrawPositions(link, own, stage);
    // The jump points are drawn from within DrawLabels, so this switch turns them off as well.
    if (stageLabels) DrawLabels(link, own);
    DrawFlagPoints(link, stage);
}

// The picture fitted into the window and centred; false when it cannot be scaled.
bool CStageMap::DrawStagePicture(CWndBase* host, CStage* stage) {
    const int64_t pw = GetShapeWidth(stagePicture_), ph = GetShapeHeight(stagePicture_);
    const int64_t scale = FitScale(host->Width(), host->Height(), pw, ph);
    // Returns before the fields are written, so the caller must not place markers after a false
    // result.
    if (scale <= 0) return false;
    scaledW_ = pw * scale / 65536;
    scaledH_ = ph * scale / 65536;
    mapW_ = stage->MapWidth();
    mapH_ = stage->MapHeight();
    // The margins that centre the picture, relative to the host; MapPoint adds hostLeft_ and
    // hostTop_.
    pictureOffsetX_ = Clamp32((host->Width() - scaledW_) / 2);
    pictureOffsetY_ = Clamp32((host->Height() - scaledH_) / 2);
    Painter().DrawShapeOp(UiShapeOp::Plain, hostLeft_ + pictureOffsetX_, hostTop_ + pictureOffsetY_, stagePicture_,
                          kStageMapLayer, static_cast<int>(scale), static_cast<int>(scale), 0);
    return true;
}

// The auto-fight and auto-gather areas, clipped to the picture.
void CStageMap::DrawRobotAreas(CStage* stage) {
    RobotStore* store = GetRobotStore();
    if (!store) return;
    const int picLeft = hostLeft_ + pictureOffsetX_, picTop = hostTop_ + pictureOffsetY_;
    UiPainter& painter = Painter();
    CLua& lua = GetLua();
    for (const AreaVariables& a : kAreas) {
        // The global gives the key and the store gives the value, here and for the numbers below.
        if (!store->RobotBool(lua.GetGlobalInt(a.shown))) continue;
        const int64_t x = store->RobotInt(lua.GetGlobalInt(a.x));
        const int64_t y = store->RobotInt(lua.GetGlobalInt(a.y));
        const int64_t r = store->RobotInt(lua.GetGlobalInt(a.range));
        const int stageId = store->RobotInt(lua.GetGlobalInt(a.stage));
        // A coordinate of -1 means that no centre is set, and an area centred on another stage is
        // not shown.
        if (x == -1 || y == -1 || stageId != stage->StageId()) continue;
        // The area is a square around the centre. With a map 3200 wide, a scaled width of 400, x =
        // 1600 and r = 10, left is 1280 * 400 / 3200 = 160 and side is 400 * 640 / 3200 = 80,
        // which puts the centre at 200.
        const int64_t left = (x - kAreaCell * r) * scaledW_ / mapW_ + pictureOffsetX_;
        // The top edge belongs to the highest map y, y + 32 * r, because the vertical axis is
        // flipped as in MapPoint.
        const int64_t top = (mapH_ - kAreaCell * r - y - 1) * scaledH_ / mapH_ + pictureOffsetY_;
        const int64_t side = scaledW_ * 2 * kAreaCell * r / mapW_;
        // Near the map's border the square reaches past the picture, hence the clip. The pop
        // restores the former rectangle so that the next passes are not cut off.
        painter.PushClipRect();
        painter.SetClipRect(picLeft, picTop, static_cast<int>(scaledW_), static_cast<int>(scaledH_));
        painter.FillRectHalf(Clamp32(hostLeft_ + left), Clamp32(hostTop_ + top), Clamp32(side), Clamp32(side),
                             a.colour, kStageMapLayer);
        painter.PopClipRect();
    }
}

// The objects of the server-id map.
void CStageMap::DrawObjectMarkers(StageLink* link, CSprite* own) {
    UiPainter& painter = Painter();
    CSpriteManager* sprites = link->Sprites();
    const char* highlightedName = link->HighlightedPlayerName();
    const bool anyHighlighted = highlightedName && *highlightedName;
    const uint32_t trackedId = link->TrackedServerId();
    for (const auto& [serverId, handle] : sprites->ServerIds()) {
        CSprite* o = sprites->GetObject(handle);
        // Skips handles without an object, and the own character, which DrawPositions draws.
        if (!o || o == own) continue;
        ShapeHandle* shape = nullptr;
        bool quest = false;
        if (maps::IsOfClass(o, maps::kOtherPlayerCode)) {
            // Party members are left to DrawPositions, which places them from the party records
            // and so does not depend on an object in the server-id map.
            if (link->IndexOfMember(serverId) >= 0) continue;
            const char* name = anyHighlighted ? maps::CharacterName(o) : nullptr;
            if (name && std::strcmp(name, highlightedName) == 0)
                shape = PairShape(highlighted_, stagePhase_);
            else if (maps::IsMarkerVisibleAs(o, true))
                shape = otherPlayer_;
        } else if (maps::IsOfClass(o, maps::kStaticObjectCode)) {
            shape = staticObject_;
        } else if (maps::IsOfClass(o, maps::kNpcCode)) {
            // Enemies are settled first, so a tracked enemy keeps the monster shape here, or no
            // marker at all when it is not visible.
            if (maps::IsEnemyOf(o, own)) {
                // Tested before visibility and the quest kind: the tracked NPC gets its blinking
                // pair in place of a quest icon, even when IsMarkerVisibleAs would leave it out.
                if (maps::IsMarkerVisibleAs(o, false)) shape = monster_;
            } else if (trackedId != 0 && serverId == trackedId) {
                shape = PairShape(trackedNpc_, stagePhase_);
            } else if (maps::IsMarkerVisibleAs(o, false)) {
                const int kind = maps::QuestKind(o);
                // Keeps the index inside the three rows of quest_; other kinds get the plain NPC
                // shape.
                if (kind >= maps::kQuestKindMain && kind <= maps::kQuestKindRepeat) {
                    shape = PairShape(quest_[kind - maps::kQuestKindMain], stagePhase_);
                    quest = true;
                } else {
                    shape = npc_;
                }
            }
        }
        int sx = 0, sy = 0;
        if (!shape || !MapPoint(maps::WholeX(o), maps::WholeY(o), &sx, &sy)) continue;
        // Quest icons go to a layer of their own with the alpha operation; the scale 0x10000
        // leaves their size unchanged.
        if (quest) painter.DrawShapeOp(UiShapeOp::Alpha, sx, sy, shape, kStageMapQuestLayer, 0x10000, 0x10000, 0);
        else painter.DrawShape(sx, sy, shape, kStageMapLayer);
    }
}

// The named NPCs, the own character and the party members on this stage.
void CStageMap::DrawPositions(StageLink* link, CSprite* own, CStage* stage) {
    UiPainter& painter = Painter();
    // These come from the link's list and not from the server-id map, so they are marked whether
    // or not an object for them exists.
    for (const StageMapLabel& n : link->NamedNpcs()) {
        int sx = 0, sy = 0;
        if (CellPoint(n.cellX, n.cellY, &sx, &sy)) painter.DrawShape(sx, sy, npc_, kStageMapLayer);
    }
    // Drawn after the NPCs, so the own marker lies over theirs; the party members follow and lie
    // over both.
    if (int sx = 0, sy = 0; MapPoint(maps::WholeX(own), maps::WholeY(own), &sx, &sy))
        painter.DrawShape(sx, sy, PairShape(own_, stagePhase_), kStageMapLayer);
    const auto party = link->PartyMembers();
    // The shape goes by the position in the party. A member who is absent or on another stage is
    // skipped without moving the others to different shapes.
    for (size_t k = 0; k < party.size() && k < 5; ++k) {
        const StagePartyMember& m = party[k];
        int sx = 0, sy = 0;
        if (m.present && m.stageId == stage->StageId() && CellPoint(m.cellX, m.cellY, &sx, &sy))
            painter.DrawShape(sx, sy, PairShape(party_[k], stagePhase_), kStageMapLayer);
    }
}

// Place labels, then named NPCs: plates and names; the jump points; then the hovered and the
// selected label over them.
void CStageMap::DrawLabels(StageLink* link, CSprite* own) {
    UiPainter& painter = Painter();
    // A null name means that no label was found; an empty label name is still a non-null pointer.
    struct Placed {
        const char* name = nullptr;
        ShapeHandle* plate = nullptr;
        int x = 0, y = 0;  // the plate's position
    };
    Placed hovered, selected;
    // The stored mouse position is relative to the host; adding its corner gives screen
    // coordinates like those of the plates.
    const int64_t mx = int64_t{hostLeft_} + mouseX, my = int64_t{hostTop_} + mouseY;
    // Draws one label and notes whether it is the hovered or the selected one. Both are painted
    // again at the end, since later labels may cover them.
    auto drawLabel = [&](const StageMapLabel& l, ShapeHandle* const plates[8]) {
        int x = 0, y = 0;
        const char* name = l.name ? l.name : "";
        if (!CellPoint(l.cellX, l.cellY, &x, &y)) return;
        // The plate grows by one step for each two columns of name: a width of 9 gives plate 4,
        // and widths of 15 and more share plate 7.
        ShapeHandle* plate = plates[PlateIndex(name)];
        painter.DrawShape(x, y - 3, plate, kStageMapLayer);
        painter.DrawText(name, x - 6, y - 21, kStageMapLayer, kWhite, Shadow(kWhite));
        // The hit test takes a point relative to the plate. The first plate under the mouse stays
        // the hovered one where several overlap.
        if (!hovered.name && plate && HitTestShape(plate, Clamp32(mx - x), Clamp32(my - (y - 3)))) hovered = {name, plate, x, y - 3};
        // Compared by name, so when labels share a name the last one drawn counts as selected. An
        // empty selectedLabel selects nothing.
        if (!selectedLabel.empty() && selectedLabel == name) selected = {name, plate, x, y - 3};
    };
    for (int group = 0; group < 6; ++group)
        for (const StageMapLabel& l : link->PlaceLabels(group)) drawLabel(l, placePlates_);
    for (const StageMapLabel& l : link->NamedNpcs()) drawLabel(l, npcPlates_);
    // Drawn before the two highlights, so these stay on top. Jump points do not pass through
    // drawLabel and can be neither hovered nor selected.
    DrawJumpPoints(link, own);
    // The stored y already includes the 3 pixels of the plate, so y - 18 puts the red name exactly
    // over the white one drawn at y - 21. The plate is taken from the NPC set even for a place
    // label.
    if (selected.name) {
        painter.DrawShape(selected.x - 5, selected.y, selectedFrame_, kStageMapLayer);
        painter.DrawShape(selected.x, selected.y, npcPlates_[PlateIndex(selected.name)], kStageMapLayer);
        painter.DrawText(selected.name, selected.x - 6, selected.y - 18, kStageMapLayer, kRed, Shadow(kRed));
    }
    // Painted last: when the hovered label is also the selected one, its plate and white name
    // cover the red name.
    if (hovered.name) {
        painter.DrawShape(hovered.x, hovered.y, hovered.plate, kStageMapLayer);
        painter.DrawText(hovered.name, hovered.x - 6, hovered.y - 18, kStageMapLayer, kWhite, Shadow(kWhite));
    }
}

// Jump points: filtered by the own class, stacked where several share a cell.
void CStageMap::DrawJumpPoints(StageLink* link, CSprite* own) {
    const int picTop = hostTop_ + pictureOffsetY_, picRight = hostLeft_ + pictureOffsetX_ + static_cast<int>(scaledW_);
    UiPainter& painter = Painter();
    const int ownClass = maps::ClassValue(own);
    const auto jumps = link->JumpPoints();
    bool havePrevious = false;
    int previousX = 0, previousY = 0, stackIndex = 0;
    for (const StageMapLabel& j : jumps) {
        // A class filter of 0 admits everyone, and an own class outside 1 to 4 sees the jump
        // points of each class.
        if (ownClass >= 1 && ownClass <= 4 && j.classFilter != 0 && j.classFilter != ownClass) continue;
        int x = 0, y = 0;
        if (!CellPoint(j.cellX, j.cellY, &x, &y)) continue;
        // Counted over the whole list beforehand, because the direction of the stack has to be the
        // same for its first entry and its last.
        int stackSize = 0;
        for (const StageMapLabel& other : jumps)
            if (other.cellX == j.cellX && other.cellY == j.cellY) ++stackSize;
        // The position within the stack. It counts on entries of one cell following each other in
        // the list: three in a row get 0, 1 and 2, while a different cell in between starts again
        // at 0.
        stackIndex = havePrevious && previousX == j.cellX && previousY == j.cellY ? stackIndex + 1 : 0;
        havePrevious = true;
        previousX = j.cellX, previousY = j.cellY;
        const char* name = j.name ? j.name : "";
        ShapeHandle* plate = npcPlates_[PlateIndex(name)];
        const int rowHeight = GetShapeHeight(plate);
        // Stacks upwards unless that would pass the picture's top. With rows of 20, three entries
        // and a top of 100, y = 300 gives 300, 280 and 260; y = 150 would reach 87, so the stack
        // runs down instead: 150, 170 and 190.
        if (y - stackSize * rowHeight - 3 < picTop) y = std::max(y, picTop + rowHeight + 3) + stackIndex * rowHeight;
        else y -= stackIndex * rowHeight;
        const int plateWidth = GetShapeWidth(plate);
        // Moves a plate that would stick out on the right back until it ends at the picture's
        // edge.
        if (x + plateWidth > picRight) x = picRight - plateWidth;
        painter.DrawShape(x, y - 3, plate, kStageMapLayer);
        painter.DrawText(name, x - 6, y - 21, kStageMapLayer, kYellow, Shadow(kYellow));
    }
}

// The two flag points of the flag-point stage, blinking.
void CStageMap::DrawFlagPoints(StageLink* link, CStage* stage) {
    // The points belong to one stage and are left out on the others.
    if (link->FlagPointStage() != stage->StageId()) return;
    for (int k = 0; k < 2; ++k) {
        int x = 0, y = 0, sx = 0, sy = 0;
        // A coordinate of 0 or less marks an unset point.
        if (!link->FlagPoint(k, &x, &y) || x <= 0 || y <= 0 || !MapPoint(x, y, &sx, &sy)) continue;
        // The shape stays the same and the position changes: the flag hops 3 pixels up in every
        // other phase.
        Painter().DrawShape(sx, stagePhase_ ? sy : sy - 3, flagPoints_[k], kStageMapLayer);
    }
}

// Hands the data of a newly entered stage to both maps. It works without open windows, since the
// maps keep the data until a window shows them.
void EnterStageMaps(CMiniMap& mini, CStageMap& big, const char* title, const char* picture, int stageId,
                    bool markers) {
    mini.markers = markers;
    big.stageMarkers = markers;
    mini.SetTitle(title);
    mini.SetPicture(picture);
    big.SetTitle(title);
    // The large map's picture has the mini map's name with "m" added. An empty name stays empty,
    // so that SetStagePicture falls back to the null shape and does not look for a picture called
    // "m".
    std::string twin = picture ? picture : "";
    if (!twin.empty()) twin += "m";
    big.SetStagePicture(twin.c_str());
    // The world pages use this id to find the place to mark as current.
    big.currentStage = stageId;
    CLua& lua = GetLua();
    // A handle of 0 means that the window does not exist, and attaching is skipped.
    if (WndHandle h = lua.GetGlobalNumber("WND_MINIMAP")) mini.Attach(h);
    if (WndHandle h = lua.GetGlobalNumber("WND_STAGEMAP")) big.Attach(h);
}
