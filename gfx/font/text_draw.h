// The client's text API: strings drawn glyph by glyph in the current font with inline colour
// codes, limits in cells or pixels, boxes, and measuring in pixels. Byte text is in the current
// character set; under UTF-8 the drawing calls go through UTF-16.
#pragma once
#include <cstdint>

#include "engine/util/format_checked.h"

// Text context: updated while drawing.
struct TextContext {
    int32_t x = 0, y = 0;
    int32_t layer = 0;
    int32_t colour = 0;
    int32_t secondColour = 0;
};

// One character stepped.
struct CharStep {
    int32_t code = 0;
    int32_t advance = 0;
    int32_t length = 0;  // bytes (or UTF-16 units); 0 ends the text
    uint8_t doubleWidth = 0;
    uint8_t halfWidth = 0;
};

CharStep StepChar(const char* text);
CharStep StepWideChar(const char16_t* text);

// The colour table: 16 RGB565 slots; slot 15 is the default colour (-1: the caller's colour).
int32_t* TextColorTable();
void SetTextColorEntry(int slot, int red, int green, int blue);
void SetTextDefaultColor(int colour);
void ResetTextColors();  // start values (tests)

// Drawing.
void DrawText(const char* text, int x, int y, int layer, int colour, int secondColour);
int DrawRichText(const char* text, int x, int y, int layer, int colour, int secondColour);
int DrawRichTextN(const char* text, int x, int y, int layer, int colour, int secondColour, int cellLimit);
void DrawTextInWidth(const char* text, int x, int y, int layer, int colour, int secondColour, int pixelLimit);
int DrawTextCells(const char* text, int x, int y, int layer, int colour, int secondColour, int cellLimit);
int DrawTextBox(const char* text, int x, int y, int layer, int colour, int secondColour, int widthCells, int lines,
                int lineGap);

template <class... Args>
void DrawTextF(int x, int y, int layer, int colour, int secondColour, const char* format, const Args&... args) {
    char buffer[1024];
    FormatChecked(buffer, sizeof(buffer), format, args...);
    buffer[sizeof(buffer) - 1] = 0;
    DrawText(buffer, x, y, layer, colour, secondColour);
}

template <class... Args>
int DrawRichTextF(int x, int y, int layer, int colour, int secondColour, const char* format, const Args&... args) {
    char buffer[1024];
    FormatChecked(buffer, sizeof(buffer), format, args...);
    buffer[sizeof(buffer) - 1] = 0;
    return DrawRichText(buffer, x, y, layer, colour, secondColour);
}

// Measuring (byte text; nothing drawn).
int GetTextWidth(const char* text, bool multiLine);
int GetRichTextWidth(const char* text, bool multiLine);
int GetTextWidthCells(const char* text, int cellLimit);
int GetTextWidthN(const char* text, int n);
int TextBytesInWidth(const char* text, int pixelLimit);
int GetTextEndColor(const char* text, int colour);
