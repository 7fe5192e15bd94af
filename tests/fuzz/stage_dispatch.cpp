// Fuzz target: one message (the id in its first two bytes) dispatched through the stage proc's
// receive operation into a long-lived proc, rebuilt every few thousand inputs. Besides the
// list's built handlers, decoders in the handler pattern over the reader's record forms are
// registered for a few ids (counted records, tail records, names and texts). The proc has a
// sprite manager with an own character and the object kinds of the appear messages, and runs
// the update of the windows attached to objects after every message. The plates' window side is
// installed (the window logic's rows of the plates over map objects, the target window, the HP
// bars, the bubbles, crown and title windows, over small definitions of their windows), so the
// object messages make, move and close real plates; its tick runs after every message.
// fuzz-link: client_stage client_ui_logic
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <cstdio>

#include "client/app/procs/proc_manager.h"
#include "client/stage/net/message_table.h"
#include "client/stage/stage_proc.h"
#include "client/stage/stage_ui.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "tests/fuzz/stage_proc_harness.h"
#include "client/world/objects/net_object.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"

namespace {

struct Decoded {
    uint64_t sum = 0;
    char name[33] = {};
    char text[256] = {};
};
volatile uint64_t g_sink = 0;

void Apply(const Decoded& d) { g_sink = g_sink + d.sum + uint8_t(d.name[0]) + uint8_t(d.text[0]); }

void AttributeRecords(CStageProc&, StageMessage message) {
    DecodeThenApply<Decoded>(
        message,
        [](MsgReader& r, Decoded& d) {
            d.sum = r.u32(2, "object");
            RecordRange range = r.records(7, r.u8(6, "count"), 5, "records");
            for (size_t k = 0; k < range.count; ++k) d.sum += r.u8(range.at(k), "code") + r.u32(range.at(k) + 1, "value");
        },
        Apply);
}

void MemberEntries(CStageProc&, StageMessage message) {
    DecodeThenApply<Decoded>(
        message,
        [](MsgReader& r, Decoded& d) {
            RecordWalk walk = r.walk(13, r.u16(11, "count"), TailRecordLayout{0, 40, 38}, "members");
            size_t offset = 0, size = 0;
            while (walk.Next(offset, size)) CopyMessageText(d.name, r.name(offset + 1, 33, "name"));
        },
        Apply);
}

void NameAndText(CStageProc&, StageMessage message) {
    DecodeThenApply<Decoded>(
        message,
        [](MsgReader& r, Decoded& d) {
            d.sum = r.i32(2, "value") + r.u64(6, "wide value");
            CopyMessageText(d.name, r.name(14, 33, "name"));
            CopyMessageText(d.text, r.text(47, "text"));
            d.sum += r.rest(47).size() + r.span(2, r.u8(2, "length"), "span").size();
        },
        Apply);
}

// The object kinds the appear messages make (players, NPCs, static objects, plain server
// objects, farm plots), so that the handlers of map objects run whole.
const char kObjectDefinitions[] =
    "[OBJECT]\nSequence = 1000\nProcess = 0x80000002\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n"
    "[OBJECT]\nSequence = 5001\nProcess = 0x80000202\n[OBJECT]\nSequence = 5002\nProcess = 0x80000202\n"
    "[OBJECT]\nSequence = 5102\nProcess = 0x80000002\n[OBJECT]\nSequence = 6001\nProcess = 0x80000004\n"
    "[OBJECT]\nSequence = 6003\nProcess = 0x80000001\n[OBJECT]\nSequence = 6402\nProcess = 0x80000004\n"
    "[OBJECT]\nSequence = 6401\nProcess = 0x80000004\n[OBJECT]\nSequence = 6403\nProcess = 0x80002004\n";


// The plates' windows with the controls the plates fill (ids as the plates name them).
const char kDispatchPlateWindows[] = R"(<root>
<window id="509" class="1" style="1" range="0,0,160,40"><child>510</child><child>511</child><child>512</child></window>
<window id="510" class="2" style="1" range="20,2,100,12"/>
<window id="511" class="7" style="1" range="20,20,100,8"/>
<window id="512" class="2" style="1" range="2,2,16,16"/>
<window id="947" class="1" style="1" range="0,0,160,40"><child>948</child><child>949</child></window>
<window id="948" class="2" style="1" range="20,2,100,12"/>
<window id="949" class="2" style="1" range="2,2,16,16"/>
<window id="520" class="1" style="1" range="0,0,80,30"><child>521</child><child>522</child><child>28019</child></window>
<window id="521" class="2" style="1" range="0,0,80,12"/>
<window id="522" class="2" style="1" range="0,14,12,12"/>
<window id="28019" class="7" style="1" range="14,20,60,6"/>
<window id="13004" class="1" style="1" range="0,0,90,20"><child>13007</child></window>
<window id="13005" class="1" style="1" range="0,0,90,33"><child>13007</child><child>13008</child></window>
<window id="13006" class="1" style="1" range="0,0,90,46"><child>13007</child><child>13008</child><child>13009</child></window>
<window id="13007" class="2" style="1" range="30,2,60,12"/>
<window id="13008" class="2" style="1" range="30,16,60,12"/>
<window id="13009" class="2" style="1" range="30,30,60,12"/>
<window id="13010" class="1" style="1" range="0,0,24,24"><child>13011</child></window>
<window id="13011" class="2" style="1" range="0,0,24,24"/>
<window id="684" class="1" style="1" range="0,0,70,16"><child>685</child></window>
<window id="685" class="2" style="1" range="0,0,70,16"/>
<window id="12250" class="1" style="1" range="0,0,90,30"><child>12251</child><child>12253</child></window>
<window id="12251" class="2" style="1" range="0,0,90,12"/>
<window id="12253" class="7" style="1" range="0,14,90,6"/>
<window id="90" class="2" style="1" range="0,0,80,12"/>
<window id="13250" class="1" style="1" range="0,0,40,6"><child>13251</child></window>
<window id="13251" class="7" style="1" range="0,0,36,5"/>
<window id="304" class="1" style="1" range="0,0,120,30"><child>305</child></window>
<window id="305" class="2" style="1" range="0,0,120,30"/>
<window id="650" class="1" style="1" range="0,0,120,30"><child>651</child></window>
<window id="651" class="2" style="1" range="0,0,120,30"/>
<window id="273" class="1" style="1" range="0,0,120,30"><child>274</child></window>
<window id="274" class="2" style="1" range="0,0,120,30"/>
<window id="13015" class="1" style="1" range="0,0,60,20"><child>13016</child></window>
<window id="13016" class="2" style="1" range="0,0,60,20"/>
<window id="13252" class="1" style="1" range="0,0,60,20"><child>13016</child></window>
<window id="3648" class="1" style="1" range="0,0,60,20"><child>3649</child><child>3650</child></window>
<window id="3649" class="2" style="1" range="0,0,60,12"/>
<window id="3650" class="2" style="1" range="0,12,60,8"/>
</root>)";

