// The auto-play settings store: one instance holding every setting of the robot as typed
// variables by id, owned by a character (server number, account, character name and number) that
// names its file under save/data, where it is loaded when the world is entered and saved while
// dirty.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "client/progression/robot/robot_vars.h"

class CRobotData {
public:
    // The single store, created empty on first use; with destroy it is deleted (with every
    // variable) and null is returned.
    static CRobotData* Instance(bool destroy = false);

    // ---- readers: a missing id, a variable of another type or an index outside the list gives
    // 0 (texts: null) ----
    int32_t GetInt(uint32_t id) const;
    uint8_t GetBool(uint32_t id) const;
    const char* GetString(uint32_t id) const;
    int64_t GetInt64(uint32_t id) const;
    int32_t GetListCount(uint32_t id) const;
    int32_t GetIntListItem(uint32_t id, int32_t index) const;
    int32_t GetInt2ListFirst(uint32_t id, int32_t index) const;
    int32_t GetInt2ListSecond(uint32_t id, int32_t index) const;
    const char* GetStringListItem(uint32_t id, int32_t index) const;
    bool IsDirty() const { return dirty; }

    // ---- writers: each first makes the id hold a variable of its type (a missing one is made,
    // one of another type is replaced), applies its change and sets the dirty flag, also when
    // the change was refused (index out of range, list full) ----
    void SetInt(uint32_t id, int32_t value);
    void SetBool(uint32_t id, uint8_t value);
    // Stores length bytes of text (zeros past its end), see CRobotVarString::SetText.
    void SetString(uint32_t id, std::string_view text, int32_t length);
    void SetInt64(uint32_t id, int64_t value);
    void SetIntListItem(uint32_t id, int32_t index, int32_t value);
    void SetInt2ListItem(uint32_t id, int32_t index, int32_t first, int32_t second);
    void SetStringListItem(uint32_t id, int32_t index, std::string_view text);
    void AddIntListItem(uint32_t id, int32_t value);
    void AddInt2ListItem(uint32_t id, int32_t first, int32_t second);
    void AddStringListItem(uint32_t id, std::string_view text);
    void RemoveIntListItem(uint32_t id, int32_t index);
    void RemoveInt2ListItem(uint32_t id, int32_t index);
    void RemoveStringListItem(uint32_t id, int32_t index);
    // An int-pair list replaced whole by the pairs (at most 1999 kept).
    void SetInt2List(uint32_t id, std::span<const RobotPair> pairs);
    // Inserts at 0 <= index <= count while the list has room: true and dirty; else false and
    // the dirty flag left alone (the list is still made).
    bool InsertIntListItem(uint32_t id, int32_t index, int32_t value);
    // Empties a list of type 4, 5 or 6 and sets the dirty flag; anything else: nothing.
    void ClearList(uint32_t id);
    // Removes the variable (dirty); false when the id holds none.
    bool RemoveVar(uint32_t id);
    // Removes every variable (dirty).
    void Clear();
    void SetDirty(bool flag) { dirty = flag; }
    size_t VarCount() const { return vars.size(); }
    const CRobotVarBase* FindVar(uint32_t id) const;

    // ---- the owner and the file ----
    // The texts are cut at whole characters to 20 (account) and 32 (character) bytes.
    void SetOwner(int32_t server, const char* account, const char* charName, int32_t charNumber);
    // The file names "save/data/RobotData_<server>_<account>_<character>.data" (name form) and
    // "..._<account>_<number>.data" (number form), the names as UTF-8 and checked as path parts:
    // a name that makes no file name leaves its form "" (an account that makes none, both).
    void GetFilePaths(std::string* nameForm, std::string* numberForm) const;
    // The character name is a player's name without any blank, "_", "/", ... (double-byte
    // characters pass); an empty one is not.
    bool IsNameUsable() const;
    // The file Load reads first and Save writes: the name form while the character name is
    // usable and makes a file name, else the number form ("" when the account makes none).
    std::string FilePath() const;
    // "<server>_<account>_<character>" with both names as UTF-8 (the name part other per-user
    // files share), or "" when either makes no file name.
    std::string OwnerFileStem() const;
    // Reads the file (path null: the owner's file, the preferred form first, then the other):
    // the store is cleared first; a missing file leaves it empty and dirty, a read one clean. A
    // damaged record ends the reading; the variables before it stay. True when a file was read.
    bool Load(const char* path);
    // Writes every variable in id order through a temporary file renamed into place (path null:
    // the owner's preferred file; "save" and "save/data" are made first). An empty store writes
    // nothing (false). A failed write leaves the old file and the dirty flag (false).
    bool Save(const char* path);
    // The file's bytes for the store's variables (no header; records in id order).
    std::string Serialize() const;
    // Reads records from the bytes into the store as Load does (without clearing it).
    void ReadRecords(std::string_view bytes);
    // Every variable's debug line, in id order.
    void Dump() const;

    int32_t serverId = 0;
    std::string account;
    std::string charName;
    int32_t charId = 0;

private:
    template <class V>
    V& Ensure(uint32_t id);
    template <class V>
    const V* Find(uint32_t id) const;

    std::map<uint32_t, std::unique_ptr<CRobotVarBase>> vars;
    bool dirty = false;
};

// The shell's auto-play entries (owner, save, release) and the progression rows of "game".
void RegisterProgressionLinks();
