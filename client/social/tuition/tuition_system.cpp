// The tutorial tip store: first-time events, the tip queue and their two files.
#include "client/social/tuition/tuition_system.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include "client/ui/lua/lua_obj.h"
#include "engine/config/profile_writer.h"
#include "engine/core/file_api.h"
#include "engine/util/client_utils.h"
#include "engine/util/text_numbers.h"
#include "engine/util/user_files.h"

namespace {

// Remembers which first-time events an owner has already been shown and keeps a short queue of
// tips, each in a text file named after that owner. SetIdentity must come before Load, because the
// file names are built from the identity. FireEvent asks a Lua function to show an event and
// records it once that succeeds, appending to the one file. Changes to the tip queue call a Lua
// reset function, and the other file is rewritten whole. The counters stand apart and are not
// saved.
constexpr const char* kTipFolder = "save/data";
// ReadScrollFile ignores a file that starts with any other word, so changing this discards the
// tips and the flag saved before.
constexpr const char* kScrollVersion = "VER1.0";
constexpr const char* kResetTipsFunction = "TuitionResetTips";
constexpr const char* kTipNumGlobal = "TUITION_TIP_NUM";
constexpr int kEventKinds = 16;

// The Lua function of each event kind 1..16 (kind 4 has none) and whether it takes the argument.
struct TuitionEvent {
    const char* function;
    bool withArgument;
};
// Indexed by kind - 1, so the empty row for kind 4 keeps the later ones in place. The record file
// stores the kind numbers, so moving a row would change what saved records mean.
constexpr TuitionEvent kTuitionEvents[kEventKinds] = {
    {"TuitionEventFirstTalk", true},
    {"TuitionEventFirstGather", true},
    {"TuitionEventFirstQuestGot", true},
    {nullptr, false},
    {"TuitionEventFirstDead", false},
    {"TuitionEventFirstLowHp", false},
    {"TuitionEventFirstFight", false},
    {"TuitionEventFirstLV", true},
    {"TuitionEventFirstSkillUp", true},
    {"TuitionEventFirstCreateWnd", true},
    {"TuitionEventFirstGotItemType", true},
    {"TuitionEventFirstLoginMap", true},
    {"TuitionEventFirstLowEQDur", false},
    {"TuitionEventFirstChooseClass", false},
    {"TuitionEventFirstGetTalkMessage", true},
    {"TuitionEventFirstEndTalkMessage", true},
};

// A whole small file, at most limit bytes of it; empty when it does not open.
std::string ReadTipFile(const std::string& path, uint32_t limit) {
    std::string bytes;
    if (path.empty()) return bytes;
    const int handle = FileOpen(path.c_str(), 0);
    if (handle < 0) return bytes;
    bytes.resize(std::min(FileGetSize(handle), limit));
    // Cuts the text to the bytes really read, so a short read leaves no zero bytes at the end.
    bytes.resize(FileRead(handle, bytes.data(), uint32_t(bytes.size())));
    FileClose(handle);
    return bytes;
}

std::string TipLine(int32_t a, int32_t b) {
    char line[32];
    // Two numbers of at most 11 characters, the space, the line feed and the closing zero need 25
    // bytes, so 32 are enough.
    std::snprintf(line, sizeof line, "%d %d\n", a, b);
    return line;
}

std::unique_ptr<CTuitionSystem>& TuitionInstanceSlot() {
    static std::unique_ptr<CTuitionSystem> instance;
    return instance;
}

}  // namespace

// Destroying makes every pointer handed out earlier invalid. The next plain call builds a new,
// empty store, which needs SetIdentity and Load again.
CTuitionSystem* CTuitionSystem::Instance(bool destroy) {
    std::unique_ptr<CTuitionSystem>& slot = TuitionInstanceSlot();
    if (destroy) {
        slot.reset();
        return nullptr;
    }
    if (!slot) slot = std::make_unique<CTuitionSystem>();
    return slot.get();
}

CTuitionSystem::CTuitionSystem() {
    // DecCounter leaves -1 as it is, so no counter runs until SetCounters is called.
    counters_.fill(-1);
    MakeDirectory("save");
    MakeDirectory(kTipFolder);
}

