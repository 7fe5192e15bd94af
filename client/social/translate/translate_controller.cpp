// The translation tasks waiting for the server's answers.
#include "client/social/translate/translate_controller.h"

#include "engine/timing/engine_math.h"

bool TranslateController::IsPending(uint64_t taskId) const {
    auto it = pending_.find(taskId);
    return it != pending_.end() && !it->second.arrived;
}

bool TranslateController::OnTranslateResult(uint64_t taskId, const char* text, bool success) {
    auto it = pending_.find(taskId);
    if (it == pending_.end() || it->second.arrived) {
        DebugPrint("[Translate] Received response for unknown taskID=%llu, success=%d\n",
                   static_cast<unsigned long long>(taskId), success ? 1 : 0);
        return false;
    }
    it->second = Answer{true, success, text ? text : ""};
    return true;
}

bool TranslateController::TakeResult(uint64_t taskId, std::string* text, bool* success) {
    auto it = pending_.find(taskId);
    if (it == pending_.end() || !it->second.arrived) return false;
    if (text) *text = std::move(it->second.text);
    if (success) *success = it->second.success;
    pending_.erase(it);
    return true;
}
