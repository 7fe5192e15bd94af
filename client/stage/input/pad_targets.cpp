// The game pad's target cycles over the objects on screen, from left to right.
#include "client/stage/input/pad_targets.h"

#include <algorithm>
#include <vector>

#include "client/stage/picking/stage_picking.h"
#include "client/stage/stage_ui.h"
#include "client/world/map/stage.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/render_state.h"

namespace {
// The visible band inside the game area that the cycles look at (pixels from its edges).
constexpr int kCycleMarginLeft = 32, kCycleMarginRight = 33, kCycleMarginBottom = 2, kCycleMarginTop = 97;
constexpr size_t kCycleCandidatesMax = 256;
}  // namespace

// Gathers the visible candidates that pass the filter, sorts them by x and steps from the
// remembered one. If none qualifies, the current target stays as it is.
void PadTargetCycles::Cycle(int direction, ObjectHandle& remembered, bool (*filter)(CSprite*, CSprite*),
                            std::span<const ObjectHandle> candidates) {
    CSprite* own = context_.OwnCharacter();
    CSpriteManager* sprites = context_.Sprites();
    const CStage* stage = context_.CurrentStage();
    if (!own || !sprites || !stage || !filter) return;
    const MapView view = stage->View();
    const int64_t left = int64_t(view.viewX) + kCycleMarginLeft;
    const int64_t right = int64_t(g_render.screenWidth) + view.viewX - kCycleMarginRight;
    // Map y grows upwards while the view is measured from the top, hence the subtraction from the
    // map height. With map height 2000, viewY 500 and screen height 768, y passes from 730 to
    // 1403.
    const int64_t bottom = int64_t(view.mapHeight) - view.viewY - g_render.screenHeight - kCycleMarginBottom;
    const int64_t top = int64_t(view.mapHeight) - view.viewY - kCycleMarginTop;
    auto visible = [&](const CSprite* o) {
        const int64_t x = o->x >> 16, y = o->y >> 16;
        return x >= left && x <= right && y >= bottom && y <= top;
    };
    // The current target that passes becomes the remembered one; a remembered one gone or off
    // screen is forgotten and the own character is the reference.
    const ObjectHandle currentTarget = context_.CurrentTarget();
    if (CSprite* current = sprites->GetObject(currentTarget); current && filter(own, current))
        remembered = currentTarget;
    const CSprite* reference = sprites->GetObject(remembered);
    if (!reference || !visible(reference)) {
        remembered = 0;
        reference = own;
    }
    const int64_t referenceX = reference->x >> 16;
    struct Candidate {
        ObjectHandle handle;
        int64_t order;
    };
    std::vector<Candidate> found;
    auto consider = [&](ObjectHandle handle) {
        // The cap applies while gathering, before the sort, so what is dropped depends on the
        // candidates' order and not on their distance.
        if (found.size() >= kCycleCandidatesMax) return;
        CSprite* o = sprites->GetObject(handle);
        if (!o || !filter(own, o) || !visible(o)) return;
        // A party set can name one object twice, as the current target and as a member. A second
        // entry would make a step land on the same object again.
        for (const Candidate& c : found)
            if (c.handle == handle) return;
        // Subtracting the reference leaves the sort order unchanged; the sign tells left from
        // right of it.
        found.push_back({handle, (o->x >> 16) - referenceX});
    };
    if (candidates.empty()) {
        for (const auto& [serverId, handle] : sprites->ServerIds()) {
            (void)serverId;
            consider(handle);
        }
    } else {
        for (ObjectHandle handle : candidates) consider(handle);
    }
    if (found.empty()) return;
    // Objects at the same x keep the order they were gathered in.
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
    const int n = int(found.size());
    int at = -1;
    // With nothing remembered the loop is skipped and `at` stays -1. It also stays -1 when the
    // remembered object is on screen but not in the list; the step then starts from that object's
    // x.
    for (int i = 0; i < n && remembered; ++i)
        if (found[size_t(i)].handle == remembered) at = i;
    int next = 0;
    if (at >= 0) {
        next = direction >= 0 ? at + 1 : at - 1;
    } else {
        // From the own character's place: the first one right of it, or the last one left of it.
        const int firstRight = int(std::count_if(found.begin(), found.end(), [](const Candidate& c) { return c.order < 0; }));
        next = direction >= 0 ? firstRight : firstRight - 1;
    }
    // Wraps both ways; adding n keeps a negative remainder in range. With three entries, -1
    // becomes 2 and 3 becomes 0.
    next = (next % n + n) % n;
    remembered = found[size_t(next)].handle;
    context_.SetCurrentTarget(remembered);
    GetStageUi().UpdateNpcInfoWnd(remembered);
}

void PadTargetCycles::CycleEnemy(int direction) { Cycle(direction, remembered_[kEnemy], PickLivingEnemy); }

void PadTargetCycles::CycleObject(int direction) { Cycle(direction, remembered_[kObject], PickNonEnemyNpcOrObject); }

// The own character is always in the set, so the span is never empty, which Cycle would take as a
// request for every object with a server id.
void PadTargetCycles::CycleParty(int direction) {
    CSprite* own = context_.OwnCharacter();
    CSpriteManager* sprites = context_.Sprites();
    if (!own || !sprites) return;
    std::vector<ObjectHandle> set = {own->handle};
    if (const ObjectHandle current = context_.CurrentTarget()) set.push_back(current);
    for (const StagePartyMember& member : context_.PartyMembers())
        if (member.present)
            if (ObjectHandle h = sprites->FindHandleByServerId(member.serverId)) set.push_back(h);
    Cycle(direction, remembered_[kParty], PickAny, set);
}

void PadTargetCycles::CycleFriend(int direction) { Cycle(direction, remembered_[kFriend], PickFriendlyPlayer); }