CTuitionSystem::~CTuitionSystem() = default;

// Changes only where the files are looked for; the queue and records in memory stay those of the
// former owner until Load.
void CTuitionSystem::SetIdentity(int32_t number, const char* first, const char* second) {
    ownerNumber_ = number;
    StrCopyN(ownerFirst_, first ? first : "", kIdentityBytes);
    StrCopyN(ownerSecond_, second ? second : "", kIdentityBytes);
}

// Number 7 with the components "ab" and "cd" gives a name such as "TipRecord_7_ab_cd.data". An
// empty result means there is no usable path: reading then finds nothing and saving is skipped.
std::string CTuitionSystem::FilePath(const char* prefix) const {
    std::string first, second, path;
    if (!UserFileComponent(ownerFirst_, &first) || !UserFileComponent(ownerSecond_, &second)) return "";
    const std::string file = std::string(prefix) + std::to_string(ownerNumber_) + "_" + first + "_" + second + ".data";
    return UserDataPath(kTipFolder, file, &path) ? path : "";
}

std::string CTuitionSystem::RecordFilePath() const { return FilePath("TipRecord_"); }
std::string CTuitionSystem::ScrollFilePath() const { return FilePath("TipScroll_"); }

// Both numbers must match, so the same kind with another argument is a separate event. Only the
// first recordCount_ slots are searched, as the rest may hold old data.
bool CTuitionSystem::HasRecord(int32_t kind, int32_t argument) const {
    return std::any_of(records_.begin(), records_.begin() + recordCount_,
                       [&](const EventRecord& r) { return r.kind == kind && r.argument == argument; });
}

void CTuitionSystem::AddRecord(int32_t kind, int32_t argument) {
    if (recordCount_ < kMaxRecords) records_[size_t(recordCount_++)] = {kind, argument};
}

void CTuitionSystem::FireEvent(int32_t kind, int32_t argument) {
    // The range test has to stand before the table is indexed with kind - 1.
    if (HasRecord(kind, argument) || kind < 1 || kind > kEventKinds) return;
    const TuitionEvent& event = kTuitionEvents[kind - 1];
    if (!event.function) return;
    CLua& lua = GetLua();
    // The argument belongs to the record even for events whose function does not take it.
    const bool shown =
        event.withArgument ? lua.CallGlobal<bool>(event.function, argument) : lua.CallGlobal<bool>(event.function);
    // The function may have fired the same event itself; a full record list takes no more.
    if (!shown || HasRecord(kind, argument) || recordCount_ >= kMaxRecords) return;
    const std::string path = RecordFilePath();
    const std::string line = TipLine(kind, argument);
    // The file is written before the memory: if the append fails, the event stays unrecorded and
    // can be shown again.
    if (path.empty() || !MakeDirectory("save") || !MakeDirectory(kTipFolder) ||
        !FileAppend(path.c_str(), line.data(), uint32_t(line.size()))) {
        TraceRecord("Tuition:recordAppend", nullptr, kind);
        return;
    }
    AddRecord(kind, argument);
}

// Everything is reset first, so a missing file leaves an empty list and tips switched on.
void CTuitionSystem::Load() {
    count_ = 0;
    queue_ = {};
    recordCount_ = 0;
    tipsEnabled_ = 1;
    ReadRecordFile();
    ReadScrollFile();
}

void CTuitionSystem::ReadRecordFile() {
    std::string bytes = ReadTipFile(RecordFilePath(), kMaxRecordFileBytes);
    // Lines are appended whole; bytes after the last line end are a cut line.
    const size_t end = bytes.rfind('\n');
    // From "1 5", a line end and a cut "2 1", only the first pair is kept; otherwise the start of
    // "2 17" would be read as argument 1.
    bytes.resize(end == std::string::npos ? 0 : end + 1);
    TextNumberReader reader(bytes);
    int32_t kind = 0, argument = 0;
    while (recordCount_ < kMaxRecords && reader.Next(&kind) && reader.Next(&argument)) AddRecord(kind, argument);
}

