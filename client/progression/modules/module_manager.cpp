// The module manager's map of modules by kind, and the factory's rows.
#include "client/progression/modules/module_manager.h"

#include <iterator>

#include "client/progression/modules/pet_modules.h"
#include "client/progression/modules/reward_modules.h"
#include "client/progression/modules/star_card_module.h"
#include "client/ui/lua/lua_obj.h"

namespace {

// The kind argument goes unused because each module's constructor hands its own kind to CModule.
// It is there only to fit the make pointer of ModuleKindRow, so a row's kind has to agree with the
// one its class sets.
template <class Module>
std::unique_ptr<CModule> Make(int, CWndManagerEx* owner) {
    return std::make_unique<Module>(owner);
}

constexpr ModuleKindRow kModuleKinds[] = {
    {2, 367, Make<CLoginRewardHandler>},      // monthly login reward
    {3, 377, Make<CEquipPetNewDataHandler>},  // pet equipment inlay
    {4, 378, Make<CPetEquipSuitHandler>},     // pet equipment suit
    {5, 383, Make<CModuleStarcardHandler>},   // star cards
    {6, 394, Make<CNewOnlineRewardHandler>},  // online-time reward
};

}  // namespace

std::span<const ModuleKindRow> ModuleKindRows() { return kModuleKinds; }

// No row has kind 0, so 0 can stand for an id that feeds no module; message 378, for example,
// gives 4.
int ModuleKindOfMessage(uint16_t messageId) {
    for (const ModuleKindRow& row : kModuleKinds)
        if (row.messageId == messageId) return row.kind;
    return 0;
}

CModule* CModuleManager::CreateModule(int kind) {
    // Returning the existing module keeps its state and keeps each kind at most once in order_.
    if (CModule* existing = Find(kind)) return existing;
    for (const ModuleKindRow& row : kModuleKinds) {
        if (row.kind != kind) continue;
        std::unique_ptr<CModule>& slot = modules_[kind];
        slot = row.make(kind, wnd_);
        order_.push_back(kind);
        return slot.get();
    }
    return nullptr;
}

// Takes ownership in every case: when the kind is already registered, the module passed in is
// destroyed on return and the caller gets the registered one.
CModule* CModuleManager::Adopt(std::unique_ptr<CModule> module) {
    if (!module) return nullptr;
    const int kind = module->kind();
    if (CModule* existing = Find(kind)) return existing;
    order_.push_back(kind);
    return (modules_[kind] = std::move(module)).get();
}

CModule* CModuleManager::Find(int kind) const {
    auto it = modules_.find(kind);
    return it == modules_.end() ? nullptr : it->second.get();
}

// True means only that the module was handed the message; a module may still drop one that ends
// early.
bool CModuleManager::Dispatch(int kind, std::span<const uint8_t> message) {
    CModule* module = Find(kind);
    if (!module) return false;
    module->OnMessage(message);
    return true;
}

void CModuleManager::UpdateAll() {
    // The map is sorted by its key, which gives the ascending kind order; order_ plays no part
    // here.
    for (auto& [kind, module] : modules_) module->Update();
}

void CModuleManager::DrawAll() {
    for (auto& [kind, module] : modules_) module->Draw();
}

void CallModuleRefresh(const char* functionName) { GetLua().CallFunction(functionName); }
