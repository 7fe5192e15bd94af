// Fuzz target: the chat histories under random sequences of texts with and without payloads,
// stored lines with random paragraph starts and marks, copies between the plain, chat and
// translating statics (into themselves too), translations of random texts in each character set
// at random positions with random colour codes, the controller's marks, scrolling, clicks and
// frames, with random capacities, visible lines, words per line and line heights; the strip's
// messages and countdown alongside.
// fuzz-link: client_ui
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/ui/game_controls/chat_statics.h"
#include "client/ui/game_controls/chat_translate.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/lua/script_refs.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui/wnd/wnd_scroll.h"
#include "engine/charset/charset.h"
#include "gfx/render/draw_list.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_ui_input.h"

namespace {

// Scroll bar 51 is defined once but is a child of both 50 and 52, while 53 and 54 have no child.
// The ids and classes must keep matching the casts after CreateWnd: if one cast gives null, the
// whole step loop is skipped without a failure.
const char kChatFuzzWindows[] =
    "<root><color id='1' normal='255,255,255,255'/>"
    "<window id='50' class='0x304' style='0x10001' range='0,0,200,96' fcolor='1' lines='8' words='40'>"
    "<child>51</child></window>"
    "<window id='51' class='6' style='0x10001' range='190,0,10,96'/>"
    "<window id='52' class='0x104' style='1' range='0,100,200,60' fcolor='1' lines='3' words='20'><child>51</child></window>"
    "<window id='53' class='4' style='1' range='0,160,200,40' fcolor='1' lines='2' words='0'/>"
    "<window id='54' class='0x204' style='1' range='0,200,200,40' fcolor='1' lines='2' words='30'/>"
    "<window id='25231' class='0x305' style='1' range='0,0,16,10'/></root>";

// Answers one name only, so a request for any other file through this loader fails instead of
// getting these windows again.
bool ChatFuzzLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "chat.xml") return false;
    out = kChatFuzzWindows;
    return true;
}

// Texts with the pieces that matter: colour codes whole and cut, newlines, words, punctuation and
// bytes of every range.
std::string ChatFuzzText(FuzzBytes& in) {
    // "\n" is a real newline, while "\\n" is the two characters backslash and n. The cut codes and
    // the lone \x81 can run into whatever piece follows them.
    static const char* const pieces[] = {"/c#FF8000", "/c#12", "/c$1", "/c$", "/c*", "/C*", "\n", "\\n", "word ",
                                         "\"quoted,\" ", "\xA4\xA4", "\xE2\x88\x9F", "\x81", "  ", "a"};
    std::string s;
    // Between 0 and 11 pieces are joined, so an empty text is possible. For each, an odd byte
    // takes a listed piece and an even one takes raw input text.
    for (int n = in.U8() % 12; n > 0; --n) {
        if (in.U8() & 1)
            s += pieces[in.U8() % (sizeof pieces / sizeof pieces[0])];
        else
            s += in.Text(24);
    }
    return s;
}

}  // namespace

