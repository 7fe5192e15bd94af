// What the toolkit asks of the features above it (the stage proc and the in-game features),
// through narrow interfaces that they register once the game world runs: the item-lock mode and
// the own character (UiGameServices), and the interfaces of the game lists and buttons below.
// Nothing registered means "outside the game world": no event is filtered, no references are
// kept, and every question gets its neutral answer.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/wnd/wnd_handle.h"
#include "engine/core/seam_list.h"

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
#define UI_GAME_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_GAME_OP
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
#define UI_BAG_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_BAG_OP
};

// The stage proc's values and window updaters.
class UiStageServices {
public:
    virtual ~UiStageServices() = default;
#define UI_STAGE_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_STAGE_OP
};

// The battle pass as the lists read it.
struct UiBattlePass {
    int level = 0, freeClaimedLevel = 0, paidClaimedLevel = 0;
    bool paidUnlocked = false;
};

// The collection book as its page window reads it: whether the book came from the server, the
// page mask (bit type x 4 + page: the page has a fifth slot) and the item about to be handed in
// (type, page, key and slot -1 when there is none).
struct UiCollectionBook {
    bool requested = false;
    uint32_t slotMask = 0;
    int pendingType = -1, pendingPage = -1, pendingKey = -1, pendingSlot = -1;
    int32_t pendingValue = 0;
};

// The equipment-pet inlay (module 3) as its windows read it: the open slot count (the level
// index of the equipment-pet steps), each slot's attribute and value, the base value row (codes
// 1, 3, 8, 10 to 14), the achievement value row as last refreshed (the same codes, then 70, 80, 90
// and 100), the attribute totals in ascending code order, and the unlocked state of each slot
// effect in ascending effect order.
struct UiEquipPetInlay {
    static constexpr int kSlots = 40;
    int openSlots = 0;
    std::array<uint8_t, kSlots> slotAttrib{}, slotValue{};
    std::array<int32_t, 8> baseRow{};
    std::array<int32_t, 12> achieveRow{};
    std::vector<std::pair<int, int32_t>> totals;
};

// Progression and activities: modules, battle pass, reward conditions, offers, world boss,
// roulette.
class UiProgressionServices {
public:
    virtual ~UiProgressionServices() = default;
#define UI_PROGRESSION_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_PROGRESSION_OP
};

// The quest book as the quest tree and the world's quest marks read it.
class UiEventServices {
public:
    virtual ~UiEventServices() = default;
#define UI_EVENT_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_EVENT_OP
};

// What the exchange list and the stage proc ask of the window logic and the own character,
// registered while the game world runs (UiServiceRegistration<UiExchangeServices>). Without it
// the refill and the bag walk are skipped.
class UiExchangeServices {
public:
    virtual ~UiExchangeServices() = default;
#define UI_EXCHANGE_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_EXCHANGE_OP
};

// A friend as the social lists read it.
inline constexpr int kUiFriendOffline = 10;
struct UiFriend {
    const char* name = "";
    const char* secondName = "";
    int status = kUiFriendOffline;
    const char* groupName = "";  // "": no group
    // The friend's two profile blocks as the friend messages copied them (the friend tooltip
    // reads them).
    std::array<uint8_t, 11> profileDetails{};
    std::array<uint8_t, 41> profileValues{};
};

// Social, housing and commerce: friends, translation, store, guild-versus-guild.
class UiSocialServices {
public:
    virtual ~UiSocialServices() = default;
#define UI_SOCIAL_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_SOCIAL_OP
};

// The line kind of the game's own notices (system lines) in the chat windows.
constexpr int kSystemLineKind = 7;

// What the window logic keeps of the system lines nobody showed.
struct SystemMessage {
    std::string text;
    int kind = 0;
};
// The neutral AddSystemMessage: the line is kept and printed on stdout.
void KeepSystemMessage(const char* text, int kind);
// The lines kept so far (tests; the chat windows keep theirs).
const std::vector<SystemMessage>& GetSystemMessages();
void ClearSystemMessages();

// The window logic's services to every library below it.
class UiWindowLogicServices {
public:
    virtual ~UiWindowLogicServices() = default;
#define UI_WINDOW_LOGIC_OP SEAM_VIRTUAL
#include "client/ui/wnd/game_service_ops.def"
#undef UI_WINDOW_LOGIC_OP
};
// client/ui_logic registers its implementation once at start-up (null unregisters); the object
// lives as long as the program. UiWindowLogic() answers it, else the neutral one.
void SetUiWindowLogic(UiWindowLogicServices* services);
UiWindowLogicServices& UiWindowLogic();

// The neutral answers outside the game world.
int UiCountBagItem(int itemId);
int UiModuleRewardState(int moduleKind, int id);
bool UiBattlePassState(UiBattlePass* out);
int UiBattlePassTaskValue(int kind, int taskId);
bool UiRewardProgress(int activityId, int conditionId, uint64_t* value, uint8_t* claimed);
bool UiStageEntered();
// The exchange window refilled through the exchange services (nothing without them).
void UiUpdateExchangeWnd(int resetFlag);
// The exchanges already made ({key, value} pairs) into the exchange list (nothing without the
// exchange services).
void UiAddExchangeRows(std::span<const int32_t> pairs);
// The world has an own character (UiGameServices::OwnCharacter answers one).
bool UiHasOwnCharacter();
bool UiFindFriend(uint32_t serial, UiFriend* out);
const char* UiOfferRemainingText(int offerId);
// The collection book's five slot values of a key on a page (zeros and false without the book or
// the entry) and the score of a type 0..7 (any other index: the total; 0 without the book).
bool UiCollectionCell(int type, int page, int key, std::array<int32_t, 5>* slots);
int32_t UiCollectionScore(int index);
// The collection book's state (false, and the defaults, without the book).
bool UiCollectionBookState(UiCollectionBook* out);
// The equipment-pet inlay; refreshRows first refreshes its value rows from their maps (false
// without the module).
bool UiEquipPetInlayState(bool refreshRows, UiEquipPetInlay* out);
