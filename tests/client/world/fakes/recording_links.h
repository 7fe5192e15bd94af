// Recording stand-ins for the owners of the world's upward links: each registers itself while it
// lives and records the calls it sees. They are also the contract the real owners implement.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/ui_host.h"
#include "client/world/links/world_links.h"

namespace world_test {

// The game window: its proc switch (ShellLink) and the values it gives the toolkit and the world
// (UiHost), both registered while it lives.
class RecordingShell : public ShellLink {
public:
    // Both registrations run in the body, after the members are built, so the host_ whose address
    // is handed over is already complete.
    RecordingShell() {
        SetShellLink(this);
        SetUiHost(&host_);
    }
    ~RecordingShell() override {
        SetShellLink(nullptr);
        // The toolkit's host is cleared only while it is still this one, so a host set later by
        // something else survives. The shell link above is reset without such a check, so two
        // shells should not overlap.
        if (GetUiHost() == &host_) SetUiHost(nullptr);
    }
    // Kept in call order with repeats, so a test can check the sequence and not just the last
    // value.
    void SetPendingProcKind(int kind) override { pendingKinds.push_back(kind); }
    std::vector<int> pendingKinds;
    bool shadows = true;
    int screenWidth = 0, screenHeight = 0;
    bool debug = false;
    int inputDevice = -1;

private:
    // Answers by reading the shell's public fields at each call, so a test may change screenWidth
    // or debug at any time and the next query sees it.
    class Host : public UiHost {
    public:
        explicit Host(const RecordingShell& shell) : shell_(shell) {}
        int ScreenWidth() const override { return shell_.screenWidth; }
        int ScreenHeight() const override { return shell_.screenHeight; }
        bool DebugEnabled() const override { return shell_.debug; }
        int CommandKeyDevice() const override { return shell_.inputDevice; }
        bool ShadowSwitch() const override { return shell_.shadows; }

