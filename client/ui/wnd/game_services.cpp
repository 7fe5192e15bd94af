// The registered game services.
#include "client/ui/wnd/game_services.h"

#include <cstdio>

namespace {
// Both are borrowed pointers: nothing here deletes them, so an owner must register null or a
// successor before its object dies.
UiGameServices* g_services = nullptr;
UiWindowLogicServices* g_windowLogic = nullptr;
std::vector<SystemMessage>& Kept() {
    // Built on the first call, so a line kept while other statics are still being initialised
    // finds a live vector.
    static std::vector<SystemMessage> messages;
    return messages;
}
}  // namespace

void KeepSystemMessage(const char* text, int kind) {
    // Null text is stored as an empty line, since a std::string must not be built from null. The
    // list grows until ClearSystemMessages, and a push can invalidate iterators held on the result
    // of GetSystemMessages.
    Kept().push_back({text ? text : "", kind});
    std::printf("%s\n", text ? text : "");
}
const std::vector<SystemMessage>& GetSystemMessages() { return Kept(); }
void ClearSystemMessages() { Kept().clear(); }

void SetUiWindowLogic(UiWindowLogicServices* services) { g_windowLogic = services; }
UiWindowLogicServices& UiWindowLogic() {
    static UiWindowLogicServices neutral;
    // Chosen anew on each call: a reference held across SetUiWindowLogic still names the earlier
    // object.
    return g_windowLogic ? *g_windowLogic : neutral;
}

void SetUiGameServices(UiGameServices* services) { g_services = services; }
UiGameServices* GetUiGameServices() { return g_services; }

int UiCountBagItem(int itemId) {
    UiBagServices* s = GetUiService<UiBagServices>();
    return s ? s->CountBagItem(itemId) : 0;
}
int UiModuleRewardState(int moduleKind, int id) {
    UiProgressionServices* s = GetUiService<UiProgressionServices>();
    // && binds tighter than ?:, so the three conditions together gate the call: id 10 is asked, id
    // 11 gives 0 without reaching the service.
    return s && id >= 1 && id <= 10 ? s->ModuleRewardState(moduleKind, id) : 0;
}
// out must not be null: it is reset before the service is looked up, so outside the game world a
// caller that ignores the false result reads defaults, not old values.
bool UiBattlePassState(UiBattlePass* out) {
    *out = UiBattlePass{};
    UiProgressionServices* s = GetUiService<UiProgressionServices>();
    return s && s->BattlePass(out);
}
int UiBattlePassTaskValue(int kind, int taskId) {
    UiProgressionServices* s = GetUiService<UiProgressionServices>();
    // kind must be 1 to 4, while taskId goes through unchecked.
    return s && kind >= 1 && kind <= 4 ? s->BattlePassTaskValue(kind, taskId) : 0;
}
bool UiRewardProgress(int activityId, int conditionId, uint64_t* value, uint8_t* claimed) {
    *value = 0;
    *claimed = 0;
    UiProgressionServices* s = GetUiService<UiProgressionServices>();
    return s && s->RewardProgress(activityId, conditionId, value, claimed);
}
bool UiHasOwnCharacter() {
    UiGameServices* s = GetUiGameServices();
    UiOwnCharacter own;
    return s && s->OwnCharacter(&own);
}
void UiUpdateExchangeWnd(int resetFlag) {
    if (UiExchangeServices* s = GetUiService<UiExchangeServices>()) s->UpdateExchangeWnd(resetFlag);
}
void UiAddExchangeRows(std::span<const int32_t> pairs) {
    if (UiExchangeServices* s = GetUiService<UiExchangeServices>()) s->AddExchangeRows(pairs);
}
bool UiStageEntered() {
    UiStageServices* s = GetUiService<UiStageServices>();
    return s && s->IsEntered();
}
bool UiFindFriend(uint32_t serial, UiFriend* out) {
    *out = UiFriend{};
    UiSocialServices* s = GetUiService<UiSocialServices>();
    return s && s->FindFriend(serial, out);
}
bool UiCollectionCell(int type, int page, int key, std::array<int32_t, 5>* slots) {
    slots->fill(0);
    UiProgressionServices* s = GetUiService<UiProgressionServices>();
    // The service gets a bare pointer without a length, so it must write at most five values.
    return s && s->CollectionCell(type, page, key, slots->data());
}
int32_t UiCollectionScore(int index) {
    UiProgressionServices* s = GetUiService<UiProgressionServices>();
    return s ? s->CollectionScore(index) : 0;
}
bool UiCollectionBookState(UiCollectionBook* out) {
    *out = UiCollectionBook{};
    UiProgressionServices* s = GetUiService<UiProgressionServices>();
    return s && s->CollectionBook(out);
}
bool UiEquipPetInlayState(bool refreshRows, UiEquipPetInlay* out) {
    *out = UiEquipPetInlay{};
    UiProgressionServices* s = GetUiService<UiProgressionServices>();
    return s && s->EquipPetInlay(refreshRows, out);
}
const char* UiOfferRemainingText(int offerId) {
    UiProgressionServices* s = GetUiService<UiProgressionServices>();
    // Two cases end in "": no service, and a service that answers null, so callers can use the
    // text without a null test.
    const char* text = s ? s->OfferRemainingText(offerId) : nullptr;
    return text ? text : "";
}
