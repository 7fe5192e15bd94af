// What the map entry builds beside the objects: the stage's display name (the record's name with
// the instance's letter and number), the table of named NPC positions, the six point lists of
// mat entries with their spacing rule, and the small rules of placing by cells and of fading
// the hour of day.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The display name of a stage and whether the mini map's and the stage map's overlays show.
struct StageDisplayName {
    std::string text;
    bool overlays = true;
};
// From the stage number (low 16 bits of the map id), the instance number (high 16 bits) and the
// Stage record's name; the name is copied as it stands (never read as a format).
StageDisplayName MakeStageDisplayName(int stageNumber, int instance, const char* recordName);

struct StageCell {
    int x = 0;
    int y = 0;
};

// A point of a point list: its cell and the mat record's value.
struct StagePoint {
    int cellX = 0;
    int cellY = 0;
    int value = 0;
};

// The four point lists of mat indices 20 to 23 and the two of indices 0 and 255.
constexpr int kStagePointLists = 6;
// A point closer than this (the larger of the x and y distances, in cells) to a point of its
// list is not added.
constexpr int kStagePointSpacing = 15;

class StagePlaces {
public:
    // The list of a mat record's index: 0..3 for 20..23, 4 for 0, 5 for 255, -1 for any other.
    static int ListOfMatIndex(int index);
    // Adds the point when it lies more than 15 cells from every point of its list; false when
    // the list is out of range or the point is too close.
    bool AddPoint(int list, const StagePoint& point);
    const std::vector<StagePoint>& Points(int list) const { return lists_[size_t(list)]; }

    // The NPC position table: a name keeps its first cell until the table is emptied.
    void SetNpcCell(const std::string& name, StageCell cell) { npcs_.emplace(name, cell); }
    const StageCell* FindNpc(const std::string& name) const;
    const std::map<std::string, StageCell>& Npcs() const { return npcs_; }

    void Clear();

private:
    std::array<std::vector<StagePoint>, kStagePointLists> lists_;
    std::map<std::string, StageCell> npcs_;
};

// A cell's centre in 16.16 map units: cell x cell size + cell size / 2, computed in 64 bits and
// clamped to the pixels 16.16 holds (a position outside the map is the sprite manager's to
// refuse).
int32_t CellCentreFixed(int64_t cell, int cellSize);

// A facing byte of the game messages (a direction, eight a turn) as the 16.16 facing angle.
inline int32_t FacingAngle(uint8_t facing) { return int32_t(uint32_t(facing) << 21); }

// True when the new hour follows the present one (one more, or 0 after 23): the change fades.
bool HourFollows(int present, int next);
