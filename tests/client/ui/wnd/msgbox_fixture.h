// Helpers of the tests that meet message boxes: the four box definitions as window resource text,
// loading them into a window manager, and reading the open boxes back (their text as shown by
// the text window, their buttons).
#pragma once
#include <string>
#include <vector>

#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_msgbox.h"
#include "client/ui/wnd/wnd_multi_static.h"

namespace msgbox_test {

// The box 10004 (work range inside a 10-pixel margin), the text 10005 (a multi-line static of up
// to `words` columns a line), the buttons 10006 and 10007 (60 x 20, keyboard style); the box or
// the second button left out on request.
inline std::string MsgBoxDefinitionsXml(bool withBox = true, bool withSecond = true, int words = 0) {
    std::string xml = "<root>\n"
                      "  <color id=\"9801\" normal=\"30,40,90,255\"/>\n"
                      "  <color id=\"9802\" normal=\"255,255,255,255\" focus=\"255,255,0,255\"/>\n"
                      "  <color id=\"9803\" normal=\"60,90,160,255\" focus=\"90,130,220,255\"/>\n";
    if (withBox)
        xml += "  <window id=\"10004\" class=\"1\" style=\"0x1\" range=\"0,0,20,20\" workrange=\"10,10,0,0\""
               " bcolor=\"9801\"/>\n";
    xml += "  <window id=\"10005\" class=\"4\" style=\"0x10001\" range=\"0,0,16,16\" fcolor=\"9802\" lines=\"8\""
           " words=\"" + std::to_string(words) + "\"/>\n";
    xml += "  <window id=\"10006\" class=\"5\" style=\"0x1010021\" range=\"0,0,60,20\" bcolor=\"9803\""
           " fcolor=\"9802\" tpos=\"0,3\" title=\"OK\"/>\n";
    if (withSecond)
        xml += "  <window id=\"10007\" class=\"5\" style=\"0x1010021\" range=\"0,0,60,20\" bcolor=\"9803\""
               " fcolor=\"9802\" tpos=\"0,3\" title=\"Cancel\"/>\n";
    return xml + "</root>\n";
}

// Loads the text as the window resource file "setting\msgbox.xml" of the manager.
inline bool LoadMsgBoxDefinitions(CWndManager& m, const std::string& xml = MsgBoxDefinitionsXml()) {
    static std::string served;
    served = xml;
    m.SetXmlFileLoader([](const char*, std::string& out) {
        out = served;
        return true;
    });
    const bool ok = m.LoadWindowResource("setting\\msgbox.xml", false);
    m.SetXmlFileLoader(nullptr);
    return ok;
}

// The open message boxes, bottom to top.
inline std::vector<CWndMsgBox*> OpenMsgBoxes(const CWndManager& m) {
    std::vector<CWndMsgBox*> out;
    for (CWndBase* w = m.Bottom()->next; w && w != m.Top(); w = w->next)
        if (auto* box = dynamic_cast<CWndMsgBox*>(w)) out.push_back(box);
    return out;
}

inline CWndMsgBox* TopMsgBox(const CWndManager& m) {
    const std::vector<CWndMsgBox*> boxes = OpenMsgBoxes(m);
    return boxes.empty() ? nullptr : boxes.back();
}

// The lines of the box's text window joined by line feeds (its own text for a one-line static).
inline std::string MsgBoxShownText(const CWndManager& m, const CWndMsgBox* box) {
    if (!box) return std::string();
    CWndBase* w = m.GetWnd(box->textHandle);
    if (auto* multi = dynamic_cast<CWndMultiStatic*>(w)) {
        std::string out;
        for (const MultiStaticLine& line : multi->lines) out += (out.empty() ? "" : "\n") + line.text;
        return out;
    }
    if (auto* text = dynamic_cast<CWndStatic*>(w)) return text->GetText();
    return std::string();
}

inline CWndBase* MsgBoxButton(const CWndManager& m, const CWndMsgBox* box, int index) {
    return box && index >= 0 && index < 2 ? m.GetWnd(box->buttonHandles[index]) : nullptr;
}

}  // namespace msgbox_test
