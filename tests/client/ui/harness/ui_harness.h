// The headless UI harness: a window manager over window definitions given as XML text (served
// from memory through the manager's file loader) or as files made at test time, a manual
// clock, a recording painter that forwards each call and writes it as one readable line, and
// frames rendered into the harness's own buffer and compared with golden pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/wnd/ui_painter.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/core/clock.h"

namespace ui_harness {

// Files served to the XML readers before the pak layer is asked (names compared without case,
// either separator).
void SetMemoryFile(const std::string& name, const std::string& text);
void ClearMemoryFiles();
bool MemoryFileLoader(const char* name, std::string& out);

// Forwards every call to the production painter and records it as a line such as
// "fill 10,20 100x40 c=F79E layer 4000" or "clip push 0,0 200x120".
class RecordingPainter : public UiPainter {
public:
    void FillRect(int x, int y, int w, int h, uint32_t colour, int layer) override;
    void FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer) override;
    void DrawShape(int x, int y, ShapeHandle* shape, int layer) override;
    void DrawBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer) override;
    void DrawText(const char* text, int x, int y, int layer, int colour, int shadow) override;
    int DrawRichText(const char* text, int x, int y, int layer, int colour, int shadow) override;
    void SetClipRect(int x, int y, int w, int h) override;
    int PushClipRect() override;
    int PopClipRect() override;
    void GetFont() override;
    void SetFont(int slot) override;
    void PopFont() override;
    void SetPaletteShift(int channel, int32_t shiftWord, uint32_t colour, uint32_t packed) override;
    void SetDrawLevel(int level) override;
    void SetColorRemapTable(const uint16_t* table) override;

    const std::vector<std::string>& Lines() const { return lines_; }
    std::string Text() const;  // the lines joined with '\n'
    void Clear() { lines_.clear(); }

private:
    void Add(std::string line) { lines_.push_back(std::move(line)); }
    std::vector<std::string> lines_;
    int clipX_ = 0, clipY_ = 0, clipW_ = 0, clipH_ = 0;
};

class UiHarness {
public:
    explicit UiHarness(int width = 320, int height = 240);
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    CWndManagerEx& Wnd() { return *wnd_; }
    ManualClock& Clock() { return clock_; }
    RecordingPainter& Log() { return painter_; }
    // Serves the text as the file and loads it as a window resource file.
    bool LoadXml(const std::string& name, const std::string& text, bool runScripts = false);
    // DrawAll, then the recorded frame rendered into the harness's buffer (cleared to black).
    void Frame();
    const std::vector<uint16_t>& Pixels() const { return pixels_; }
    uint16_t At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Compares the last frame with tests/data/client/ui/<name>.png.
    ::testing::AssertionResult ExpectGolden(const std::string& name) const;

private:
    int width_, height_;
    ManualClock clock_;
    RecordingPainter painter_;
    std::unique_ptr<CWndManagerEx> wnd_;
    std::vector<uint16_t> pixels_;
};

}  // namespace ui_harness
