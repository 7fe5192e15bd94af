// Fuzz target: tooltip contents and their layout. The input picks a character set, then runs
// operations on the four tooltip windows of an owner: lines (with tabs, colour codes and line
// ends), coloured lines, separators, pictures (a defined icon and a missing one), SetText, wrap
// widths and the wrap flag, Layout, the owner's ArrangeTooltips and PlaceTooltip with random
// placement styles, owner kinds and positions, and draws. After every Layout no separator sits
// at an end or beside another, the picture's first line lies within the lines, and no line
// reaches the 2,048-byte working buffer; after an arrangement every tooltip with lines starts
// inside the navigation area.
// fuzz-link: client_ui
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_tooltip.h"
#include "engine/charset/charset.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

// Texts as the multi-line statics' target reads them: a length byte, 255 for a long text.
struct TooltipLayoutBytes : FuzzBytes {
    std::string Text(size_t max) {
        size_t length = U8();
        if (length == 255) length = static_cast<size_t>(U8()) * 16;
        length = std::min({length, max, n});
        std::string out(reinterpret_cast<const char*>(p), length);
        p += length;
        n -= length;
        return std::string(out.c_str());
    }
};

const char kTooltipLayoutXml[] = R"(<root>
  <color id="1" normal="255,255,255,255"/>
  <color id="2" normal="20,20,60,255"/>
  <icon id="900" dir="none" normal="missing"/>
  <window id="500" class="10" style="0" range="0,0,10,10" fcolor="1" bcolor="2" lines="1" words="12" offsetx="15" offsety="15"/>
  <window id="100" class="1" style="1" range="60,40,40,20" tooltip="500" tooldelay="3"/>
</root>)";

bool TooltipLayoutLoader(const char* name, std::string& out) {
    if (std::string(name ? name : "") != "tips.xml") return false;
    out = kTooltipLayoutXml;
    return true;
}

void CheckLayout(const CWndTooltip& t) {
    const int count = t.LineCount();
    for (int i = 0; i < count; ++i) {
        if (t.lines[i].text.size() >= CWndMultiStatic::kLineBufferSize) std::abort();
        if (!t.lines[i].separator) continue;
        if (i == 0 || i == count - 1 || t.lines[i - 1].separator) std::abort();
    }
    if (t.HasPicture() && t.iconFirstLine > count) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        StartRenderer();
        SetScreenSize(200, 150);
        return true;
    }();
    (void)started;
    if (size > 16384) return 0;
    TooltipLayoutBytes in{{data, size}};
    CharSetSelect(in.U8() % 6);
    {
        CWndManagerEx m;
        m.SetScreenSize(200, 150);
        m.SetXmlFileLoader(&TooltipLayoutLoader);
        m.Init();
        if (m.LoadWindowResource("tips.xml", false)) {
            CWndBase* owner = m.CreateWnd(100, 0, 0, nullptr, 0);
            if (!owner) std::abort();
            owner->OpenTooltip();
            CWndTooltip* tips[4];
            for (int i = 0; i < 4; ++i) {
                tips[i] = dynamic_cast<CWndTooltip*>(m.GetWnd(owner->tooltipHandles[i]));
                if (!tips[i]) std::abort();
            }
            for (int step = 0; step < 64 && in.n > 0; ++step) {
                const uint8_t op = in.U8();
                CWndTooltip& t = *tips[(op >> 4) & 3];
                const uint8_t arg = in.U8();
                switch (op & 0x0F) {
                    case 0: t.AddTooltipLine(in.Text(3000).c_str()); break;
                    case 1: t.AddTooltipLineColor(in.Text(3000).c_str(), arg * 0x10101u); break;
                    case 2: t.AddTooltipSeparator(); break;
                    case 3: t.SetTooltipIcon(arg & 1 ? 900 : 901, arg, arg & 2, arg & 4); break;
                    case 4: t.SetText(in.Text(3000).c_str()); break;
                    case 5: t.wordsPerLine = arg % 40 - 2; break;
                    case 6: t.wrapFlag = arg & 1; break;
                    case 7: t.breakAtNewlines = arg & 1; break;
                    case 8:
                        t.Layout();
                        CheckLayout(t);
                        break;
                    case 9: {
                        const int x = arg % 220 - 10, y = in.U8() % 170 - 10;
                        owner->ArrangeTooltips(x, y);
                        for (CWndTooltip* each : tips) {
                            CheckLayout(*each);
                            if (each->LineCount() > 0 &&
                                (each->left < m.navArea.left || each->top < m.navArea.top))
                                std::abort();
                        }
                        break;
                    }
                    case 10: {
                        static const uint32_t kStyles[] = {0, 0x20000, 0x40000, 0x80000, 0x100000, 0x200000};
                        t.style = (t.style & ~0x3E0000u) | kStyles[arg % 6];
                        owner->PlaceTooltip(&t, arg, in.U8());
                        break;
                    }
                    case 11: owner->classCode = arg & 1 ? 0x109 : (arg & 2 ? 0xA09 : 1); break;
                    case 12: owner->MoveTo(arg % 220 - 10, in.U8() % 170 - 10); break;
                    case 13: owner->Resize(arg % 90 + 1, in.U8() % 70 + 1); break;
                    case 14: {
                        TooltipWrapScope scope(owner, arg % 16);
                        t.AddTooltipLine(in.Text(400).c_str());
                        break;
                    }
                    default:
                        owner->ShowTooltips(arg & 1);
                        m.DrawAll();
                        ResetDrawList();
                        break;
                }
            }
            m.DrawAll();
            ResetDrawList();
        }
    }
    EndScriptTick();
    return 0;
}
