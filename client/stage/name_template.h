// The texts the stage fills for the window scripts: name templates ("%1" the own character's
// name, "%2" the second name) and the nine talk-text slots of the NPC conversation.
#pragma once
#include <array>
#include <cstddef>

// The size of the buffers the pet-question texts are expanded into.
inline constexpr size_t kNameTemplateBuffer = 256;

// Copies the template into out (size bytes, always terminated when size > 0) character by
// character, double-byte characters whole: "%1" becomes ownName, "%2" secondName, "%" followed by
// any other character that character. The copy stops at the buffer's end before a character
// that does not fit whole. Without an own character (ownName null) the text is empty. Returns
// the bytes written.
size_t ExpandNameTemplate(const char* text, const char* ownName, const char* secondName, char* out, size_t size);

// The conversation's talk texts: nine slots of 80 bytes (keys 0 to 8).
class TalkTextTable {
public:
    static constexpr int kSlots = 9;
    // 80 bytes of text and the terminator.
    static constexpr size_t kSlotSize = 81;
    // Stores the text in the key's slot, cut at whole characters; keys outside 0..8 are ignored
    // (false).
    bool Set(int key, const char* text);
    // The slot's text ("" for a key outside the table).
    const char* Get(int key) const;
    // Copies the text into out (size bytes, always terminated when size > 0) by whole characters,
    // each "%1" to "%9" replaced by the text of slot 1 to 9 (keys 0 to 8); a "%" before anything
    // else is copied as it stands. The copy stops at the buffer's end before a character that
    // does not fit whole. Returns the number of replacements made whole.
    int Expand(const char* text, char* out, size_t size) const;
    void Clear() { slots_ = {}; }

private:
    std::array<std::array<char, kSlotSize>, kSlots> slots_{};
};
