// The picture exporters: one table of kinds, the region cut from a rendered frame, the loops over
// items, NPCs, rides and objects that skip existing files.
#include "client/ui_logic/test_stage/picture_exporters.h"

#include <algorithm>

#include "engine/util/format_checked.h"

namespace {

// Turns game pictures into numbered PNG files. An export prepares its folder, opens what it needs
// in the scene, walks a range of ids, draws those that have no file yet, and cuts a rectangle out
// of the freshly rendered frame. Folder and file errors set failed_, which ends the loop and keeps
// ExportImages from starting the next export, while an id that cannot be drawn is merely passed
// over. The public exports return how many files they wrote and clear failed_ when they start.
constexpr ExportKindRow kExportKinds[] = {
    {ExportKind::ItemIcon, "item", "item%05d.png", 1, 90000},
    {ExportKind::Npc, "npc", "npc%05d.png", 1500, 2700},
    {ExportKind::Pet, "pet", "pet%05d.png", 3001, 3500},
    {ExportKind::Monster, "mon", "mon%05d.png", 1, 35000},
    {ExportKind::Ride, "ride", "ride%05d.png", 1, 90000},
    {ExportKind::Object, "obd", "obd%05d.png", 1, 0},
    {ExportKind::CharacterArea, "char", "char%05d.png", 1, 10000},
};
constexpr ExportKind kNpcKinds[] = {ExportKind::Npc, ExportKind::Pet, ExportKind::Monster};
constexpr uint32_t kRideItemTypes[] = {24, 25};
// Rows a figure picture keeps below the figure's screen point; also the starting size in
// FigureExportSide.
constexpr int kFigureBase = 60;
constexpr int kObjectMargin = 10;
constexpr int kAreaSide = 250, kAreaLeft = 125, kAreaAbove = 175;

}  // namespace

// A kind without a row gets the first one, the item icons, so the reference is valid for any
// value.
const ExportKindRow& ExportKindOf(ExportKind kind) {
    for (const ExportKindRow& row : kExportKinds)
        if (row.kind == kind) return row;
    return kExportKinds[0];
}

// Ids outside the pet and NPC ranges count as monsters: 2700 is an NPC, 2701 a monster, 3001 a
// pet.
ExportKind NpcFigureKind(int npcId) {
    for (ExportKind kind : {ExportKind::Pet, ExportKind::Npc}) {
        const ExportKindRow& row = ExportKindOf(kind);
        if (npcId >= row.first && npcId <= row.last) return kind;
    }
    return ExportKind::Monster;
}

std::string ExportFileName(ExportKind kind, int id) { return FormatCheckedString(ExportKindOf(kind).nameFormat, id); }

bool CutScreenRegion(const uint16_t* frame, int screenWidth, int screenHeight, int x, int y, int w, int h,
                     std::vector<uint16_t>* region, int* width, int* height) {
    // A negative origin moves to 0 while the size stays: x -20 with w 100 takes columns 0 to 99.
    // Only the right and bottom edges shorten the region: x 750 with w 100 on a screen 800 wide
    // leaves 50. Nothing is written to the outputs when no pixel remains.
    x = std::max(x, 0);
    y = std::max(y, 0);
    const int64_t cutWidth = std::min<int64_t>(w, int64_t{screenWidth} - x);
    const int64_t cutHeight = std::min<int64_t>(h, int64_t{screenHeight} - y);
    if (!frame || cutWidth <= 0 || cutHeight <= 0) return false;
    region->assign(size_t(cutWidth) * size_t(cutHeight), 0);
    for (int64_t row = 0; row < cutHeight; ++row)
        std::copy_n(frame + (y + row) * screenWidth + x, cutWidth, region->data() + row * cutWidth);
    *width = int(cutWidth);
    *height = int(cutHeight);
    return true;
}

int FigureExportSide(int32_t scaleX, int32_t scaleY, int frameOffsetX, int frameOffsetY, int limit) {
    // Offsets left of and above the point are negative and so enlarge the side. At scale 65536
    // (1.0), offsets -40 and -100 give 60 + 80 + 100 = 240. A result of 0 or less, or above the
    // limit, becomes the limit, which is the full screen side.
    const int64_t t = kFigureBase - ((int64_t{scaleX} * frameOffsetX * 2) >> 16) - ((int64_t{scaleY} * frameOffsetY) >> 16);
    return t > 0 && t <= limit ? int(t) : limit;
}