void CTuitionSystem::ReadScrollFile() {
    // A scroll holds 8 short lines; anything longer than the record limit is not one.
    const std::string bytes = ReadTipFile(ScrollFilePath(), kMaxRecordFileBytes);
    TextNumberReader reader(bytes);
    std::string_view word;
    int32_t flag = 0;
    // On a wrong version or a missing flag, the defaults set by Load stay in force.
    if (!reader.NextWord(&word) || word != kScrollVersion || !reader.Next(&flag)) return;
    tipsEnabled_ = flag != 0;
    int32_t id = 0, value = 0;
    // A pair with too large an id is read and skipped, and the ones after it still count. Passing
    // false keeps AddTip from rewriting the file that is being loaded.
    while (reader.Next(&id) && reader.Next(&value))
        if (id <= kMaxStoredTipId) AddTip(id, value, false);
}

// The timers are not written, so a tip that comes back from the file has a timer of 0.
void CTuitionSystem::SaveScroll() {
    const std::string path = ScrollFilePath();
    if (path.empty()) return;
    std::string text = std::string(kScrollVersion) + "\n" + std::to_string(int(tipsEnabled_)) + "\n";
    for (int i = 0; i < count_; ++i) text += TipLine(queue_[size_t(i)].id, queue_[size_t(i)].value);
    if (!MakeDirectory("save") || !MakeDirectory(kTipFolder) || !WriteFileAtomic(path, text))
        TraceRecord("Tuition:scrollWrite", nullptr, count_);
}

void CTuitionSystem::AddTip(int32_t id, int32_t value, bool timed) {
    if (count_ == kQueueSize) {
        // A full queue drops its oldest tip, at index 0, and the new one goes into the freed last
        // slot.
        std::move(queue_.begin() + 1, queue_.end(), queue_.begin());
        --count_;
    }
    queue_[size_t(count_++)] = {id, value, timed ? kTimedTipTicks : 0};
    // Called after the queue has changed, so a script that asks for the tips here sees the new
    // state.
    GetLua().CallFunction(kResetTipsFunction);
    if (timed) SaveScroll();
}

int32_t CTuitionSystem::RemoveTip(int index) {
    if (!InQueue(index)) return 0;
    // The id is copied before the shift overwrites its slot.
    const int32_t id = queue_[size_t(index)].id;
    // Closes the gap and keeps the order: removing index 1 from a, b, c leaves a, c, and the freed
    // last slot is cleared.
    std::move(queue_.begin() + index + 1, queue_.begin() + count_, queue_.begin() + index);
    queue_[size_t(--count_)] = {};
    GetLua().CallFunction(kResetTipsFunction);
    SaveScroll();
    return id;
}

void CTuitionSystem::DisableTips() {
    tipsEnabled_ = 0;
    SaveScroll();
}

// Adding or removing a tip does not set the global by itself; it holds the count as of the last
// call here.
void CTuitionSystem::PushTipNum() { GetLua().SetGlobalInt(kTipNumGlobal, count_); }

int32_t CTuitionSystem::GetTipId(int index) const { return InQueue(index) ? queue_[size_t(index)].id : 0; }
int32_t CTuitionSystem::GetTipValue(int index) const { return InQueue(index) ? queue_[size_t(index)].value : 0; }

// Starts the whole set again: index 2 with value 5 gives 5 there and 1 in every other counter. A
// bad index changes nothing.
void CTuitionSystem::SetCounters(int index, int32_t value) {
    if (index < 0 || index >= kCounterCount) return;
    counters_.fill(1);
    counters_[size_t(index)] = value;
}

int32_t CTuitionSystem::DecCounter(int index) {
    if (index < 0 || index >= kCounterCount) return -1;
    int32_t& counter = counters_[size_t(index)];
    // Counts down to -1 and stays there: 1 gives 0, then -1, then -1 again. A bad index also
    // answers -1.
    if (counter >= 0) --counter;
    return counter;
}

void CTuitionSystem::TickTipTimer(int index) {
    // Stops at 0 and leaves the tip in the queue; untimed tips start at 0 and are never counted
    // down.
    if (InQueue(index) && queue_[size_t(index)].timer > 0) --queue_[size_t(index)].timer;
}