// The window side of the plates: these rows go to the window logic, every other row answers as
// nothing registered does.
class DispatchPlateSide : public NullStageUi {
public:
    void ReleaseStageWindows() override { GetStageWindowUi().plates().Release(); }
    IWndNotify* StageWndNotify() override { return GetStageWindowUi().StageWndNotify(); }
    void UpdateNpcInfoWnd(unsigned target) override { GetStageWindowUi().UpdateNpcInfoWnd(target); }
    unsigned NpcInfoTarget() override { return GetStageWindowUi().NpcInfoTarget(); }
    void UpdateHoverPlate(unsigned object) override { GetStageWindowUi().UpdateHoverPlate(object); }
    void OpenChatOptionForChar(unsigned character, bool moveCursor) override {
        GetStageWindowUi().OpenChatOptionForChar(character, moveCursor);
    }
    void StepHeadPlates() override { GetStageWindowUi().StepHeadPlates(); }
    void AttachTitleWndToObject(unsigned object, int kind, const char* text) override {
        GetStageWindowUi().AttachTitleWndToObject(object, kind, text);
    }
    void ShowNpcPlate(unsigned object) override { GetStageWindowUi().ShowNpcPlate(object); }
    void ShowTotemPlate(unsigned object) override { GetStageWindowUi().ShowTotemPlate(object); }
    bool HasTotemPlate() override { return GetStageWindowUi().HasTotemPlate(); }
    void ShowPlayerPlate(unsigned object) override { GetStageWindowUi().ShowPlayerPlate(object); }
    void UpdateCharInfoPlate(unsigned object) override { GetStageWindowUi().UpdateCharInfoPlate(object); }
    void AttachCrownPlate(unsigned object) override { GetStageWindowUi().AttachCrownPlate(object); }
    void AttachOwnCrownPlate(unsigned object) override { GetStageWindowUi().AttachOwnCrownPlate(object); }
    void ShowPartyHpBars(bool show) override { GetStageWindowUi().ShowPartyHpBars(show); }
    void ShowPartyInviteBubble(const char* name, int kind, int32_t lifetime) override {
        GetStageWindowUi().ShowPartyInviteBubble(name, kind, lifetime);
    }
    void ShowMiniGameInviteBubble(const char* name, int gameKind, int32_t lifetime) override {
        GetStageWindowUi().ShowMiniGameInviteBubble(name, gameKind, lifetime);
    }
    void ShowGuildInviteBubble(const char* text) override { GetStageWindowUi().ShowGuildInviteBubble(text); }
    void ShowObjectIdPlates(bool show) override { GetStageWindowUi().ShowObjectIdPlates(show); }
};