    private:
        // Bound for life to the shell that contains it, so the shell must stay where it was built.
        const RecordingShell& shell_;
    } host_{*this};
};

class RecordingStage : public StageLink {
public:
    struct Request {
        uint16_t id;
        std::vector<uint8_t> body;
    };
    RecordingStage() { SetStageLink(this); }
    ~RecordingStage() override { SetStageLink(nullptr); }
    int64_t ServerTimeOffset() override { return serverTimeOffset; }
    int64_t serverTimeOffset = 0;
    // The bytes are copied out of the span, so a recorded request stays readable after the
    // sender's buffer is gone.
    void SendRequest(uint16_t messageId, std::span<const uint8_t> body) override {
        requests.push_back({messageId, std::vector<uint8_t>(body.begin(), body.end())});
    }
    bool ShowHiddenObjects() override { return showHidden; }
    uint32_t MouseOverObject() override { return mouseOver; }
    bool HighlightMode() override { return highlightMode; }
    struct Contact {
        int32_t other, own;
        int kind;
    };
    void SendCommand13(int32_t other, int32_t own, int kind) override { contacts.push_back({other, own, kind}); }
    CSpriteManager* Sprites() override { return sprites; }
    // Linear search by server id giving the position in party, or -1. With ids 7 and 9, asking for
    // 9 gives 1; if an id is listed twice the first position wins.
    int IndexOfMember(uint32_t serverId) override {
        for (size_t k = 0; k < party.size(); ++k)
            if (party[k].serverId == serverId) return static_cast<int>(k);
        return -1;
    }
    // The span looks straight into the vector, so adding or removing members can invalidate one
    // obtained earlier.
    std::span<const StagePartyMember> PartyMembers() override { return party; }
    uint32_t TrackedServerId() override { return trackedServerId; }
    // Points into highlightedName, so it holds only until that string is changed.
    const char* HighlightedPlayerName() override { return highlightedName.c_str(); }
    int FlagPointStage() override { return flagStage; }
    // Only indexes 0 and 1 exist. For others the outputs stay untouched; for valid ones both
    // pointers are written unchecked and must not be null.
    bool FlagPoint(int index, int* x, int* y) override {
        if (index < 0 || index > 1) return false;
        *x = flagPoints[index][0], *y = flagPoints[index][1];
        return true;
    }
    // The first owner with this stage id fills the record; without a match, out is left as it was.
    bool FindOwnerRecord(int stageId, StageOwnerRecord* out) override {
        for (const auto& o : owners)
            if (o.stageId == stageId) {
                *out = {o.firstWord, o.kind, o.name.c_str()};
                return true;
            }
        return false;
    }
    std::span<const StageMapLabel> NamedNpcs() override { return namedNpcs; }
    std::span<const StageMapLabel> PlaceLabels(int group) override {
        // Groups 0 to 5 have a list; a group outside that range gets an empty span instead of
        // reading past the array.
        return group >= 0 && group < 6 ? std::span<const StageMapLabel>(placeLabels[group]) : std::span<const StageMapLabel>();
    }
    std::span<const StageMapLabel> JumpPoints() override { return jumpPoints; }
    struct Walk {
        uint32_t handle;
        int fromX, fromY, toX, toY, walkFlag;
    };
    void WalkTo(uint32_t handle, int fromX, int fromY, int toX, int toY, int walkFlag) override {
        walks.push_back({handle, fromX, fromY, toX, toY, walkFlag});
    }
    // Notes who was asked about, then gives the same preset answer for every target.
    bool RefusesInteraction(uint32_t target) override {
        refusalAsked.push_back(target);
        return refuseInteraction;
    }
    // Keeps just the latest handle, unlike the calls that append to a list.
    void SetCurrentTarget(uint32_t handle) override { currentTarget = handle; }
    uint32_t OwnPetServerId() override { return ownPetServerId; }
    void LeaveTrailMark(int side, int x, int y) override { trailMarks.push_back({side, x, y}); }
    // Does no tracing: it records the two ends and reports the far end as the cell reached, even
    // when lineOpen is false. From (2, 3) to (5, 3) it gives cx 5, cy 3. Either output may be
    // null.
    bool TraceWalkableLine(int c0, int r0, int c1, int r1, int* cx, int* cy) override {
        traces.push_back({c0, r0, c1, r1});
        if (cx) *cx = c1;
        if (cy) *cy = r1;
        return lineOpen;
    }
    void ShowSystemTextById(int textId) override { systemTexts.push_back(textId); }
    // The three commands share one list, so their relative order can be checked. Each entry is the
    // command number and two values, padded with 0: direction 3 here gives {7, 3, 0}.
    void SendCommand7(int direction) override { commands.push_back({7, direction, 0}); }
    void SendCommand12(int direction) override { commands.push_back({12, direction, 0}); }
    void SendCommand45(int cellX, int cellY) override { commands.push_back({45, cellX, cellY}); }
    // Without a pet the outputs are not written, so callers must look at the result first.
    bool CurrentPet(int* value, int* level) override {
        if (!hasPet) return false;
        *value = petValue, *level = petLevel;
        return true;
    }
    void RefreshCharInfo(uint32_t handle, bool showInfo) override { infoRefreshes.push_back({handle, showInfo}); }
    CIconShape* IconShapeOf(int iconId) override {
        for (const auto& [id, icon] : icons)
            if (id == iconId) return icon;
        return nullptr;
    }
    struct Owner {
        int stageId;
        int32_t firstWord;
        int kind;
        std::string name;
    };
    std::vector<Request> requests;
    std::vector<Contact> contacts;
    // Borrowed, not owned, and null until a test sets it; Sprites() hands it out as it is.
    CSpriteManager* sprites = nullptr;
    std::vector<StagePartyMember> party;
    uint32_t trackedServerId = 0;
    std::string highlightedName;
    int flagStage = 0;
    int flagPoints[2][2] = {};
    std::vector<Owner> owners;
    std::vector<StageMapLabel> namedNpcs, jumpPoints;
    std::vector<StageMapLabel> placeLabels[6];
    std::vector<Walk> walks;
    std::vector<uint32_t> refusalAsked;
    bool refuseInteraction = false;
    uint32_t currentTarget = 0;
    uint32_t ownPetServerId = 0;
    std::vector<std::vector<int>> trailMarks, traces, commands;
    bool lineOpen = true;
    std::vector<int> systemTexts;
    bool hasPet = false;
    int petValue = 0, petLevel = 0;
    bool showHidden = false;
    uint32_t mouseOver = 0;
    bool highlightMode = false;
    // Whether the stage has been entered (its UiStageServices answer).
    bool entered = false;
    std::vector<std::pair<uint32_t, bool>> infoRefreshes;
    std::vector<std::pair<int, CIconShape*>> icons;

private:
    class Services : public UiStageServices {
    public:
        explicit Services(const RecordingStage& stage) : stage_(stage) {}
        bool IsEntered() override { return stage_.entered; }

