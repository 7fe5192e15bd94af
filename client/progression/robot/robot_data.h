// The auto-play settings object: one instance, owned by a character (server id, account,
// character name, character id) that names its file. Reading and writing the settings come with
// the auto-play features; until then Load reads and Save writes nothing.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class CRobotData {
public:
    // The single object, created on first use; with destroy it is deleted and null is returned.
    static CRobotData* Instance(bool destroy = false);

    void SetOwner(int serverId, const char* account, const char* charName, uint32_t charId);
    // Writes the auto-play settings file (file null: the owner's file). Nothing is written yet;
    // false, also when the owner's names would not make a safe file name.
    bool Save(const char* file);
    // Reads the auto-play settings file (file null: the owner's file). Reading comes with the
    // auto-play features, as writing does: nothing is read yet; false.
    bool Load(const char* file);
    // The owner's file name part "<server>_<account>_<character>" with both names (held in the
    // client's code page) as UTF-8, or "" when either is missing or refused (UserFileComponent).
    std::string OwnerFileStem() const;
    // The owner's settings file "save/data/RobotData_<server>_<account>_<character>.data", both
    // names as UTF-8; a character name that makes no file name gives its place to the character
    // number. "" when the account name makes none (nothing is then loaded or saved).
    std::string FilePath() const;

    // The auto-play variables by id (integer variables type 1, booleans type 2); setting one
    // marks the store dirty, Save clears the mark once it writes. Unknown ids read 0 and false.
    void SetInt(int id, int value);
    void SetBool(int id, bool value);
    int GetInt(int id) const;
    bool GetBool(int id) const;
    // The int-pair lists by id (type 4): replaced whole; a missing list is empty.
    void SetPairList(int id, std::vector<std::pair<int, int>> pairs);
    const std::vector<std::pair<int, int>>& GetPairList(int id) const;
    bool IsDirty() const { return dirty; }
    void ClearDirty() { dirty = false; }

    int serverId = 0;
    std::string account;
    std::string charName;
    uint32_t charId = 0;
    std::map<int, int> ints;
    std::map<int, bool> bools;
    std::map<int, std::vector<std::pair<int, int>>> pairLists;
    bool dirty = false;
};

// Fills the shell's table (auto-play entries) and registers the progression rows of "game".
void RegisterProgressionLinks();
