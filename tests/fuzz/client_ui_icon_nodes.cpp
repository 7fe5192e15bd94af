// Fuzz target: icon nodes through the icon reader, then every icon drawn in every state for a
// few frames at random sizes (0 included), and windows with icons and nine-piece frames drawn at
// random sizes, some pieces showing small bitmaps of random sizes, then drawn again after changes
// to some windows and pieces. The input's first line holds the control bytes (sizes, scales,
// choices); the rest is the resource file served as "f0.xml".
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_manager.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "gfx/shape/shape_frame.h"

namespace {

std::string g_iconFile;

bool IconFuzzLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "f0.xml") return false;
    out = g_iconFile;
    return true;
}

// Control bytes, cycling; zeros when the line is empty.
struct IconFuzzControl {
    std::string bytes;
    size_t at = 0;
    uint8_t Next() { return bytes.empty() ? 0 : static_cast<uint8_t>(bytes[at++ % bytes.size()]); }
    // A size from -4 to 250, often 0.
    int Size() {
        const uint8_t b = Next();
        return b < 16 ? 0 : static_cast<int>(b) - 5;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(160, 120);
        return true;
    }();
    (void)started;
    if (size > 16384) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t eol = input.find('\n');
    IconFuzzControl control;
    control.bytes = input.substr(0, eol == std::string::npos ? 0 : eol);
    g_iconFile = eol == std::string::npos ? input : input.substr(eol + 1);

    // Small bitmaps for frame pieces: sizes 1 to 24 from the control bytes.
    static uint16_t pixels[24 * 24];
    for (size_t i = 0; i < 24 * 24; ++i) pixels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    std::vector<ShapeHandle*> bitmaps;
    for (int i = 0; i < 3; ++i)
        bitmaps.push_back(WrapBitmapAsShape(pixels, 1 + control.Next() % 24, 1 + control.Next() % 24,
                                            control.Next() % 9 - 4, control.Next() % 9 - 4, 24 * 2));

    {
        CWndManagerEx m;
        m.SetScreenSize(160, 120);
        m.SetXmlFileLoader(&IconFuzzLoader);
        m.Init();
        if (m.LoadWindowResource("f0.xml", false)) {
            ResetDrawList();
            int icons = 0;
            for (const auto& entry : m.IconDefinitions()) {
                if (++icons > 32) break;
                CIconShape icon;
                icon.Init(&entry.second);
                icon.xScale = (control.Next() - 128) * 0x400;
                icon.yScale = control.Next() * 0x400;
                for (int state = 0; state < 4; ++state) {
                    icon.SetFrame(state);
                    for (int frame = 0; frame < 3; ++frame) {
                        icon.Draw(control.Size() - 40, control.Size() - 40, 4000, control.Size(), control.Size());
                        icon.Animate();
                    }
                }
                CIconShape copy = icon;
                copy.Init(nullptr);
            }
            int windows = 0;
            for (const auto& entry : m.Definitions()) {
                if (++windows > 24) break;
                CWndBase* w = m.CreateWnd(entry.first, 0, 0, nullptr, 0);
                if (!w) continue;
                w->Resize(control.Size(), control.Size());
                if (control.Next() & 1) w->MoveTo(control.Size() - 60, control.Size() - 60);
                for (auto& piece : w->framePieces)
                    if (piece && (control.Next() & 3) == 0) piece->SetShape(bitmaps[control.Next() % bitmaps.size()]);
                w->SetState(control.Next() % 4);
                w->Process();
            }
            m.DrawAll();
            static uint16_t frame[160 * 120];
            RenderToBuffer(frame, 160 * 2);
            // Drawn again after changing some windows and pieces: the frames kept from the first
            // drawing must follow (size, place, fill range, shapes, offsets, animation).
            for (CWndBase* w = m.Bottom() ? m.Bottom()->next : nullptr; w && w != m.Top(); w = w->next) {
                switch (control.Next() % 6) {
                    case 0: w->Resize(control.Size(), control.Size()); break;
                    case 1: w->MoveTo(control.Size() - 60, control.Size() - 60); break;
                    case 2: w->style ^= kWndStyleTileFill, w->fillWidth = control.Size(); break;
                    default: break;
                }
                for (auto& piece : w->framePieces) {
                    if (!piece) continue;
                    switch (control.Next() % 8) {
                        case 0: piece->Animate(); break;
                        case 1: piece->SetOffset(control.Size() - 60, control.Size() - 60); break;
                        case 2: piece->SetShape(bitmaps[control.Next() % bitmaps.size()]); break;
                        case 3: piece->attrib ^= 1u << (control.Next() % 11); break;
                        default: break;
                    }
                }
            }
            m.DrawAll();
            RenderToBuffer(frame, 160 * 2);
            m.ReloadWindows(true);
            m.DestroyAllWindows();
        }
    }
    for (ShapeHandle* h : bitmaps) FreeShape(h);
    ResetDrawList();
    return 0;
}
