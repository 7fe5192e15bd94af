// Fuzz target: the announcements. Each input queues server texts, centre notices, speaker lines
// (random kinds, portraits and flags, names up to 80 bytes with separators and lead bytes, texts
// with backslash sequences and lone lead bytes at the 256-byte limit) and boss speeches, switches
// the scripts' shout and talk globals, resets the displays, removes the mini map, and runs the
// frame's banner steps with the objects' update for up to a few hundred ticks.
// fuzz-link: client_ui_logic
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/app/procs/proc_manager.h"
#include "client/data/loader/table_description.h"
#include "client/data/tables/npc_tables.h"
#include "client/data/tables/world_boss.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/wnd_manager.h"
#include "client/ui_logic/stage/stage_window_ui.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/render/render_state.h"
#include "tests/fuzz/fuzz_bytes.h"

namespace {

const char kAnnounceFuzzXml[] = R"(<root>
  <window id="23805" class="1" style="1" range="0,0,50,50"/>
  <window id="267" class="1" style="1" range="0,0,200,40"><child>268</child></window>
  <window id="268" class="2" style="1" range="4,4,190,30"/>
  <window id="16700" class="1" style="1" range="200,10,100,100"><child>16701</child></window>
  <window id="16701" class="1" style="1" range="10,10,80,80"/>
</root>)";

bool AnnounceFuzzLoader(const char* name, std::string& out) {
    if (!name || std::string(name) != "announce.xml") return false;
    out = kAnnounceFuzzXml;
    return true;
}

// Boss 1 and 2 have their NPC records, boss 3 has none.
void LoadAnnounceFuzzBosses() {
    const std::filesystem::path old = std::filesystem::current_path();
    char folder[] = "/tmp/announce_fuzz_XXXXXX";
    if (!mkdtemp(folder)) return;
    std::filesystem::create_directories(std::filesystem::path(folder) / "setting");
    std::ofstream(std::filesystem::path(folder) / "setting" / "worldboss.xml")
        << R"(<root><worldboss id="1" monster_id="11" boss_icon="1"/><worldboss id="2" monster_id="12" boss_icon="2"/>)"
           R"(<worldboss id="3" monster_id="13" boss_icon="3"/></root>)";
    std::filesystem::current_path(folder);
    (void)WorldBoss::Load();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(folder);
    kNpcTable.store->Allocate(size_t(kNpcTable.max));
    NpcDefine npc{};
    npc.name = "A boss with a name longer than thirty-two bytes";
    PlaceNpcRecord(11, npc);
    npc.name = "Short";
    PlaceNpcRecord(12, npc);
}

struct AnnounceStage {
    AnnounceStage(CWndManagerEx* wnd, CSpriteManager* sprites) {
        manager.wndManager_ = wnd;
        proc = std::make_unique<CStageProc>(&manager);
        proc->wndManager_ = wnd;
        proc->spriteManager_ = sprites;
    }
    CProcManager manager;
    std::unique_ptr<CStageProc> proc;
};

// A banner text: random bytes with backslash-n sequences, padded toward the 256-byte limit and
// ending on a lead byte when the input asks.
std::string AnnounceFuzzText(FuzzBytes& in) {
    std::string text = in.Text(200);
    const uint8_t shape = in.U8();
    if (shape & 1) text.insert(text.size() / 2, "\\n");
    if (shape & 2) text.resize(size_t(254 + (shape >> 2) % 4), 'a');
    if (shape & 4) text += '\xA4';
    if (shape & 8) text = std::string(size_t(in.U16() % 2048), '\\') + text;
    return text;
}

std::string AnnounceFuzzName(FuzzBytes& in) {
    std::string name = in.Text(80);
    const uint8_t shape = in.U8();
    if (shape & 1) name = "..\\" + name;
    if (shape & 2) name += "/x";
    if (shape & 4) name.append(60, '\xA4');
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CSpriteManager* sprites = nullptr;
    static CWndManagerEx* wnd = [] {
        StartRenderer();
        SetScreenSize(320, 240);
        auto* m = new CWndManagerEx;  // lives for the whole run
        m->Init();
        m->SetXmlFileLoader(AnnounceFuzzLoader);
        m->LoadWindowResource("announce.xml", false);
        m->SetXmlFileLoader(nullptr);
        InitWindowLua(m);
        RegisterUiLogicLinks();
        sprites = new CSpriteManager;  // lives for the whole run
        LoadAnnounceFuzzBosses();
        AnnounceStage first(m, sprites);  // the first proc registers the libraries
        return m;
    }();
    if (size > 4096 || !GetLuaObj()) return 0;
    FuzzBytes in{data, size};
    auto stage = std::make_unique<AnnounceStage>(wnd, sprites);
    StageWindowUi& side = GetStageWindowUi();
    CLua& lua = GetLua();
    if (CWndBase* map = wnd->CreateWnd(16700, 0, 0, nullptr, 0)) lua.SetGlobalInt("WND_MINIMAP", int(map->handle));
    lua.SetGlobalInt("MESSAGE_IS_TALK", 0);
    lua.SetGlobalInt("NoShoutSP", 0);
    const auto tick = [&] {
        sprites->UpdateAll();
        side.StepServerBanner();
        side.StepHeadPictureMessage();
        side.StepNoticeAnimations();
        side.StepNotices();
    };
    int ticks = 0;
    for (int step = 0; step < 48 && !in.Empty(); ++step) {
        switch (in.U8() % 9) {
            case 0: side.ShowServerBanner(AnnounceFuzzText(in).c_str()); break;
            case 1: side.QueueRoomBanner(AnnounceFuzzText(in).c_str()); break;
            case 2: {
                const std::string text = AnnounceFuzzText(in), name = AnnounceFuzzName(in);
                const uint8_t flags = in.U8();
                side.QueueChatRoomMessage(text.c_str(), name.c_str(), in.U16(), int(in.U8()) - 2, uint32_t(in.U8()) - 3,
                                          flags & 1, flags & 2);
                break;
            }
            case 3: side.QueueNpcSpeech(AnnounceFuzzText(in).c_str(), uint32_t(in.U8() % 5)); break;
            case 4:
                for (int n = in.U8() % 64; n > 0 && ticks < 600; --n, ++ticks) tick();
                break;
            case 5: lua.SetGlobalInt("NoShoutSP", in.U8() % 2); break;
            case 6: lua.SetGlobalInt("MESSAGE_IS_TALK", in.U8() % 2); break;
            case 7: side.ResetStageBanners(); break;
            case 8:
                if (in.U8() & 1) lua.SetGlobalNil("WND_MINIMAP");
                else sprites->DeleteAll();
                break;
        }
    }
    for (; ticks < 600; ++ticks) tick();
    stage.reset();
    sprites->DeleteAll();
    wnd->DestroyAllWindows();
    ClearSystemMessages();
    return 0;
}
