// The screen of the window toolkit's benchmarks: the renderer at the given size, the Big5 code
// page, font slot 0 from the system's DejaVu Sans and WenQuanYi Micro Hei (a define file written
// into a fresh folder under /tmp, which becomes the current folder and is removed when the
// program ends), and the window manager over the benchmark's window resource text.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_temp_folder.h"
#include "client/ui/wnd/wnd_manager.h"
#include "engine/charset/charset.h"
#include "gfx/font/font_slots.h"
#include "gfx/render/render_state.h"

inline void StartBenchScreen(CWndManagerEx& m, int width, int height, bool (*loader)(const char*, std::string&)) {
    CharSetSelectByName("big5");
    StartRenderer();
    SetScreenSize(width, height);
    EnterBenchTempFolder();
    if (FILE* f = std::fopen("define.xml", "wb")) {
        std::fputs("<define><font id=\"0\" englishfont=\"DejaVu Sans\" englishtype=\"8\" englishwidth=\"7\""
                   " englishheight=\"14\" englishfontsize=\"12\" chinesefont=\"WenQuanYi Micro Hei\""
                   " chinesetype=\"8\" chinesewidth=\"14\" chineseheight=\"14\" chinesefontsize=\"13\"/>"
                   "</define>",
                   f);
        std::fclose(f);
    }
    InitFonts("define.xml");
    m.SetScreenSize(width, height);
    m.SetXmlFileLoader(loader);
    m.Init();
    m.LoadWindowResource("bench.xml", false);
}