bool PictureExporter::Prepare(ExportKind kind) {
    const char* sub = ExportKindOf(kind).folder;
    if (!folder_.Prepare(sub, &message_)) {
        failed_ = true;
        return false;
    }
    // Runs only once the folder is known to open, and before this export creates temporary files
    // of its own.
    folder_.RemoveStaleTemporaries(sub);
    return true;
}

// Two kinds of false come back: an empty region or short frame leaves failed_ alone, so the loop
// goes on with the next id, while a failed write sets it and stops the export.
bool PictureExporter::SaveScreenRegionPng(int x, int y, int w, int h, ExportKind kind, const std::string& name) {
    std::vector<uint16_t> frame, region;
    scene_.RenderFrame(frame);
    const int screenWidth = scene_.ScreenWidth(), screenHeight = scene_.ScreenHeight();
    // CutScreenRegion trusts the screen size for its indexing and cannot see the vector's length,
    // so a short frame has to be refused here.
    if (frame.size() < size_t(std::max(screenWidth, 0)) * size_t(std::max(screenHeight, 0))) return false;
    int width = 0, height = 0;
    if (!CutScreenRegion(frame.data(), screenWidth, screenHeight, x, y, w, h, &region, &width, &height)) return false;
    if (folder_.WritePng(ExportKindOf(kind).folder, name, region.data(), width, height, nullptr, &message_)) return true;
    failed_ = true;
    return false;
}

int PictureExporter::ExportItemIcons() {
    failed_ = false;
    // The window is opened last, so this early return never leaves one open.
    if (!Prepare(ExportKind::ItemIcon) || !scene_.OpenIconWindow()) return 0;
    const ExportKindRow& row = ExportKindOf(ExportKind::ItemIcon);
    int written = 0;
    for (int id = row.first; id <= row.last && !failed_; ++id) {
        uint32_t type = 0;
        const uint32_t icon = scene_.ItemIcon(id, &type);
        if (!icon) continue;
        const std::string name = ExportFileName(row.kind, id);
        // Checked before drawing, so a repeated export only adds missing pictures; a file must be
        // deleted to be made anew.
        if (folder_.Exists(row.folder, name)) continue;
        int width = 0, height = 0;
        scene_.DrawItemIcon(icon, &width, &height);
        if (SaveScreenRegionPng(0, 0, width, height, row.kind, name)) ++written;
    }
    scene_.CloseIconWindow();
    return written;
}

bool PictureExporter::SaveFigure(const IExportScene::Figure& f, ExportKind kind, int id) {
    const int width = FigureExportSide(f.scaleX, f.scaleY, f.frameOffsetX, f.frameOffsetY, scene_.ScreenWidth());
    const int height = FigureExportSide(f.scaleX, f.scaleY, f.frameOffsetX, f.frameOffsetY, scene_.ScreenHeight());
    // The point sits at the middle column with 60 rows from it to the bottom edge. For a point at
    // 400, 400 and a side of 240, the cut starts at 280, 220 and ends before row 460.
    const int64_t x = int64_t{f.screenX} - width / 2;
    const int64_t y = int64_t{f.screenY} - height + kFigureBase;
    return SaveScreenRegionPng(int(std::clamp<int64_t>(x, 0, INT32_MAX)), int(std::clamp<int64_t>(y, 0, INT32_MAX)),
                               width, height, kind, ExportFileName(kind, id));
}

int PictureExporter::ExportNpcFigures() {
    failed_ = false;
    // An id's kind is known only inside the loop, so all three folders must be ready before the
    // sprite is created.
    for (ExportKind kind : kNpcKinds)
        if (!Prepare(kind)) return 0;
    if (!scene_.OpenFigure(false)) return 0;
    // The monster range, 1 to 35000, encloses the NPC and pet ranges, so one pass reaches all
    // three kinds.
    const ExportKindRow& all = ExportKindOf(ExportKind::Monster);
    int written = 0;
    for (int id = all.first; id <= all.last && !failed_; ++id) {
        const int32_t object = scene_.NpcObject(id);
        if (!object) continue;
        const ExportKind kind = NpcFigureKind(id);
        if (folder_.Exists(ExportKindOf(kind).folder, ExportFileName(kind, id))) continue;
        IExportScene::Figure figure;
        if (!scene_.DrawFigure(object, false, &figure)) continue;
        if (SaveFigure(figure, kind, id)) ++written;
    }
    scene_.CloseFigure();
    return written;
}