// The input is read as one stream: first the character set, then the message option, then the
// steps. Adding, dropping or reordering a read changes what every saved input means.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The renderer is started once per process and shared by all inputs; the windows and the Lua
    // state are made anew for each one.
    static bool started = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        return true;
    }();
    (void)started;
    if (size > 4096) return 0;
    FuzzBytes in{data, size};
    static const char* const sets[] = {"big5", "gb", "sjis", "eng"};
    CharSetSelectByName(sets[in.U8() % 4]);
    FuzzUiInput input;
    // The manager's block lies inside this object's lifetime, so the windows are gone before the
    // previous input is put back.
    UiInput* previous = SetUiInput(&input);
    {
        CWndManagerEx m;
        m.SetScreenSize(320, 240);
        m.SetXmlFileLoader(&ChatFuzzLoader);
        m.Init();
        InitWindowLua(&m);
        if (m.LoadWindowResource("chat.xml", false)) {
            auto* translate = dynamic_cast<CWndChatStaticTranslate*>(m.CreateWnd(50, 0, 0, nullptr, 0));
            auto* chat = dynamic_cast<CWndChatStatic*>(m.CreateWnd(52, 0, 0, nullptr, 0));
            auto* plain = dynamic_cast<CWndMultiStatic*>(m.CreateWnd(53, 0, 0, nullptr, 0));
            auto* strip = dynamic_cast<CWndExpGoldStatic*>(m.CreateWnd(54, 0, 0, nullptr, 0));
            if (translate && chat && plain && strip) {
                if (in.U8() & 1) GetLua().SetGlobalBool("ShowCharExpMsg", true);
                CWndMultiStatic* statics[] = {translate, chat, plain};
                // Ends after 96 steps or when the bytes run out, which bounds the work for one
                // input.
                for (int step = 0; step < 96 && !in.Empty(); ++step) {
                    CWndMultiStatic* s = statics[in.U8() % 3];
                    // Values 0 and 1 both add text, giving that action double weight; only 13
                    // reaches the default, a whole frame.
                    switch (in.U8() % 14) {
                        case 0:
                        case 1: {
                            const std::string t = ChatFuzzText(in);
                            s->AddText(t.c_str(), in.U8() % 3, in.U8() & 1 ? WndLineData::Text(in.Text(8)) : WndLineData{});
                            break;
                        }
                        case 2: {
                            const std::string t = ChatFuzzText(in);
                            s->AddLineInside(t.c_str(), in.U8() % 3, in.U8() % 3,
                                             in.U8() & 1 ? WndLineData::Text("p") : WndLineData::Number(7), in.U8());
                            break;
                        }
                        // Into the translating history (the base statics' copies grow their
                        // capacity by design).
                        case 3: translate->CopyFrom(s->handle); break;
                        case 4: {
                            const std::string t = ChatFuzzText(in), source = ChatFuzzText(in);
                            // The signed remainder keeps the position within -63 to 63: FFFF
                            // becomes -1 and 100 becomes 36, so places before the start are tried
                            // too.
                            translate->InsertTranslation(t.c_str(), source.c_str(),
                                                         static_cast<int16_t>(in.U16()) % 64);
                            break;
                        }
                        case 5:
                            // The index is any value from -128 to 127 and is not fitted to the
                            // number of stored lines.
                            translate->SetLinePending(static_cast<int8_t>(in.U8()), in.U8() & 1);
                            translate->SetLineTranslatable(static_cast<int8_t>(in.U8()), in.U8() & 1);
                            break;
                        // Written straight to the field, so the capacity can drop below the lines
                        // already held, or go negative: byte 80 is -128, which gives -8.
                        case 6: s->lineCapacity = static_cast<int8_t>(in.U8()) % 40; break;
                        case 7: s->wordsPerLine = static_cast<int8_t>(in.U8()) % 50; break;
                        case 8: s->lineHeight = static_cast<int8_t>(in.U8()) % 30; break;
                        case 9: s->SetLines(static_cast<int8_t>(in.U8()) % 12); break;
                        case 10:
                            // The plain static has no scroll bar, so the lookup can fail; the
                            // scroll byte is then left for the next step.
                            if (CWndScroll* bar = dynamic_cast<CWndScroll*>(m.FindChild(s->handle, 51)))
                                bar->ScrollTo(static_cast<int8_t>(in.U8()));
                            break;
                        case 11: {
                            static const uint32_t codes[] = {0x80000001u, 0x80000002u, 1, 0};
                            // x reaches 219, past the 200 wide windows, so points outside are
                            // tried as well.
                            s->HitTest(in.U8() % 220, in.U8(), static_cast<int8_t>(in.U8()) % 2, codes[in.U8() % 4]);
                            break;
                        }
                        case 12: {
                            const std::string t = in.Text(16);
                            strip->AddMessage(t.c_str(), static_cast<int>(in.U8() % 6) - 1);
                            // Up to seven hits follow each message.
                            for (int n = in.U8() % 8; n > 0; --n) strip->HitTest(0, 0, 0, 0);
                            break;
                        }
                        default:
                            input.x = in.U8() % 220, input.y = in.U8();
                            input.pressed[0] = in.U8() & 1;
                            // Both button states come from the same bit, so they never disagree.
                            input.down[0] = input.pressed[0];
                            m.ProcessInput();
                            EndScriptTick();
                            m.DrawAll();
                            // Nothing here presents the draw list, so it is emptied after each
                            // frame to keep it from growing across steps.
                            ResetDrawList();
                            break;
                    }
                }
                // Draws the final state even when the last step was not a frame.
                m.DrawAll();
                ResetDrawList();
            }
        }
        // The windows go while the manager and the Lua state still exist.
        m.DestroyAllWindows();
        DestroyWindowLua();
    }
    // The local input object is about to end, so the global pointer must stop referring to it.
    SetUiInput(previous);
    GetScriptRefs().Clear();
    // The references and the character set outlive this call; resetting them keeps one input from
    // affecting the next.
    CharSetSelectByName("big5");
    return 0;
}