    private:
        const RecordingStage& stage_;
    } services_{*this};
    // Declared after services_ because it holds its address: members are destroyed in reverse
    // order, so the registration goes before the object it points to.
    UiServiceRegistration<UiStageServices> servicesRegistration_{&services_};
};

// The progression features: the quest book (ProgressionLink) and the auto-play store
// (RobotStore), both registered while it lives.
class RecordingProgression : public ProgressionLink, public RobotStore {
public:
    RecordingProgression() {
        SetProgressionLink(this);
        SetRobotStore(this);
    }
    ~RecordingProgression() override {
        SetProgressionLink(nullptr);
        ClearRobotStore(this);
    }
    // An id that is not listed reads as 0. The first pair with the id wins, so appending a second
    // pair does not change the answer.
    int RobotInt(int id) override {
        for (const auto& [k, v] : ints)
            if (k == id) return v;
        return 0;
    }
    bool RobotBool(int id) override {
        for (int k : trueBools)
            if (k == id) return true;
        return false;
    }
    std::vector<std::pair<int, int>> ints;
    std::vector<int> trueBools;

    // The quest book's answers per quest id (absent: the quest passes the test).
    struct QuestAnswers {
        // The defaults describe a quest that is neither held nor finished and meets the other
        // conditions, so a test sets only the fields it wants to differ.
        bool held = false, side = true, prerequisites = true, magics = true, lifeSkill = true, finished = false;
        int levelWindow = 0;
    };
    std::map<int, QuestAnswers> quests;
    // Uses find, so asking never adds an entry; unknown ids share one default record. After
    // quests[12].side = false, QuestSideAllowed(12) is false while the other answers for 12, and
    // all those for 13, keep their defaults.
    const QuestAnswers& Answers(int id) {
        static const QuestAnswers passing;
        const auto it = quests.find(id);
        return it == quests.end() ? passing : it->second;
    }
    bool QuestSideAllowed(int id) override { return Answers(id).side; }
    int QuestLevelWindow(int id) override { return Answers(id).levelWindow; }
    bool QuestPrerequisitesDone(int id) override { return Answers(id).prerequisites; }
    bool QuestMagicsLearned(int id) override { return Answers(id).magics; }
    bool QuestLifeSkillReached(int id) override { return Answers(id).lifeSkill; }
    bool QuestFinished(int id) override { return Answers(id).finished; }

private:
    // Whether the book holds a quest, as the toolkit's lists and the quest marks ask it.
    class Book : public UiEventServices {
    public:
        explicit Book(RecordingProgression& progression) : progression_(progression) {}
        // Reads the same record as the progression answers, so one entry in quests drives both
        // interfaces; an id without an entry is not held.
        bool HasQuest(int id) override { return progression_.Answers(id).held; }

    private:
        RecordingProgression& progression_;
    } book_{*this};
    UiServiceRegistration<UiEventServices> bookRegistration_{&book_};
};

// Overrides none of the link's calls, so the base class's own behaviour answers them; it just
// provides a registered object.
class RecordingSocial : public SocialLink {
public:
    RecordingSocial() { SetSocialLink(this); }
    ~RecordingSocial() override { SetSocialLink(nullptr); }
};

}  // namespace world_test