// The test decoders and the object kinds registered before the first proc is made.
bool RegisterTestHandlers() {
    RegisterMessageHandler(19, AttributeRecords, 7);
    RegisterMessageHandler(291, MemberEntries, 13);
    RegisterMessageHandler(23, NameAndText, 41);
    LoadFuzzObjectDefinitions(kObjectDefinitions);
    return true;
}

// The window logic and the plates' side, made before the harness so that they outlive it: the
// proc's end at exit still reaches them.
DispatchPlateSide& DispatchPlateSideOnce() {
    static DispatchPlateSide side;
    GetStageWindowUi();
    return side;
}

// The plates' window side over the harness's window manager, with a Lua state for the options
// the plates read (names, pictures and crowns shown).
bool InstallPlateSide(CWndManagerEx& windows) {
    DispatchPlateSide& side = DispatchPlateSideOnce();
    windows.SetXmlFileLoader([](const char*, std::string& out) {
        out = kDispatchPlateWindows;
        return true;
    });
    windows.LoadWindowResource("setting\\plates.xml", false);
    InitWindowLua(&windows);
    const char options[] = "ShowCharInfo = true ShowCharImage = 1 ShowCharWords = 2";
    GetLuaObj()->RunBuffer(options, sizeof options - 1, "options");
    RegisterStageUi(&side);
    return true;
}

struct DispatchHarness {
    DispatchPlateSide& side = DispatchPlateSideOnce();
    bool registered = RegisterTestHandlers();
    StageProcHarness stage;
    bool plates = InstallPlateSide(stage.wnd);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DispatchHarness harness;
    harness.stage.Receive(data, size);
    harness.stage.proc->UpdateAttachedWnds();
    harness.stage.proc->StepHeadPlates();
    if ((harness.stage.count & 63) == 0) harness.stage.sprites.UpdateAll();
    if (size == 0) harness.stage.proc->OnReceive(1, data, 0);
    return 0;
}
