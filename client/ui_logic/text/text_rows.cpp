// The text rows of the "game" library.
#include "client/ui_logic/text/text_rows.h"

#include <cstdio>

#include "client/data/strings/msg_format.h"
#include "client/data/strings/string_tables.h"
#include "client/stage/stage_proc.h"

namespace {

uint32_t CurrentMap() { return CurrentStageProc ? CurrentStageProc->currentMapId : 0; }

// The map-variant texts: the id ranges whose text is followed by a variant's letter (and a
// number counted from the range's start).
struct VariantText {
    int32_t first, last;
    int letter;       // the k of GetMapVariantLetter
    int32_t numberBase;  // 0: no number; else the number is id - numberBase
};
constexpr VariantText kVariantTexts[] = {
    {5797, 5797, 1, 0}, {5798, 5798, 2, 0}, {5802, 5806, 0, 5801}, {5807, 5811, 0, 5806}, {5813, 5815, 0, 5812},
};

}  // namespace

char GetMapVariantLetter(uint32_t mapId, int k) {
    if (k == 0) return mapId >= 141 && mapId <= 144 ? 'B' : mapId >= 241 && mapId <= 244 ? 'C' : 'A';
    switch (mapId) {
        case 41: return k == 1 ? 'B' : 'C';
        case 141: return k == 1 ? 'A' : 'C';
        case 241: return k == 1 ? 'A' : 'B';
        default: return 'A';
    }
}

LuaPushed GetString(lua_State* L, LuaInt id, LuaOpt<std::string_view> first, LuaOpt<std::string_view> second) {
    const int given = lua_gettop(L);
    if (given > 3) {
        LuaPushTop(L);
        return {1};
    }
    std::string text;
    if (given == 3) {
        text = MsgStringF(id.value, first.value, second.value);
    } else if (given == 2) {
        text = MsgStringF(id.value, first.value);
    } else {
        const char* plain = GetMsgString(id.value);
        text = plain ? plain : "";
        for (const VariantText& v : kVariantTexts) {
            if (id.value < v.first || id.value > v.last) continue;
            text += GetMapVariantLetter(CurrentMap(), v.letter);
            if (v.numberBase) text += std::to_string(id.value - v.numberBase);
            break;
        }
    }
    lua_pushlstring(L, text.data(), text.size());
    return {1};
}

int32_t GetStrLen(std::string_view text) { return static_cast<int32_t>(text.size()); }

std::string TimeString(LuaInt a, LuaInt b) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", a.value, b.value);
    return text;
}
