// The translation controller: sends a chat line or a window text to the game server for
// translation and routes each answer back to the window it came from, answering from the
// translation cache when it can. One lives with the stage proc; its requests, cache and answers
// come with the translation feature.
#pragma once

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

private:
    int languageIndex_;
    int maxEntries_;
};
