// The look pairs, the two fixed looks and the OBJECT ids of looks.
#include "client/world/chars/char_look.h"

void CharLook::Init(int32_t value) {
    Clear();
    pairs[1] = {value, 0};
}

void CharLook::SetSlot(int n, int32_t value, int32_t extra) {
    if (n >= 0 && n < kPairs) pairs[n] = {value, extra};
}

CharLookPair CharLook::GetSlot(int n) const { return n >= 0 && n < kPairs ? pairs[n] : CharLookPair{}; }

bool CharLook::SetSlot1Default(bool force) {
    // A body already chosen is kept unless the caller forces the default.
    if (pairs[1].value != 0 && !force) return false;
    pairs[1] = {kDefaultBody, 0};
    return true;
}

void CharLook::ToShapeIds() {
    // Not idempotent: a second call adds the base again, so 264 becomes 20264 and then 40264.
    for (int n = 0; n < kPairs - 1; ++n) {
        if (pairs[n].value > 0) pairs[n].value += kShapeIdBase;
        if (pairs[n].extra > 0) pairs[n].extra += kShapeIdBase;
    }
}

CharLook CharLook::MakeBodyOnly(int32_t body) {
    CharLook look;
    look.Init(body);
    return look;
}

namespace {

CharLook MakeLook(const int32_t (&values)[CharLook::kPairs]) {
    CharLook look;
    for (int n = 0; n < CharLook::kPairs; ++n) look.pairs[n].value = values[n];
    return look;
}

}  // namespace

const CharLook& GetDefaultLookA() {
    static const CharLook look = MakeLook({20127, 20263, 0, 0, 0, 0, 20058, 0});
    return look;
}

const CharLook& GetDefaultLookB() {
    static const CharLook look = MakeLook({0, 20129, 0, 0, 0, 0, 0, 0});
    return look;
}

int32_t LookBandBase(int32_t look) {
    // The first band maps 22000 to 70000 and the second maps 24500 to 90000. The 20000 ids between
    // them hold the eight sex, pose and hand variants of 2500 looks each.
    if (look >= 22000 && look <= 24499) return look + 48000;
    if (look >= 24500 && look <= 26999) return look + 65500;
    if (look >= 27001 && look <= 29500) return look + 87000;
    if (look >= 29501 && look <= 32000) return look + 110500;
    return 0;
}

int32_t LookToShapeId(int32_t look, int sex, int pose, int hand) {
    if (look == 0) return 0;
    const int32_t ride = pose == 1 ? 5000 : 0;
    // Sex steps by 10000, riding by 5000 and hand by 2000: look 20127 for sex 1, riding, hand 0
    // gives 35127.
    if (look < 22000) return look + (5 * sex + hand) * 2000 + ride;
    // Here sex steps by 10000 and hand by 2500, so look 22010 for sex 1, standing, hand 1 gives
    // 70010 + 12500 = 82510.
    return LookBandBase(look) + (hand + 4 * sex) * 2500 + ride;
}