int PictureExporter::ExportRideFigures() {
    failed_ = false;
    if (!Prepare(ExportKind::Ride) || !scene_.OpenFigure(false)) return 0;
    const ExportKindRow& row = ExportKindOf(ExportKind::Ride);
    int written = 0;
    for (int id = row.first; id <= row.last && !failed_; ++id) {
        uint32_t type = 0;
        // Only the type matters here; the returned icon is ignored, so a ride item without an icon
        // is still exported.
        scene_.ItemIcon(id, &type);
        if (std::find(std::begin(kRideItemTypes), std::end(kRideItemTypes), type) == std::end(kRideItemTypes)) continue;
        const int32_t object = scene_.RideObject(id);
        if (!object || folder_.Exists(row.folder, ExportFileName(row.kind, id))) continue;
        IExportScene::Figure figure;
        if (!scene_.DrawFigure(object, false, &figure)) continue;
        if (SaveFigure(figure, row.kind, id)) ++written;
    }
    scene_.CloseFigure();
    return written;
}

int PictureExporter::ExportObjectFigures(int32_t first, int32_t last) {
    failed_ = false;
    // An empty or non-positive range is refused before any folder or sprite is touched. The range
    // comes from the caller, as the table row ends at 0.
    if (first < 1 || last < first || !Prepare(ExportKind::Object) || !scene_.OpenFigure(true)) return 0;
    const ExportKindRow& row = ExportKindOf(ExportKind::Object);
    int written = 0;
    // A 64-bit counter lets the loop end when last is INT32_MAX, where a 32-bit one would
    // overflow.
    for (int64_t id = first; id <= last && !failed_; ++id) {
        const std::string name = ExportFileName(row.kind, int(id));
        if (folder_.Exists(row.folder, name)) continue;
        IExportScene::Figure f;
        if (!scene_.DrawFigure(int32_t(id), true, &f)) continue;
        // The cut follows the shape's own frame with 10 pixels around it. At scale 65536, a point
        // at 400, offset -40 and frame width 80 give x 350 and width 100.
        const int64_t x = int64_t{f.screenX} + ((int64_t{f.frameOffsetX} * f.scaleX) >> 16) - kObjectMargin;
        const int64_t y = int64_t{f.screenY} + ((int64_t{f.frameOffsetY} * f.scaleY) >> 16) - kObjectMargin;
        const int64_t w = int64_t{f.frameWidth} + 2 * kObjectMargin, h = int64_t{f.frameHeight} + 2 * kObjectMargin;
        const auto fit = [](int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        if (SaveScreenRegionPng(fit(x), fit(y), fit(w), fit(h), row.kind, name)) ++written;
    }
    scene_.CloseFigure();
    return written;
}

int PictureExporter::ExportCharacterArea() {
    failed_ = false;
    if (!Prepare(ExportKind::CharacterArea)) return 0;
    const ExportKindRow& row = ExportKindOf(ExportKind::CharacterArea);
    // Takes the lowest free number, so a gap left by a deleted file is filled first and no earlier
    // picture is replaced.
    int number = row.first;
    while (number <= row.last && folder_.Exists(row.folder, ExportFileName(row.kind, number))) ++number;
    if (number > row.last) {
        message_ = FormatCheckedString("export folder %s is full.", folder_.FolderPath(row.folder));
        return 0;
    }
    int x = 0, y = 0;
    if (!scene_.DrawCharacterArea(&x, &y)) return 0;
    // The character's point lands at column 125, row 175 of the 250 square: a point at 400, 300
    // starts the cut at 275, 125. Near the left or top edge the start goes negative and
    // CutScreenRegion moves it to 0.
    return SaveScreenRegionPng(x - kAreaLeft, y - kAreaAbove, kAreaSide, kAreaSide, row.kind,
                               ExportFileName(row.kind, number))
               ? 1
               : 0;
}

int PictureExporter::ExportImages() {
    int written = ExportItemIcons();
    // Tested after each step because the next export clears failed_. An icon window that does not
    // open returns 0 without setting it, so the figures are still exported.
    if (!failed_) written += ExportNpcFigures();
    if (!failed_) written += ExportRideFigures();
    return written;
}
