// Dressed characters from a text description.
#include "client/world/chars/char_figures.h"

#include <charconv>

#include "client/world/chars/char_object.h"
#include "client/world/objects/sprite_manager.h"
#include "engine/pak/pak.h"

namespace {

// The limit applies after a '#' comment has been cut off, so only the part that is parsed counts
// toward it.
constexpr size_t kMaxLineBytes = 1024;
constexpr int32_t kMaxMapPixel = 1 << 15;  // far beyond any map; keeps x << 16 inside 32 bits

// A whole decimal number in [low, high].
bool Number(std::string_view s, int64_t low, int64_t high, int64_t* out) {
    // Twelve characters hold the ten digits of INT32_MAX with room to spare and cannot overflow
    // the int64_t.
    if (s.empty() || s.size() > 12) return false;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end check rejects trailing characters, so "12x" fails instead of reading as 12.
    if (ec != std::errc() || end != s.data() + s.size() || v < low || v > high) return false;
    *out = v;
    return true;
}

template <class T>
bool Field(std::string_view s, int64_t low, int64_t high, T* out) {
    // The range is checked at 64 bits before the cast, so 256 for a byte field is refused rather
    // than stored as 0. The caller's high must fit T.
    int64_t v = 0;
    if (!Number(s, low, high, &v)) return false;
    *out = static_cast<T>(v);
    return true;
}

bool Look(std::string_view s, CharLook* look) {
    // Cleared first, so values not listed stay {0, 0}. For "20127,20263/5" pair 0 becomes {20127,
    // 0} and pair 1 becomes {20263, 5}.
    look->Clear();
    for (int n = 0; n < CharLook::kPairs && !s.empty(); ++n) {
        const size_t comma = s.find(',');
        std::string_view item = s.substr(0, comma);
        s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
        const size_t slash = item.find('/');
        int32_t first = 0, second = 0;
        if (!Field(item.substr(0, slash), 0, INT32_MAX, &first)) return false;
        if (slash != std::string_view::npos && !Field(item.substr(slash + 1), 0, INT32_MAX, &second)) return false;
        look->SetSlot(n, first, second);
    }
    // Text left after eight values means there were too many, and the word fails.
    return s.empty();
}

bool Word(std::string_view word, CharFigure* f, bool* haveAt) {
    const size_t eq = word.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key == "at") {
        const size_t comma = value.find(',');
        if (comma == std::string_view::npos) return false;
        *haveAt = true;
        return Field(value.substr(0, comma), 0, kMaxMapPixel, &f->x) &&
               Field(value.substr(comma + 1), 0, kMaxMapPixel, &f->y);
    }
    if (key == "object") return Field(value, 1, INT32_MAX, &f->object);
    if (key == "sex") return Field(value, 0, 1, &f->sex);
    if (key == "hair") return Field(value, 0, 255, &f->hairStyle);
    if (key == "haircolour") return Field(value, 0, 255, &f->hairColour);
    if (key == "skin") return Field(value, 0, 255, &f->skin);
    if (key == "height") return Field(value, 0, 255, &f->height);
    if (key == "ride") return Field(value, 0, 65535, &f->ride);
    if (key == "facing") return Field(value, 0, 255, &f->facing);
    if (key == "look") return Look(value, &f->look);
    // An unknown key fails the whole line, so a misspelt key is reported through badLine rather
    // than ignored.
    return false;
}

}  // namespace

bool ParseCharFigures(std::string_view text, std::vector<CharFigure>* out, int* badLine) {
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Blank and comment lines count too, so the number matches what a text editor shows.
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        CharFigure f;
        bool haveAt = false, any = false, ok = line.size() <= kMaxLineBytes;
        while (ok) {
            // '\r' is a separator here, so files with CRLF line ends parse the same way.
            const size_t start = line.find_first_not_of(" \t\r");
            if (start == std::string_view::npos) break;
            line = line.substr(start);
            const size_t stop = line.find_first_of(" \t\r");
            ok = Word(line.substr(0, stop), &f, &haveAt);
            any = true;
            line = stop == std::string_view::npos ? std::string_view() : line.substr(stop);
        }
        if (!any && ok) continue;
        // A line that has words but no at= is an error, because a figure has no default place.
        if (!ok || !haveAt) {
            if (badLine) *badLine = number;
            return false;
        }
        out->push_back(f);
    }
    return true;
}

bool LoadCharFigures(const char* path, std::vector<CharFigure>* out, int* badLine) {
    if (!path) return false;
    const int handle = PakOpen(path, 0);
    if (handle < 0) return false;
    std::string text;
    const bool read = PakReadWhole(handle, text);
    // Closed whether or not the read worked; parsing needs only the text.
    PakClose(handle);
    return read && ParseCharFigures(text, out, badLine);
}

CCharObject* PlaceCharFigure(CSpriteManager& sprites, const CharFigure& f) {
    CSprite* s = sprites.CreateObject(f.object, 0, f.x << 16, f.y << 16, 0, 0);
    // The cast of a null sprite is null too, so one test covers a failed creation and an OBJECT of
    // another class.
    auto* c = dynamic_cast<CCharObject*>(s);
    if (!c) {
        // A sprite of another class is removed again, so a failed call leaves nothing behind in
        // the manager.
        if (s) sprites.DeleteObject(s->handle);
        return nullptr;
    }
    // Positional: height goes into bodyForm and skin into face, which SetLookBytes stores as
    // heightIndex and skinColor.
    c->SetLookBytes({f.sex, f.hairStyle, f.height, f.skin, f.hairColour});
    c->rideId = f.ride;
    // The layers must exist before RebuildLook, which returns at once without them. The ride id
    // and look are also set first because the rebuild reads them.
    c->EnableDollLayers(true);
    c->SetLook(f.look);
    c->RebuildLook(CCharObject::kRebuildAll);
    c->SetDirection(f.facing << 16);
    return c;
}

int PlaceCharFigures(CSpriteManager& sprites, const std::vector<CharFigure>& figures) {
    int placed = 0;
    // A figure that fails adds 0 and the rest are still placed.
    for (const CharFigure& f : figures) placed += PlaceCharFigure(sprites, f) != nullptr;
    return placed;
}
