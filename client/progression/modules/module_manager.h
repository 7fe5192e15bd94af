// The module manager: the feature modules of the game world by kind (2, 6, 3, 4 and 5 are made
// when the world starts), each fed the server messages of its kind, ticked and drawn with the
// world in ascending kind order, and destroyed with the manager.
//
// Every module message has one envelope (integers little-endian, offsets from the message id):
//   0  u16  message id
//   2  u32  size; the module header is present only when size - 4 > 0
//   6  ...  the module's header values (when present)
//   ..  i32 entry count n (0 or less: no entries)
//   n entries: u32 key, u8 absent flag (1: nothing follows), then the key's payload.
// A module decodes a whole message into its change list through ModuleReader and applies it
// only when the reader has not failed; then it calls its Lua refresh function. A message that
// ends early changes nothing and refreshes nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "client/stage/net/msg_reader.h"

class CWndManagerEx;

class CModule {
public:
    CModule(int kind, CWndManagerEx* owner) : kind_(kind), owner_(owner) {}
    virtual ~CModule() = default;
    // One module message, from its 16-bit id on.
    virtual void OnMessage(std::span<const uint8_t> message) {}
    // Once per in-game tick and once per in-game frame.
    virtual void Update() {}
    virtual void Draw() {}
    int kind() const { return kind_; }
    CWndManagerEx* owner() const { return owner_; }

private:
    int kind_;
    CWndManagerEx* owner_;
};

// One row of the factory: the module kind, the message id that feeds it, and the maker of its
// class.
struct ModuleKindRow {
    int kind;
    uint16_t messageId;
    std::unique_ptr<CModule> (*make)(int kind, CWndManagerEx* owner);
};
// The factory's rows: kinds 2 (message 367), 3 (377), 4 (378), 5 (383) and 6 (394).
std::span<const ModuleKindRow> ModuleKindRows();
// The kind a module message id feeds; 0 for any other id.
int ModuleKindOfMessage(uint16_t messageId);

class CModuleManager {
public:
    explicit CModuleManager(CWndManagerEx* wnd) : wnd_(wnd) {}
    // Makes the module of a kind of the factory unless one exists, and answers the registered
    // module; a kind without a row makes nothing and answers null.
    CModule* CreateModule(int kind);
    CModule* Find(int kind) const;
    // Hands a message to the module of the kind; false (and nothing happens) without one.
    bool Dispatch(int kind, std::span<const uint8_t> message);
    // Update / Draw of every module in ascending kind order.
    void UpdateAll();
    void DrawAll();
    // The kinds in the order they were made.
    const std::vector<int>& Order() const { return order_; }
    CWndManagerEx* wndManager() const { return wnd_; }

    // Tests add modules of their own classes under a kind (replacing nothing registered).
    CModule* Adopt(std::unique_ptr<CModule> module);

private:
    CWndManagerEx* wnd_;
    std::map<int, std::unique_ptr<CModule>> modules_;
    std::vector<int> order_;
};

// The cursor over one module message: starts at offset 6; every read is bounded by the received
// length and the first read past it fails the reader for good (later reads give 0).
class ModuleReader {
public:
    explicit ModuleReader(std::span<const uint8_t> message) : reader_(message) {}
    // The size field at offset 2 minus 4 is greater than 0: the module header is present.
    bool HasHeader() { return int64_t(reader_.u32(2, "size")) - 4 > 0; }
    uint8_t ReadU8() { return Advance(reader_.u8(position_, "module value"), 1); }
    uint16_t ReadU16() { return Advance(reader_.u16(position_, "module value"), 2); }
    uint32_t ReadU32() { return Advance(reader_.u32(position_, "module value"), 4); }
    int32_t ReadI32() { return Advance(reader_.i32(position_, "module value"), 4); }
    bool ok() const { return reader_.ok(); }
    size_t position() const { return position_; }
    MsgReader& msg() { return reader_; }

private:
    template <class T>
    T Advance(T value, size_t width) {
        position_ += width;
        return value;
    }
    MsgReader reader_;
    size_t position_ = 6;
};

// Reads the entry count and the entries: for each entry whose absent flag is not 1,
// readPayload(key, reader) reads (and records) the key's payload. Stops at the first failed read;
// answers whether the whole list was read.
template <class ReadPayload>
bool ReadModuleEntries(ModuleReader& reader, ReadPayload&& readPayload) {
    const int32_t count = reader.ReadI32();
    for (int32_t i = 0; i < count && reader.ok(); ++i) {
        const uint32_t key = reader.ReadU32();
        const uint8_t absent = reader.ReadU8();
        if (!reader.ok()) break;
        if (absent == 1) continue;
        readPayload(key, reader);
    }
    return reader.ok();
}

// Reads `count` records with readOne(reader) (a count of 0 or less reads nothing); stops at the
// first failed read, keeping only the records read whole.
template <class Record, class ReadOne>
std::vector<Record> ReadModuleRecords(ModuleReader& reader, int32_t count, ReadOne&& readOne) {
    std::vector<Record> records;
    for (int32_t i = 0; i < count && reader.ok(); ++i) {
        Record record = readOne(reader);
        if (reader.ok()) records.push_back(std::move(record));
    }
    return records;
}

// Calls a module's Lua refresh function (a global of the window Lua, no arguments).
void CallModuleRefresh(const char* functionName);
