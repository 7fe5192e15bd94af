// The test stage's picture exporters (debug setting, console only): item icons, NPC, pet, monster
// and ride figures, object figures of an id range and the area around the test character, each
// rendered into a copy of the frame and saved as a PNG file under the export folder. A file that
// exists is skipped, so an interrupted export resumes; every file is written whole.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/ui_logic/test_stage/export_folder.h"

class CSprite;

enum class ExportKind { ItemIcon, Npc, Pet, Monster, Ride, Object, CharacterArea };

// The kinds as one table: sub-folder of the export folder, file name format, id range (the
// object range is the caller's).
struct ExportKindRow {
    ExportKind kind;
    const char* folder;
    const char* nameFormat;
    int first, last;
};
const ExportKindRow& ExportKindOf(ExportKind kind);
// The kind of an NPC id's figure: pets 3001 to 3500, NPCs 1500 to 2700, monsters otherwise.
ExportKind NpcFigureKind(int npcId);
// The file name of an id of a kind ("npc02700.png").
std::string ExportFileName(ExportKind kind, int id);

// A region of a frame clipped to the screen: negative corners become 0, the width stops at the
// right edge and the height at the bottom. False (nothing copied) when nothing is left.
bool CutScreenRegion(const uint16_t* frame, int screenWidth, int screenHeight, int x, int y, int w, int h,
                     std::vector<uint16_t>* region, int* width, int* height);

// The side of a figure's export square: 60 less the 16.16 scales times the frame offsets (x
// counted twice), computed in 64 bits; the screen's size when it is not in 1..limit.
int FigureExportSide(int32_t scaleX, int32_t scaleY, int frameOffsetX, int frameOffsetY, int limit);

// What the exporters draw with: the production scene renders the game's draw list; tests give a
// scene of their own.
class IExportScene {
public:
    virtual ~IExportScene() = default;
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    // Renders every recorded draw command into a full-screen frame (emptying the list).
    virtual void RenderFrame(std::vector<uint16_t>& frame) = 0;
    // The icon window: made (false when it cannot be), an item's icon shown and drawn, its size,
    // destroyed.
    virtual bool OpenIconWindow() = 0;
    virtual void DrawItemIcon(uint32_t icon, int* width, int* height) = 0;
    virtual void CloseIconWindow() = 0;
    // A figure of an object drawn in the standard export direction: its screen point, scale and
    // the offsets and size of its frame; false without an object definition (or, when the wait
    // action is wanted, without a "wait" action or its first frame).
    struct Figure {
        int screenX = 0, screenY = 0;
        int32_t scaleX = 0x10000, scaleY = 0x10000;
        int frameOffsetX = 0, frameOffsetY = 0, frameWidth = 0, frameHeight = 0;
    };
    virtual bool OpenFigure(bool atCharacter) = 0;
    virtual bool DrawFigure(int32_t objectId, bool needWait, Figure* figure) = 0;
    virtual void CloseFigure() = 0;
    // The map and the test character drawn: its screen point, false without one.
    virtual bool DrawCharacterArea(int* screenX, int* screenY) = 0;
    // The records: an item's icon (0: none) and type, the object of an item's ride row (0: none),
    // an NPC's object (0: none).
    virtual uint32_t ItemIcon(int itemId, uint32_t* type) = 0;
    virtual int32_t RideObject(int itemId) = 0;
    virtual int32_t NpcObject(int npcId) = 0;
};

// The game's scene: the draw list, the icon window 20089, a sprite of object 999 near the own
// character, the item, NPC and ride tables.
IExportScene& GameExportScene();

class PictureExporter {
public:
    PictureExporter(ExportFolder& folder, IExportScene& scene) : folder_(folder), scene_(scene) {}
    // Renders the frame and saves the clipped region as a PNG file of the kind's folder; false
    // (nothing written) when the region is empty or the write failed.
    bool SaveScreenRegionPng(int x, int y, int w, int h, ExportKind kind, const std::string& name);
    // Each stops at the first failure (a folder that cannot be made, a file that cannot be
    // written) with *message saying why, and answers the files written.
    int ExportItemIcons();
    int ExportNpcFigures();
    int ExportRideFigures();
    int ExportObjectFigures(int32_t first, int32_t last);
    // The first free number's file, or none when all 10000 exist.
    int ExportCharacterArea();
    // exportimg: items, NPC figures, rides.
    int ExportImages();
    const std::string& message() const { return message_; }

private:
    bool Prepare(ExportKind kind);
    bool SaveFigure(const IExportScene::Figure& f, ExportKind kind, int id);

    ExportFolder& folder_;
    IExportScene& scene_;
    std::string message_;
    bool failed_ = false;
};
