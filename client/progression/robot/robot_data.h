// The auto-play settings object: one instance, owned by a character (server id, account,
// character name, character id) that names its file. Writing the settings comes with the
// auto-play features; until then Save writes nothing.
#pragma once
#include <cstdint>
#include <string>

class CRobotData {
public:
    // The single object, created on first use; with destroy it is deleted and null is returned.
    static CRobotData* Instance(bool destroy = false);

    void SetOwner(int serverId, const char* account, const char* charName, uint32_t charId);
    // Writes the auto-play settings file (file null: the owner's file). Nothing is written yet;
    // false, also when the owner's names would not make a safe file name.
    bool Save(const char* file);
    // The owner's file name part "<server>_<account>_<character>", or "" when either name is
    // missing or is not a single safe path component.
    std::string OwnerFileStem() const;

    int serverId = 0;
    std::string account;
    std::string charName;
    uint32_t charId = 0;
};

// Fills the shell's table (auto-play entries).
void RegisterProgressionLinks();
