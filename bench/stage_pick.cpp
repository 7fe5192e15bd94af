// Picking under the mouse: StagePicking::PickAt (the sprite manager's hit list, the filter of
// NPCs hit only by their box, the ranking rules) beside the sprite manager's hit-list collection
// alone, in the same run, over 500 pickable objects whose frames overlap the mouse point: the
// first 496 are off their pixels there, the last four (an NPC off its pixels, an enemy, a player,
// a house) are hit. The ratio shows what the rules add to the collection.
// bench-link: client_stage
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_paired.h"
#include "client/stage/picking/stage_picking.h"
#include "client/world/chars/char_object.h"
#include "client/world/map/stage.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"

namespace {

constexpr int kObjects = 500;
constexpr int kMouseX = 300, kMouseY = 200;

// A frame covering the mouse point; `hit` says whether the mouse lies on its pixels.
template <class Base>
class FrameObject : public Base {
public:
    bool HitTest(int, int) override { return hit; }
    bool HitTestPrecise(int, int) override { return hit && precise; }
    bool hit = false, precise = true;
};
template <class T>
std::unique_ptr<CSprite> Make() {
    return std::make_unique<FrameObject<T>>();
}

class Context : public StagePicking::Context {
public:
    CSpriteManager* Sprites() override { return sprites; }
    CCharObject* OwnChar() override { return own; }
    const CStage* CurrentStage() override { return stage; }
    int CursorMode() override { return 0; }
    void SetCursorMode(int) override {}
    uint32_t CurrentMapId() override { return 0; }
    CSpriteManager* sprites = nullptr;
    CCharObject* own = nullptr;
    const CStage* stage = nullptr;
};

void BM_PickAtBesideHitList(benchmark::State& state) {
    const ClassCode codes[] = {0x80000202, 0x80000102, 0x80000804, 0x80000204};
    const SpriteFactory factories[] = {Make<CCharObject>, Make<CCharObject>, Make<CHouseObject>, Make<CStaticObject>};
    std::vector<SpriteFactory> previous;
    for (size_t i = 0; i < std::size(codes); ++i) previous.push_back(RegisterSpriteClass(codes[i], factories[i]));
    {
        CSpriteManager sprites;
        sprites.Init();
        CStage stage;
        stage.CreateEmpty(40 * 32, 30 * 32);
        Context context;
        context.sprites = &sprites;
        context.stage = &stage;
        context.own = sprites.CreateBareObject(0x80000202, 0, 100 << 16, 100 << 16, 0, 0, 0)->AsCharObject();
        context.own->pairA = 1;
        sprites.mainPlayer = context.own->handle;
        for (int i = 0; i < kObjects; ++i) {
            const int last = i - (kObjects - 4);
            const ClassCode code = last == 0 ? 0x80000202 : last == 1 ? 0x80000202 : last == 2 ? 0x80000102
                                   : last == 3 ? 0x80000804 : codes[size_t(i % 4)];
            CSprite* o = sprites.CreateBareObject(code, 0, kMouseX << 16, kMouseY << 16, 0, 0, kSpritePickable);
            if (auto* c = o->AsCharObject(); c && last == 1) c->pairA = 2;
            if (auto* f = dynamic_cast<FrameObject<CCharObject>*>(o)) {
                f->hit = last >= 0;
                f->precise = last != 0;
            } else if (auto* s = dynamic_cast<FrameObject<CHouseObject>*>(o)) {
                s->hit = last >= 0;
            }
        }
        StagePicking picking(context);
        int kind = 0, cursor = 0;
        Paired(
            state,
            [&] { benchmark::DoNotOptimize(picking.PickAt(&kind, &cursor, kMouseX, kMouseY)); },
            [&] { benchmark::DoNotOptimize(sprites.PickAt(kMouseX, kMouseY)); }, "pick_at", "hit_list");
        if (kind != 3) state.SkipWithError("the enemy was not picked");
        sprites.DeleteAll();
    }
    for (size_t i = 0; i < std::size(codes); ++i) RegisterSpriteClass(codes[i], previous[i]);
}
BENCHMARK(BM_PickAtBesideHitList)->UseManualTime();

}  // namespace
