// The exit labels of a map: for every placed entry whose event sends the player to other stages,
// the names of those stages at the entry's cell, as the mini map and the stage map show them.
// The map file is read only through the map readers (header, entries, event and conversation
// blocks); event chains from the file are walked with a visited set and a cap per walk.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/world/map/map_data.h"

struct ExitLabel {
    uint32_t cellX = 0;
    uint32_t cellY = 0;
    std::string name;       // the destination stage's name
    uint32_t group = 0;     // the trigger's group value
    uint32_t nameCount = 0;  // the number of names kept for its jump point
};

constexpr int kExitLabelMaxNames = 8;
// A jump point within this many cells (in x and in y) of a label with the same group value and
// first name adds no labels.
constexpr int kExitLabelMergeCells = 15;
// Events one walk of a conversation chain visits at most.
constexpr int kExitWalkMaxEvents = 64;
// A map file before this version carries no usable event tables for labels.
constexpr int32_t kExitLabelMinVersion = 0x10003;

// True for the one exit whose label stays hidden: from stage 119 to stage 47.
bool IsHiddenExitPair(int map, int destination);

// The tables the labels read: the current map's destination substitution and the stage names
// (null or empty when the stage has no record).
struct ExitLabelTables {
    std::function<int(int mapId, int value)> substitute;
    std::function<const char*(int stage)> stageName;
};
// The Stage table's mapping and names.
ExitLabelTables StageTableExitLabels();

// Adds the labels of one map to `labels`: `entries` with y as map y, the map's cell size and its
// events (with the conversation block when the file has one).
void CollectExitLabels(const std::vector<MapEntry>& entries, int cellSize, const CMsgEvent& events, uint32_t mapId,
                       const ExitLabelTables& tables, std::vector<ExitLabel>& labels);

// Reads the map file and adds its labels. False (and nothing added) when the file cannot be
// opened, is shorter than its header, has another header text, a version of 0x10002 or older,
// or its entries or event blocks cannot be read.
bool BuildExitLabelsFromFile(const char* fileName, uint32_t mapId, const ExitLabelTables& tables,
                             std::vector<ExitLabel>& labels);
