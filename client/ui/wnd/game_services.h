// What the toolkit asks of the features above it (the stage proc and the in-game features),
// through narrow interfaces that they register once the game world runs: the item-lock mode and
// the own character (UiGameServices), and the interfaces of the game lists and buttons below.
// Nothing registered means "outside the game world": no event is filtered, no references are
// kept, and every question gets its neutral answer.
#pragma once
#include <cstdint>

#include "client/ui/wnd/wnd_handle.h"

class CWndBase;

// The lock marks of a button: mark 1, greyed, mark 2, and whether the item-lock mode is active.
struct ItemLockMarks {
    bool mark1 = false, greyed = false, mark2 = false, active = false;
};

// The own character as scripts see it: the user value of the scripts it starts, and its name.
struct UiOwnCharacter {
    void* scriptUser = nullptr;
    const char* name = nullptr;
};

class UiGameServices {
public:
    virtual ~UiGameServices() = default;
    // The item-lock mode sees every window event first; true when it consumes the event.
    virtual bool ItemLockFilter(CWndBase* wnd, int event) { return false; }
    // A window is being destroyed: the item-lock mode drops its references to the handle.
    virtual void ItemLockRelease(WndHandle handle) {}
    // A button being drawn: true when it carries lock marks, which are then filled in.
    virtual bool ItemLockMarksOf(const CWndBase* button, ItemLockMarks* marks) { return false; }
    // The own character, once the world has one: true with it filled in.
    virtual bool OwnCharacter(UiOwnCharacter* own) { return false; }
};

void SetUiGameServices(UiGameServices* services);
UiGameServices* GetUiGameServices();  // null outside the game world

// ---- The interfaces of the game lists and buttons, grouped by the subsystem that answers ----
// Each is registered by its owner when it is created and cleared when it goes
// (UiServiceRegistration); the accessor answers null while nothing is registered, which is
// "outside the game world": the caller skips the step and gives the neutral answer. The
// Ui* functions below ask and answer that neutral value themselves.

// The slot of one interface, one per process.
template <class I>
I*& UiServiceSlot() {
    static I* slot = nullptr;
    return slot;
}
template <class I>
I* GetUiService() {
    return UiServiceSlot<I>();
}
// Registers the service for the owner's life; a later registration replaces it, and only the
// service still registered is cleared when its owner goes.
template <class I>
class UiServiceRegistration {
public:
    explicit UiServiceRegistration(I* service) : service_(service) { UiServiceSlot<I>() = service; }
    ~UiServiceRegistration() {
        if (UiServiceSlot<I>() == service_) UiServiceSlot<I>() = nullptr;
    }
    UiServiceRegistration(const UiServiceRegistration&) = delete;
    UiServiceRegistration& operator=(const UiServiceRegistration&) = delete;

private:
    I* service_;
};

// The own character and its bag (the world).
class UiBagServices {
public:
    virtual ~UiBagServices() = default;
    // How many of the item the own character carries.
    virtual int CountBagItem(int itemId) { return 0; }
    // The own character's maximum and current weight; false without a character.
    virtual bool Weights(int* maximum, int* current) { return false; }
    // The quality of the item a list cell names (a bag slot, or a pending furniture record).
    virtual int CellItemQuality(int32_t dataWord) { return 0; }
};

// The stage proc's values and window updaters.
class UiStageServices {
public:
    virtual ~UiStageServices() = default;
    // The own character and the item list have arrived.
    virtual bool IsEntered() { return false; }
    // A system line into the chat windows whose filter accepts the kind.
    virtual void AddSystemMessage(const char* text, int kind) {}
    // Binds OnTooltip of the definition id to the item tooltip builder.
    virtual void BindItemTooltip(int defId) {}
};

// The battle pass as the lists read it.
struct UiBattlePass {
    int level = 0, freeClaimedLevel = 0, paidClaimedLevel = 0;
    bool paidUnlocked = false;
};

// Progression and activities: modules, battle pass, reward conditions, offers, world boss,
// roulette.
class UiProgressionServices {
public:
    virtual ~UiProgressionServices() = default;
    // The module of the kind and its counted value (days or online time); false when absent.
    virtual bool ModuleCount(int moduleKind, int* counted) { return false; }
    // The state of a reward id 1..10 of the module: 0 not reached, -1 claimed, 1 claimable.
    virtual int ModuleRewardState(int moduleKind, int id) { return 0; }
    virtual bool BattlePass(UiBattlePass* out) { return false; }
    virtual int BattlePassTaskValue(int kind, int taskId) { return 0; }
    // The progress of a reward condition; false when the manager has no entry.
    virtual bool RewardProgress(int activityId, int conditionId, uint64_t* value, uint8_t* claimed) { return false; }
    virtual void ClaimReward(int activityId, int conditionId) {}
    virtual void SelectActivity(int activityId) {}
    virtual bool HasRewardNotice(int activityId) { return false; }
    // The remaining time of an offer as text ("" for an unknown offer).
    virtual const char* OfferRemainingText(int offerId) { return ""; }
};

// A friend as the social lists read it.
struct UiFriend {
    const char* name = "";
    const char* secondName = "";
    int status = 10;  // 10: offline
};

// Social, housing and commerce: friends, translation, store, guild-versus-guild.
class UiSocialServices {
public:
    virtual ~UiSocialServices() = default;
    virtual bool FindFriend(uint32_t serial, UiFriend* out) { return false; }
    virtual int FriendGroupSize(const char* group) { return 0; }
    virtual int FriendGroupOnline(const char* group) { return 0; }
    // Every friend of the friend list and those of them online (status other than 10).
    virtual bool FriendTotals(int* all, int* online) { return false; }
    // Asks the translation controller to translate the paragraph of a translate button's row.
    virtual void Translate(WndHandle staticHandle, WndHandle buttonHandle) {}
    virtual void StartStorePurchase(int productId) {}
};

// The neutral answers outside the game world.
int UiCountBagItem(int itemId);
int UiModuleRewardState(int moduleKind, int id);
bool UiBattlePassState(UiBattlePass* out);
int UiBattlePassTaskValue(int kind, int taskId);
bool UiRewardProgress(int activityId, int conditionId, uint64_t* value, uint8_t* claimed);
bool UiStageEntered();
bool UiFindFriend(uint32_t serial, UiFriend* out);
const char* UiOfferRemainingText(int offerId);
