// The own stall's setups (sell and buy rows), saved per server and character when the world is
// left. The rows and the file come with the stall feature; until then nothing is saved.
#pragma once

class CStallList {
public:
    // Writes "save/data/<server><character>.txt" (the character's name one safe path component);
    // false when nothing was written, which is always until the stall feature exists.
    bool Save(int serverNumber, const char* charName) { return false; }

    // Set while the own stall sells (the stall messages set and clear it).
    bool open = false;
};
