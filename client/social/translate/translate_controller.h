// The translation controller: sends a chat line or a window text to the game server for
// translation and routes each answer back to the window it came from, answering from the
// translation cache when it can. One lives with the stage proc; its requests, cache and answers
// come with the translation feature.
#pragma once
#include <cstdint>
#include <map>
#include <string>

class TranslateController {
public:
    // The cache holds texts of the client's language (1 to 5), at most maxEntries of them.
    static constexpr int kCacheEntries = 10000;

    explicit TranslateController(int languageIndex, int maxEntries = kCacheEntries)
        : languageIndex_(languageIndex), maxEntries_(maxEntries) {}
    virtual ~TranslateController() = default;
    TranslateController(const TranslateController&) = delete;
    TranslateController& operator=(const TranslateController&) = delete;

    int languageIndex() const { return languageIndex_; }
    int maxEntries() const { return maxEntries_; }

    // A task whose text went to the server: its answer is awaited.
    void AddPendingTask(uint64_t taskId) { pending_.emplace(taskId, Answer{}); }
    bool IsPending(uint64_t taskId) const;
    // The server's answer (message 408). A pending task keeps it until taken (true); an answer
    // for a task nobody waits for writes "[Translate] Received response for unknown taskID=%llu,
    // success=%d" to the debug output and is dropped.
    bool OnTranslateResult(uint64_t taskId, const char* text, bool success);
    // The answer of a task, once (false while none came or for an unknown task).
    bool TakeResult(uint64_t taskId, std::string* text, bool* success);

private:
    struct Answer {
        bool arrived = false, success = false;
        std::string text;
    };
    std::map<uint64_t, Answer> pending_;
    int languageIndex_;
    int maxEntries_;
};
