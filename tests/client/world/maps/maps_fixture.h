// The maps' test world: the demo maps and Stage rows made by worldkit (plus a hidden-position
// stage), world pages made by "worldkit.py worldpage", box shapes for every marker, plate and
// emblem, the two map windows defined in XML with their Lua globals, a stage, a sprite manager,
// the fake links and a painter that logs every shape by name.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/wnd/ui_painter.h"
#include "client/world/map/stage.h"
#include "client/world/maps/map_marks.h"
#include "client/world/maps/mini_map.h"
#include "client/world/maps/stage_map.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/ui/harness/ui_harness.h"
#include "tests/client/world/fakes/recording_links.h"
#include "tests/support/test_support.h"

namespace maps_test {

// One logged draw: what the maps recorded, the shape named as the shape cache names it (lower
// case, '\' separators), "fill" / "fillhalf" for rectangles and "text" for texts.
struct Drawn {
    std::string what;  // shape name, "fill", "fillhalf", "text"
    int x = 0, y = 0, layer = 0;
    bool alpha = false;
    int scaleX = 0x10000, scaleY = 0x10000;
    int w = 0, h = 0;
    uint32_t colour = 0;
    std::string text;
    int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
};

class DrawLog : public UiPainter {
public:
    void FillRect(int x, int y, int w, int h, uint32_t colour, int layer) override;
    void FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer) override;
    void DrawShape(int x, int y, ShapeHandle* shape, int layer) override;
    void DrawShapeOp(UiShapeOp op, int x, int y, ShapeHandle* shape, int layer, int scaleX, int scaleY,
                     int param) override;
    void DrawText(const char* text, int x, int y, int layer, int colour, int shadow) override;
    void SetClipRect(int x, int y, int w, int h) override;
    int PushClipRect() override;
    int PopClipRect() override;

    std::vector<Drawn> items;
    // The draws of one shape name (short names such as "w033_08" match the name's end).
    std::vector<Drawn> Of(const std::string& name) const;
    int Count(const std::string& name) const { return static_cast<int>(Of(name).size()); }
    void Clear() { items.clear(); }

private:
    std::vector<std::array<int, 4>> clipStack_;
    std::array<int, 4> clip_{0, 0, 4096, 4096};
};

// The character values the tests set per object.
struct CharacterValues {
    bool enemy = false;
    int state = 0, questKind = 0;
    uint32_t playerFlags = 0;
    int classValue = 0;
    std::string name;
};

class MapsWorld {
public:
    static constexpr int kWidth = 1280, kHeight = 720;
    // The windows' places: the mini map's host control and the large map's.
    static constexpr int kMiniLeft = 1100, kMiniTop = 20;
    static constexpr int kStageLeft = 40, kStageTop = 40;

    MapsWorld();
    ~MapsWorld();
    MapsWorld(const MapsWorld&) = delete;
    MapsWorld& operator=(const MapsWorld&) = delete;

    // Content, tables, shapes, windows and the maps; false when a tool failed.
    bool Build();
    // Loads a Stage id: 1 town, 2 field, 3 hidden position (flag 0x20), 4 flag 0x60.
    bool LoadStage(int stageId);
    // An empty stage of width x height pixels (stage id 0).
    void EmptyStage(int width, int height);

    CSprite* SetOwn(int x, int y);
    // A server object of the class code at whole map pixels, registered under the server id.
    CSprite* Add(ClassCode code, uint32_t serverId, int x, int y);
    CharacterValues& Values(const CSprite* o) { return values_[o]; }

    // Draws the windows (the maps through their custom controls) and logs what the maps drew.
    void Draw();
    // DrawAll, then the frame rendered into the harness's buffer.
    void Frame();

    ui_harness::UiHarness& ui() { return *ui_; }
    CWndManager& wnd() { return ui_->Wnd(); }
    CMiniMap& mini() { return *mini_; }
    CStageMap& big() { return *big_; }
    CStage& stage() { return *stage_; }
    CSpriteManager& sprites() { return *sprites_; }
    world_test::RecordingStage& link() { return link_; }
    world_test::RecordingProgression& progression() { return progression_; }
    DrawLog& log() { return log_; }
    CWndBase* MiniHost();
    CWndBase* StageHost();
    CWndBase* MiniWindow();
    CWndBase* StageWindow();
    const std::string& folder() const { return dir_.path(); }
    // Deletes a map the way its owner does.
    void DeleteMini() { mini_.reset(); }
    void DeleteBig() { big_.reset(); }

private:
    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::ScopedChdir> cd_;
    std::unique_ptr<ui_harness::UiHarness> ui_;
    world_test::RecordingStage link_;
    world_test::RecordingProgression progression_;
    std::unique_ptr<CSpriteManager> sprites_;
    std::unique_ptr<CStage> stage_;
    std::unique_ptr<CMiniMap> mini_;
    std::unique_ptr<CStageMap> big_;
    DrawLog log_;
    std::map<const CSprite*, CharacterValues> values_;
    maps::CharacterQueries queries_;
    bool tables_ = false, shapes_ = false;
};

// The world page description the tests build their pages from.
std::string TestWorldPages();

}  // namespace maps_test
