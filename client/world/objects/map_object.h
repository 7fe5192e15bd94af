// The objects that stand on the map (scenery, houses, speech bubbles and everything derived from
// them) with their layer bands, depth-tested draws, shadows, lights and positioned sounds, and the
// two screen objects drawn over them: floating numbers and texts.
#pragma once
#include <cstdint>
#include <string>

#include "client/world/map/map_view.h"
#include "client/world/objects/sprite.h"

// Draw layers of the bands a map object falls into.
constexpr int kShadowLayer = 182;
constexpr int kLightLayer = 3964;
// Colour of the highlight pass in the proc's highlight mode (RGB565).
constexpr uint32_t kHighlightColour = 0x07E8;
// Colour the shadow is tinted towards.
constexpr uint32_t kShadowColour = 7;

// The view of the current stage that map objects draw in (all 0 without a stage).
MapView CurrentMapView();

// The draw-command layer of an object with draw layer `layer` and sprite flags `flags` at map y
// `y` (pixels) in a view whose lower edge is at map y `viewBottom`.
int MapDrawLayer(int32_t layer, uint32_t flags, int viewBottom, int y);

// The shadow's file name of a frame's shape ("SHAPE\MONSTER\ABC.SHP" -> "MONSTER\ABs.shp", "ABm"
// mirrored); false when the folder is shorter than its six-character prefix or the name is empty.
// Whether map objects draw their shadows: the game window's shadow switch, on while no game
// window is registered (tools and tests that draw the world alone).
bool MapShadowsShown();
bool MapShadowName(const char* shapeName, bool mirrored, std::string* out);

// 0xRRGGBB to RGB565.
uint32_t ColourTo565(uint32_t rgb);

class CMapObject : public CSprite {
public:
    void Draw() override;
    void Update() override;
    bool HitTest(int x, int y) override;
    void PlaySound(const char* name, int volume) override;
    void OnCreated() override;
    void OnRemoved() override;
    void GetScreenPos(int* x, int* y) override;

    int GetDrawLayer(int mapY) const;
    void SetSecondOccupation(int v) { secondOccupation = v < 0 ? -v : v; }
    // Starts the light animation (from >= 0); 0 ticks ends it at once at `to`.
    void StartLightAnimation(int from, int to, int delay, int ticks);

    int32_t occupation = 0;
    int32_t lightId = 0;
    int32_t lightIntensity = 32;
    int32_t lightFrom = -1, lightTo = 0, lightDelay = 0, lightTicks = 0, lightCount = 0;
    int32_t secondOccupation = 0;
    uint8_t lightFollowsHeight = 0;
    ShapeHandle* shadowShape = nullptr;
    // Beside the design's fields: the shadow's name could not be made (never tried again).
    bool shadowRefused = false;

protected:
    // One tick of the light animation.
    void StepLightAnimation();
    // The shadow under the object's ground point (sx, gy + vo), loaded on first use.
    void DrawShadow(int sx, int groundY);
    // The light at the ground point.
    void AddOwnLight(int sx, int groundY);
    // The plain draw of the small variants: the current shape at layer `layer`, mirrored or not,
    // with the palette shift of the definition when flag 0x2000 is set.
    void DrawPlain(int sx, int sy, int layer, ShapeHandle* shape);
};

class CHouseIn : public CMapObject {
public:
    void Draw() override;
};

class CHouseOut : public CMapObject {
public:
    void Draw() override;
};

class CTextSprite;

class CSpeechBubble : public CMapObject {
public:
    void Draw() override;
    void ShowText(const char* text, uint32_t rgb, int layer, int dx, int dy, int lifeTicks);
    void SetBubble(int32_t objectIdValue, const char* text, uint32_t rgb, int dx, int dy);
    void SetTextColour(uint32_t rgb);
    void DrawOffsetWithText(int dx, int dy, int tx, int ty);
    CTextSprite* Text() const;

    ObjectHandle textObject = 0;
};

class CHPSprite : public CSprite {
public:
    void Draw() override;
    void Update() override;

    int32_t style = 0;
    int32_t value = 0;
};

class CTextSprite : public CSprite {
public:
    void Draw() override;
    void Update() override;
    void DrawOffset(int dx, int dy) override;

    void SetText(const char* value) { text = value ? value : ""; }
    int GetTextWidth() const;
    int GetTextHeight() const;
    void DrawText(int p, int q);

    int32_t colour = 0;
    int32_t background = 0;
    int32_t font = 0;
    std::string text;
    uint8_t backgroundFlag = 0;
    uint8_t mapCoordinates = 0;
    int32_t wrapWidth = 0;
    int32_t lineLimit = 0;
    uint8_t centreX = 0, centreY = 0;

private:
    // What DrawText measures of the text, kept with everything the measures depend on: the
    // text, the font slot asked for, the cell widths of the font actually selected and the
    // character set. Whichever of them changes, the text is measured again; a text that stays
    // as it is (most of them, drawn every frame) is not.
    struct TextMeasure {
        std::string text;
        int font = -1, wideWidth = -1, halfWidth = -1, charSet = -1;
        int width = 0;    // pixels, without the 4 of the frame
        int columns = 0;  // display columns
    };
    // The measures in the font selected now (the caller selects the object's font).
    const TextMeasure& Measured() const;
    mutable TextMeasure measure_;
};
