// The system lines of the chat area: the four chat windows (tabs) with their filters, and the
// experience and gold strips for the strip kinds 0 to 3. Windows are found again through their
// Lua globals before every line, since the scripts may have made them anew.
#pragma once
#include <array>
#include <climits>
#include <cstdint>

class ChatOutput {
public:
    static constexpr int kWindows = 4;
    static constexpr int kFilterBytes = 9;
    // The byte of the system-message kinds: bit k shows kind k.
    static constexpr int kSystemKindsByte = 6;
    static constexpr int kNoCurrentWindow = INT_MAX;

    ChatOutput() { ResetFilters(); }

    // The filters the stage starts with: window 0 shows channels 0 to 7, window 1 channels 3, 5,
    // 6 and 7, window 2 channels 4, 5, 6 and 7, window 3 channels 5, 6 and 7.
    void ResetFilters();
    // True when window i shows system messages of the kind (kinds 8 and above never).
    bool ShowsSystemKind(int window, int kind) const;

    // A system line: on both strips for kinds 0 to 3 when both exist; then, formatted with text
    // 195, into every chat window (or only the current one) whose filter shows the kind. False
    // when no chat window exists, so the caller may keep the line elsewhere.
    bool AddSystemMessage(const char* text, int kind, bool currentWindowOnly);

    std::array<std::array<uint8_t, kFilterBytes>, kWindows> filters{};
    // The selected chat tab (kNoCurrentWindow: none).
    int currentWindow = kNoCurrentWindow;
};
