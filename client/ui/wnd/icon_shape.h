// Window icons: the icon definitions read from "icon" nodes (four frame sequences of shapes with
// hold counts, draw flags, tint values and offsets) and CIconShape, one drawable picture of a
// window (main icon, frame piece, extra icon of a control) that animates a definition's
// sequences, or shows its own pixel block or an outside shape.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct ShapeHandle;

// One frame of a sequence. Without "SCROVER" the last node links back to the first.
struct IconFrameNode {
    uint16_t hold = 1;   // frames to show it
    uint16_t index = 0;  // 0, 1, 2, ... in file order
    ShapeHandle* shape = nullptr;  // of the manager's icon shape cache; null: drawn as nothing
    IconFrameNode* next = nullptr;
};

// The frame nodes of one definition's four sequences, owned together. A state that names
// another state's sequence points at the same nodes (shared = 1), so they are freed once. Icons
// hold the set with shared ownership: a definition replaced or cleared while an icon still
// shows it stays alive until the last icon lets go.
struct IconSequenceSet {
    IconFrameNode* first[4] = {};  // per state: normal, focus, down, disable
    uint8_t shared[4] = {};
    std::vector<std::unique_ptr<IconFrameNode>> nodes;
};

// Attrib bits of icons.
enum IconAttrib : uint32_t {
    kIconAttribLevel = 0x1,        // colour level (SetDrawLevel)
    kIconAttribStretch = 0x2,      // stretch to the given width and height
    kIconAttribScale = 0x4,        // the stored x/y scale
    kIconAttribDouble = 0x8,       // plain, then additive
    kIconAttribTranslucent = 0x10,  // the level as opacity
    kIconAttribAdditive = 0x20,
    kIconAttribMix = 0x80,         // plain drawing while "ShowWndMix" is 1
    kIconAttribThemeTint = 0x100,  // palette shift 0 from the icon colour
    kIconAttribAltLevel = 0x200,   // draw-op 24
    kIconAttribTint = 0x400,       // palette shift 0 and 1 from the base and mask values
};

struct IconDefinition {
    int32_t xOffset = 0, yOffset = 0;
    const char* folder = "";  // normalised "dir", in the manager's string arena
    uint32_t attrib = 0;
    int32_t baseBias = 0;
    uint16_t baseColor = 0;
    uint8_t baseRange = 0;
    int32_t maskBias = 0;
    uint16_t maskColor = 0;
    uint8_t maskRange = 0;
    std::shared_ptr<const IconSequenceSet> sequences;  // never null for a read definition
    int32_t miscAttrib = 0;
};

// The icon colour of the current theme (0: icons with attrib 0x100 draw plainly).
uint32_t GetIconColor();
void SetIconColor(uint32_t colour);
// Reads the Lua global "ShowWndMix" for the icons drawn in this frame (once a frame, before the
// windows are drawn); 0 while no Lua state exists.
void RefreshIconDrawSettings();
int IconShowWndMix();

class CIconShape {
public:
    CIconShape() = default;

    // Releases owned data; with a definition takes its values and sequences and starts on the
    // normal sequence's first node; with null clears everything (draws nothing).
    void Init(const IconDefinition* definition);
    // The first node of the state's sequence; a state the definition leaves out shows the
    // normal sequence.
    void SetFrame(int state);
    // Once a frame: counts the current node's hold down and moves on when it runs out.
    void Animate();
    void Draw(int x, int y, int plane, int width, int height);
    void SetOffset(int x, int y) { xOffset = x, yOffset = y; }
    int GetWidth() const;
    int GetHeight() const;
    // A copy of the pixel block (and of the alpha mask when given: as many bytes as the pixel
    // block, a pixel's alpha 0 to 31 at its own byte offset); nothing when pixels is null or the
    // size is outside 1 to 16384 on a side.
    void SetBitmap(const uint16_t* pixels, int width, int height, const uint8_t* mask);
    // Shows the shape without owning it.
    void SetShape(ShapeHandle* shape);
    // Shows a shape the icon owns (a wrapped bitmap), freed with FreeShape by the last owner.
    void SetOwnedShape(ShapeHandle* shape);
    void ReleaseOwned();
    ShapeHandle* CurrentShape() const { return currentShape; }
    const IconFrameNode* CurrentNode() const { return current; }

    // Fields, in the order of the design. Copies share the owned blocks.
    uint32_t attrib = 0;
    int32_t baseBias = 0;
    uint16_t baseColor = 0;
    uint8_t baseRange = 0;
    int32_t maskBias = 0;
    uint16_t maskColor = 0;
    uint8_t maskRange = 0;
    int32_t xOffset = 0, yOffset = 0;
    int32_t level = 16;
    std::shared_ptr<const IconSequenceSet> sequences;
    const IconFrameNode* current = nullptr;
    int32_t holdCounter = 0;
    ShapeHandle* currentShape = nullptr;
    int32_t xScale = 0x10000, yScale = 0x10000;
    int32_t bitmapWidth = 0, bitmapHeight = 0;
    std::shared_ptr<uint16_t[]> pixels;
    std::shared_ptr<uint8_t[]> mask;
    uint8_t owns = 0;
    int32_t miscAttrib = 0;

private:
    void StartNode(const IconFrameNode* node);
    std::shared_ptr<ShapeHandle> ownedShape_;
};
