// The headless UI harness.
#include "tests/client/ui/harness/ui_harness.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/pak/pak.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/support/golden.h"

namespace ui_harness {

namespace {

std::string Key(const std::string& name) {
    std::string k = name;
    for (char& c : k) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

std::map<std::string, std::string>& Files() {
    static std::map<std::string, std::string> files;
    return files;
}

std::string Hex(uint32_t colour) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", colour & 0xFFFF);
    return buf;
}

std::string Rect(int x, int y, int w, int h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
}

}  // namespace

void SetMemoryFile(const std::string& name, const std::string& text) { Files()[Key(name)] = text; }
void ClearMemoryFiles() { Files().clear(); }

bool MemoryFileLoader(const char* name, std::string& out) {
    if (!name) return false;
    auto it = Files().find(Key(name));
    if (it != Files().end()) {
        out = it->second;
        return true;
    }
    // Files made at test time: through the file layer, as the readers do by default.
    uint8_t* buf = nullptr;
    const uint32_t n = LoadWholeFile(name, &buf);
    if (!buf) return false;
    out.assign(reinterpret_cast<const char*>(buf), n);
    MemFree(buf);
    return true;
}

void RecordingPainter::FillRect(int x, int y, int w, int h, uint32_t colour, int layer) {
    Add("fill " + Rect(x, y, w, h) + " c=" + Hex(colour) + " layer " + std::to_string(layer));
    UiPainter::FillRect(x, y, w, h, colour, layer);
}
void RecordingPainter::FillRectHalf(int x, int y, int w, int h, uint32_t colour, int layer) {
    Add("half " + Rect(x, y, w, h) + " c=" + Hex(colour) + " layer " + std::to_string(layer));
    UiPainter::FillRectHalf(x, y, w, h, colour, layer);
}
void RecordingPainter::DrawShape(int x, int y, ShapeHandle* shape, int layer) {
    Add("shape at " + std::to_string(x) + "," + std::to_string(y) + (shape ? "" : " null") + " layer " +
        std::to_string(layer));
    UiPainter::DrawShape(x, y, shape, layer);
}
void RecordingPainter::DrawBitmap(int x, int y, int w, int h, const uint16_t* pixels, int layer) {
    Add("bitmap " + Rect(x, y, w, h) + " layer " + std::to_string(layer));
    UiPainter::DrawBitmap(x, y, w, h, pixels, layer);
}
void RecordingPainter::DrawText(const char* text, int x, int y, int layer, int colour, int shadow) {
    Add("text at " + std::to_string(x) + "," + std::to_string(y) + " c=" + Hex(colour) + " s=" + Hex(shadow) + " \"" +
        (text ? text : "") + "\" layer " + std::to_string(layer));
    UiPainter::DrawText(text, x, y, layer, colour, shadow);
}
int RecordingPainter::DrawRichText(const char* text, int x, int y, int layer, int colour, int shadow) {
    Add("rich text at " + std::to_string(x) + "," + std::to_string(y) + " c=" + Hex(colour) + " s=" + Hex(shadow) +
        " \"" + (text ? text : "") + "\" layer " + std::to_string(layer));
    return UiPainter::DrawRichText(text, x, y, layer, colour, shadow);
}
void RecordingPainter::SetClipRect(int x, int y, int w, int h) {
    Add("clip set " + Rect(x, y, w, h));
    UiPainter::SetClipRect(x, y, w, h);
}
int RecordingPainter::PushClipRect() {
    int x = 0, y = 0, w = 0, h = 0;
    ::GetClipRect(&x, &y, &w, &h);
    Add("clip push " + Rect(x, y, w, h));
    return UiPainter::PushClipRect();
}
int RecordingPainter::PopClipRect() {
    Add("clip pop");
    return UiPainter::PopClipRect();
}
void RecordingPainter::GetFont() {
    Add("font save");
    UiPainter::GetFont();
}
void RecordingPainter::SetFont(int slot) {
    Add("font " + std::to_string(slot));
    UiPainter::SetFont(slot);
}
void RecordingPainter::PopFont() {
    Add("font restore");
    UiPainter::PopFont();
}
void RecordingPainter::SetPaletteShift(int channel, int32_t shiftWord, uint32_t colour, uint32_t packed) {
    Add("palette shift " + std::to_string(channel) + " " + std::to_string(shiftWord) + " c=" + Hex(colour) + " " +
        std::to_string(packed));
    UiPainter::SetPaletteShift(channel, shiftWord, colour, packed);
}
void RecordingPainter::SetDrawLevel(int level) {
    Add("level " + std::to_string(level));
    UiPainter::SetDrawLevel(level);
}
void RecordingPainter::SetColorRemapTable(const uint16_t* table) {
    Add(table ? "remap on" : "remap off");
    UiPainter::SetColorRemapTable(table);
}

std::string RecordingPainter::Text() const {
    std::string out;
    for (const std::string& line : lines_) out += line + "\n";
    return out;
}

UiHarness::UiHarness(int width, int height) : width_(width), height_(height) {
    SetClockSource(&clock_);
    StartRenderer();
    ::SetScreenSize(width, height);
    ResetDrawList();
    SetUiPainter(&painter_);
    wnd_ = std::make_unique<CWndManagerEx>();
    wnd_->SetScreenSize(width, height);
    wnd_->SetXmlFileLoader(&MemoryFileLoader);
    wnd_->Init();
    pixels_.assign(static_cast<size_t>(width) * height, 0);
}

UiHarness::~UiHarness() {
    wnd_.reset();
    SetUiPainter(nullptr);
    ResetDrawList();
    ShutdownRenderer();
    ClearMemoryFiles();
    SetClockSource(nullptr);
}

bool UiHarness::LoadXml(const std::string& name, const std::string& text, bool runScripts) {
    SetMemoryFile(name, text);
    return wnd_->LoadWindowResource(name.c_str(), runScripts);
}

void UiHarness::Frame() {
    wnd_->DrawAll();
    std::fill(pixels_.begin(), pixels_.end(), 0);
    RenderToBuffer(pixels_.data(), width_ * 2);
}

::testing::AssertionResult UiHarness::ExpectGolden(const std::string& name) const {
    return testing_support::MatchesGoldenPng("client/ui", name, pixels_, width_, height_);
}

}  // namespace ui_harness
