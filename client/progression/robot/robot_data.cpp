// The auto-play settings store, its variables, its file and its entries in the shell's table.
#include "client/progression/robot/robot_data.h"

#include <algorithm>
#include <cinttypes>

#include "client/app/shell_links.h"
#include "client/progression/autoplay/autoplay_rows.h"
#include "client/progression/battle_pass/battle_pass_rows.h"
#include "client/progression/collection/collection_rows.h"
#include "client/progression/modules/module_rows.h"
#include "client/progression/offers/offer_rows.h"
#include "client/progression/robot/robot_rows.h"
#include "client/progression/roulette/roulette_rows.h"
#include "client/progression/world_boss/world_boss_rows.h"
#include "engine/config/profile_writer.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"
#include "engine/util/format_checked.h"
#include "engine/util/user_files.h"

namespace {

// The id whose pairs of an older layout have their kind byte moved up on reading.
constexpr uint32_t kConvertedPairListId = 2060;
// A robot data file is a few hundred kilobytes at most; reading stops at this size.
constexpr uint32_t kMaxFileBytes = 64u << 20;
// Both limits count bytes without the terminator, for which CutName adds one more.
constexpr size_t kAccountBytes = 20;
constexpr size_t kCharNameBytes = 32;

// The function-local static is built on first use, so the store does not depend on the start-up
// order of other globals.
std::unique_ptr<CRobotData>& Slot() {
    static std::unique_ptr<CRobotData> instance;
    return instance;
}

std::string Printed(const char* format, auto... args) { return FormatCheckedString(format, args...); }

// Pairs stored when the kind sat in bits 16 to 23: the kind moves to the top byte.
int32_t ConvertOldPairKind(int32_t value) {
    const uint32_t bits = uint32_t(value);
    // A set top byte means the pair already has the new layout, and a zero middle byte leaves
    // nothing to move. 0x00050123 becomes 0x05000123, and converting that again changes nothing.
    if ((bits >> 24) != 0 || ((bits >> 16) & 0xFF) == 0) return value;
    return int32_t((((bits >> 16) & 0xFF) << 24) | (bits & 0xFFFF));
}

// The buffer has one byte beyond the limit and starts zeroed; the resize then drops what follows
// the first zero, so the result's size is the real text length. A null text gives an empty name.
std::string CutName(const char* text, size_t bytes) {
    if (!text) return "";
    std::string buffer(bytes + 1, '\0');
    StrCopyN(buffer.data(), text, int(bytes));
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

}  // namespace

// ---- the variables ----

bool robot_detail::TakeText(ByteReader& in, std::string* text) {
    if (in.remaining() < 4) return false;
    const uint32_t length = in.next32();
    // The stored length leaves out the terminator, so a length of 5 needs 6 more bytes. The sum is
    // done in 64 bits so that it cannot wrap, and checking it first keeps a damaged length from
    // causing a large read.
    if (length > uint32_t(INT32_MAX) || uint64_t(length) + 1 > in.remaining()) return false;
    const auto bytes = in.nextBytes(length);
    text->assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    in.skip(1);  // the terminator: the text keeps its own
    return in.ok();
}

template <>
std::string CRobotVar<RobotIntPayload>::DumpLine() const {
    return Printed("IntData:%lu %d-%d\n", (unsigned long)id, type, value);
}
template <>
std::string CRobotVar<RobotBoolPayload>::DumpLine() const {
    return Printed("BoolData:%lu %d-%s\n", (unsigned long)id, type, value ? "true" : "false");
}
template <>
std::string CRobotVar<RobotTextPayload>::DumpLine() const {
    // The number is the stored size, zero padding included, while the printed text stops at the
    // first zero byte.
    return Printed("StringData:%lu %d-num:%d ", (unsigned long)id, type, int(value.size())) + value.c_str() + "\n";
}
template <>
std::string CRobotVar<RobotIntListPayload>::DumpLine() const {
    return Printed("IntListData:%lu %d num:%d\n", (unsigned long)id, type, int(value.size()));
}
template <>
std::string CRobotVar<RobotInt2ListPayload>::DumpLine() const {
    // The label is the same as for the plain integer list; the type number tells the two apart.
    return Printed("IntListData:%lu %d num:%d\n", (unsigned long)id, type, int(value.size()));
}
template <>
std::string CRobotVar<RobotInt64Payload>::DumpLine() const {
    return Printed("Int64Data:%lu %d\n", (unsigned long)id, type);
}
template <>
std::string CRobotVar<RobotStringListPayload>::DumpLine() const {
    std::string line = Printed("StrListData:%lu %d num:%d ", (unsigned long)id, type, int(value.size()));
    for (const std::string& text : value) line += "[" + text + "] ";
    return line + "\n";
}

// The length decides the stored size, not the text: "abc" with length 5 is kept as abc and two
// zero bytes, with length 2 as ab. A length below 1 stores an empty text, and larger ones are
// capped at kRobotMaxTextLength.
void CRobotVarString::SetText(std::string_view text, int32_t length) {
    const size_t stored = length < 1 ? 0 : size_t(std::min(length, kRobotMaxTextLength));
    value.assign(stored, '\0');
    std::copy_n(text.data(), std::min(stored, text.size()), value.data());
}

// Makes an empty variable of the given type. Null for an unknown type is a normal result, which
// ReadRecords uses to skip a record.
std::unique_ptr<CRobotVarBase> NewRobotVar(uint32_t id, int32_t type) {
    switch (type) {
        case kRobotVarInt: return std::make_unique<CRobotVarInt>(id);
        case kRobotVarBool: return std::make_unique<CRobotVarBool>(id);
        case kRobotVarString: return std::make_unique<CRobotVarString>(id);
        case kRobotVarIntList: return std::make_unique<CRobotVarIntList>(id);
        case kRobotVarInt2List: return std::make_unique<CRobotVarInt2List>(id);
        case kRobotVarStringList: return std::make_unique<CRobotVarStringList>(id);
        case kRobotVarInt64: return std::make_unique<CRobotVarInt64>(id);
        default: return nullptr;
    }
}

// ---- the store ----

CRobotData* CRobotData::Instance(bool destroy) {
    // Destroying drops unsaved changes and leaves earlier pointers to the store dangling. A later
    // call without destroy starts a new, empty store.
    if (destroy) {
        Slot().reset();
        return nullptr;
    }
    if (!Slot()) Slot() = std::make_unique<CRobotData>();
    return Slot().get();
}

template <class V>
const V* CRobotData::Find(uint32_t id) const {
    auto it = vars.find(id);
    // The type test is what makes the static_cast valid. An id that holds another type counts as
    // missing, so the getters fall back to their defaults.
    return it != vars.end() && it->second->type == V::kType ? static_cast<const V*>(it->second.get()) : nullptr;
}

// Gives the setters a variable of the wanted type, making one when the id is new. An id of another
// type is replaced and its old value lost, so two users must not share an id with different types.
template <class V>
V& CRobotData::Ensure(uint32_t id) {
    // For a new id this inserts a null pointer, which the next line has to fill, since other
    // methods dereference the stored variables unchecked.
    auto& slot = vars[id];
    if (!slot || slot->type != V::kType) slot = std::make_unique<V>(id);
    return static_cast<V&>(*slot);
}

const CRobotVarBase* CRobotData::FindVar(uint32_t id) const {
    auto it = vars.find(id);
    return it == vars.end() ? nullptr : it->second.get();
}

namespace {
template <class List>
const auto* Item(const List* list, int32_t index) {
    // The negative test comes before the cast, because -1 as size_t would be a huge index. The
    // pointer refers into the list and ends with the next change to it.
    return list && index >= 0 && size_t(index) < list->value.size() ? &list->value[size_t(index)] : nullptr;
}
template <class Vector>
bool InRange(const Vector& v, int32_t index) {
    return index >= 0 && size_t(index) < v.size();
}
template <class Vector, class T>
void Append(Vector& v, T&& item) {
    // A full list drops the new item without telling the caller.
    if (v.size() < kRobotListAddLimit) v.push_back(std::forward<T>(item));
}
template <class Vector>
void RemoveAt(Vector& v, int32_t index) {
    if (InRange(v, index)) v.erase(v.begin() + index);
}
}  // namespace

int32_t CRobotData::GetInt(uint32_t id) const {
    const auto* v = Find<CRobotVarInt>(id);
    return v ? v->value : 0;
}
uint8_t CRobotData::GetBool(uint32_t id) const {
    const auto* v = Find<CRobotVarBool>(id);
    return v ? v->value : 0;
}
const char* CRobotData::GetString(uint32_t id) const {
    const auto* v = Find<CRobotVarString>(id);
    // Null means no such text variable, which differs from a stored empty text. The pointer is
    // good until the variable is changed or removed.
    return v ? v->Text() : nullptr;
}
int64_t CRobotData::GetInt64(uint32_t id) const {
    const auto* v = Find<CRobotVarInt64>(id);
    return v ? v->value : 0;
}
int32_t CRobotData::GetListCount(uint32_t id) const {
    // An id holds one variable of one type, so at most one of these lookups succeeds; scalars and
    // missing ids count 0.
    if (const auto* v = Find<CRobotVarIntList>(id)) return int32_t(v->value.size());
    if (const auto* v = Find<CRobotVarInt2List>(id)) return int32_t(v->value.size());
    if (const auto* v = Find<CRobotVarStringList>(id)) return int32_t(v->value.size());
    return 0;
}
int32_t CRobotData::GetIntListItem(uint32_t id, int32_t index) const {
    const auto* item = Item(Find<CRobotVarIntList>(id), index);
    return item ? *item : 0;
}
int32_t CRobotData::GetInt2ListFirst(uint32_t id, int32_t index) const {
    const auto* item = Item(Find<CRobotVarInt2List>(id), index);
    return item ? item->first : 0;
}
int32_t CRobotData::GetInt2ListSecond(uint32_t id, int32_t index) const {
    const auto* item = Item(Find<CRobotVarInt2List>(id), index);
    return item ? item->second : 0;
}
const char* CRobotData::GetStringListItem(uint32_t id, int32_t index) const {
    const auto* item = Item(Find<CRobotVarStringList>(id), index);
    return item ? item->c_str() : nullptr;
}

// Like the other setters, this marks the store dirty even when the value is unchanged.
void CRobotData::SetInt(uint32_t id, int32_t value) {
    Ensure<CRobotVarInt>(id).value = value;
    dirty = true;
}
void CRobotData::SetBool(uint32_t id, uint8_t value) {
    Ensure<CRobotVarBool>(id).value = value;
    dirty = true;
}
void CRobotData::SetString(uint32_t id, std::string_view text, int32_t length) {
    Ensure<CRobotVarString>(id).SetText(text, length);
    dirty = true;
}
void CRobotData::SetInt64(uint32_t id, int64_t value) {
    Ensure<CRobotVarInt64>(id).value = value;
    dirty = true;
}
void CRobotData::SetIntListItem(uint32_t id, int32_t index, int32_t value) {
    auto& list = Ensure<CRobotVarIntList>(id).value;
    // An index outside the list changes no item and does not grow the list; new items come in
    // through the add and insert methods.
    if (InRange(list, index)) list[size_t(index)] = value;
    dirty = true;
}
void CRobotData::SetInt2ListItem(uint32_t id, int32_t index, int32_t first, int32_t second) {
    auto& list = Ensure<CRobotVarInt2List>(id).value;
    if (InRange(list, index)) list[size_t(index)] = {first, second};
    dirty = true;
}
void CRobotData::SetStringListItem(uint32_t id, int32_t index, std::string_view text) {
    auto& list = Ensure<CRobotVarStringList>(id).value;
    // A text is kept as the zero-terminated text it is.
    if (InRange(list, index)) list[size_t(index)].assign(text.substr(0, text.find('\0')));
    dirty = true;
}
void CRobotData::AddIntListItem(uint32_t id, int32_t value) {
    Append(Ensure<CRobotVarIntList>(id).value, value);
    dirty = true;
}
void CRobotData::AddInt2ListItem(uint32_t id, int32_t first, int32_t second) {
    Append(Ensure<CRobotVarInt2List>(id).value, RobotPair{first, second});
    dirty = true;
}
void CRobotData::AddStringListItem(uint32_t id, std::string_view text) {
    Append(Ensure<CRobotVarStringList>(id).value, std::string(text.substr(0, text.find('\0'))));
    dirty = true;
}
void CRobotData::RemoveIntListItem(uint32_t id, int32_t index) {
    RemoveAt(Ensure<CRobotVarIntList>(id).value, index);
    dirty = true;
}
void CRobotData::RemoveInt2ListItem(uint32_t id, int32_t index) {
    RemoveAt(Ensure<CRobotVarInt2List>(id).value, index);
    dirty = true;
}
void CRobotData::RemoveStringListItem(uint32_t id, int32_t index) {
    RemoveAt(Ensure<CRobotVarStringList>(id).value, index);
    dirty = true;
}
void CRobotData::SetInt2List(uint32_t id, std::span<const RobotPair> pairs) {
    // Replaces the whole list and cuts it to the same limit that single additions obey.
    Ensure<CRobotVarInt2List>(id).value.assign(pairs.begin(), pairs.begin() + std::min(pairs.size(), kRobotListAddLimit));
    dirty = true;
}

bool CRobotData::InsertIntListItem(uint32_t id, int32_t index, int32_t value) {
    auto& list = Ensure<CRobotVarIntList>(id).value;
    // An index equal to the size is allowed and appends: a list of 3 takes 0 to 3. Unlike the add
    // methods, a full list is reported to the caller.
    if (list.size() >= kRobotListAddLimit || index < 0 || size_t(index) > list.size()) return false;
    list.insert(list.begin() + index, value);
    dirty = true;
    return true;
}

// Empties the list but keeps the variable and its type, so it is still saved. An unknown id is not
// created, and a scalar returns before the store is marked dirty.
void CRobotData::ClearList(uint32_t id) {
    auto it = vars.find(id);
    if (it == vars.end()) return;
    switch (it->second->type) {
        case kRobotVarIntList: static_cast<CRobotVarIntList&>(*it->second).value.clear(); break;
        case kRobotVarInt2List: static_cast<CRobotVarInt2List&>(*it->second).value.clear(); break;
        case kRobotVarStringList: static_cast<CRobotVarStringList&>(*it->second).value.clear(); break;
        default: return;
    }
    dirty = true;
}

bool CRobotData::RemoveVar(uint32_t id) {
    if (vars.erase(id) == 0) return false;
    dirty = true;
    return true;
}

void CRobotData::Clear() {
    vars.clear();
    dirty = true;
}

void CRobotData::Dump() const {
    for (const auto& [id, var] : vars) var->Dump();
}

// ---- the owner and the file ----

void CRobotData::SetOwner(int32_t server, const char* acc, const char* name, int32_t number) {
    serverId = server;
    account = CutName(acc, kAccountBytes);
    charName = CutName(name, kCharNameBytes);
    charId = number;
}

// Builds two candidate paths. Server 3, account acc, character name hero and id 12 give
// RobotData_3_acc_hero.data and RobotData_3_acc_12.data, if the name parts pass unchanged. An
// account that cannot be part of a file name leaves both empty; a bad character name costs just
// the name form.
void CRobotData::GetFilePaths(std::string* nameForm, std::string* numberForm) const {
    nameForm->clear();
    numberForm->clear();
    std::string accountPart, charPart;
    if (!UserFileComponent(account.c_str(), &accountPart)) return;
    const std::string stem = "RobotData_" + std::to_string(serverId) + "_" + accountPart + "_";
    if (!UserDataPath("save/data", stem + std::to_string(charId) + ".data", numberForm)) numberForm->clear();
    if (!UserFileComponent(charName.c_str(), &charPart) || !UserDataPath("save/data", stem + charPart + ".data", nameForm))
        nameForm->clear();
}

bool CRobotData::IsNameUsable() const { return !charName.empty() && IsValidName(charName.c_str(), false, false); }

std::string CRobotData::OwnerFileStem() const {
    std::string accountPart, charPart;
    if (!UserFileComponent(account.c_str(), &accountPart) || !UserFileComponent(charName.c_str(), &charPart)) return "";
    return std::to_string(serverId) + "_" + accountPart + "_" + charPart;
}

// Prefers the name form and falls back to the number form. Load tries the files in the same
// preference, so it finds what was saved here.
std::string CRobotData::FilePath() const {
    std::string nameForm, numberForm;
    GetFilePaths(&nameForm, &numberForm);
    return IsNameUsable() && !nameForm.empty() ? nameForm : numberForm;
}

// The records follow one another without a header or a count, so each one must write exactly what
// its Read takes back.
std::string CRobotData::Serialize() const {
    std::string bytes;
    for (const auto& [id, var] : vars) var->Write(bytes);
    return bytes;
}

void CRobotData::ReadRecords(std::string_view bytes) {
    ByteReader in(bytes.data(), bytes.size());
    // A record starts with a 4-byte id and a 1-byte type; a tail shorter than 5 bytes is ignored.
    while (in.remaining() >= 5) {
        const uint32_t id = in.next32();
        const int32_t type = in.next8();
        std::unique_ptr<CRobotVarBase> var = NewRobotVar(id, type);
        if (!var) continue;  // an unknown type has no payload: the next bytes are the next id
        // After a failed read the start of the next record is unknown, so reading stops and keeps
        // the records before it.
        if (!var->Read(in)) return;
        if (id == kConvertedPairListId && type == kRobotVarInt2List) {
            for (RobotPair& pair : static_cast<CRobotVarInt2List&>(*var).value) pair.first = ConvertOldPairKind(pair.first);
        }
        vars.emplace(id, std::move(var));  // the first record of an id wins
    }
}

namespace {
bool ReadWholeFile(const std::string& path, std::string* bytes) {
    // GetFilePaths reports an unusable form as an empty path, which simply counts as a file that
    // did not open.
    if (path.empty()) return false;
    const int handle = FileOpen(path.c_str(), 0);
    if (handle < 0) return false;
    const uint32_t size = FileGetSize(handle);
    bytes->assign(std::min(size, kMaxFileBytes), '\0');
    // The buffer shrinks to the bytes actually read, so a short read leaves no zero bytes to be
    // parsed as records.
    bytes->resize(FileRead(handle, bytes->data(), uint32_t(bytes->size())));
    FileClose(handle);
    return true;
}
}  // namespace

// An explicit path is tried alone; without one, both owner files are candidates. The result tells
// whether a file was opened, not whether its records were complete.
bool CRobotData::Load(const char* path) {
    std::string bytes;
    bool opened = false;
    if (path) {
        opened = ReadWholeFile(path, &bytes);
    } else {
        std::string nameForm, numberForm;
        GetFilePaths(&nameForm, &numberForm);
        const bool preferName = IsNameUsable() && !nameForm.empty();
        // The second form is read just when the first cannot be opened, so settings stored under
        // the other form are still found.
        opened = ReadWholeFile(preferName ? nameForm : numberForm, &bytes) ||
                 ReadWholeFile(preferName ? numberForm : nameForm, &bytes);
    }
    // The old variables go even when no file was opened, so one character's settings do not carry
    // over to the next.
    Clear();
    if (!opened) return false;
    ReadRecords(bytes);
    // Clear marked the store dirty; after reading it matches the file again.
    dirty = false;
    return true;
}

bool CRobotData::Save(const char* path) {
    // An empty store is not written, so an existing file keeps its content; the caller sees false,
    // as for a failed write.
    if (vars.empty()) return false;
    if (MakeDirectory("save")) MakeDirectory("save/data");
    const std::string file = path ? std::string(path) : FilePath();
    // On failure the store stays dirty, so the unsaved state remains visible and a later save can
    // try again.
    if (file.empty() || !WriteFileAtomic(file, Serialize())) {
        TraceRecord("RobotData:save", nullptr, int32_t(vars.size()));
        return false;
    }
    dirty = false;
    return true;
}

void RegisterProgressionLinks() {
    struct Links : ShellProgressionLinks {
        void RobotDataInstance(bool destroy) override { CRobotData::Instance(destroy); }
        void RobotDataSetOwner(int server, const char* acc, const char* name, uint32_t id) override {
            // Instance makes the store if there is none yet, so the shell may set the owner before
            // anything else has used it.
            CRobotData::Instance()->SetOwner(server, acc, name, int32_t(id));
        }
        bool RobotDataSave(const char* file) override { return CRobotData::Instance()->Save(file); }
    };
    // Static because the shell is handed a pointer to it, which must stay valid after this
    // function returns.
    static Links links;
    SetShellProgressionLinks(&links);
    RegisterModuleRows();
    RegisterBattlePassRows();
    RegisterCollectionRows();
    RegisterRouletteRows();
    RegisterWorldBossRows();
    RegisterOfferRows();
    RegisterRobotRows();
    RegisterAutoPlayRows();
}
