// The module manager's map of modules by kind.
#include "client/progression/modules/module_manager.h"

CModule* CModuleManager::CreateModule(int kind) {
    auto& slot = modules_[kind];
    if (!slot) {
        slot = std::make_unique<CModule>(kind);
        order_.push_back(kind);
    }
    return slot.get();
}

CModule* CModuleManager::Find(int kind) const {
    auto it = modules_.find(kind);
    return it == modules_.end() ? nullptr : it->second.get();
}

bool CModuleManager::Dispatch(int kind, std::span<const uint8_t> message) {
    CModule* module = Find(kind);
    if (!module) return false;
    module->OnMessage(message);
    return true;
}
