// A requested picture arriving at the stage proc: by its tag it reaches the own portrait, the chat
// room and the open conversations (the own character's), or another character's places (the
// other-player window, member lists, party panels, the name plate) and the guild windows; the head
// mask (made by Python, 50 x 50) is the alpha where the picture is masked; a resized plate
// picture and closed windows are checked as well.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/stage/party/group_data.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_list.h"
#include "client/world/objects/sprite_manager.h"
#include "gfx/things/things_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace picture_arrival_test {

namespace ts = testing_support;

constexpr uint32_t kOwnId = 1001, kMemberId = 1002, kMemberServerId = 30001, kStrangerId = 1003;

// The head mask, 50 x 50 (the picture's size, so that no scaling enters the expected alpha): the
// expected alpha bytes as hex, each pixel's red channel in 5 bits at both of its bytes.
const char* kMakeMask = R"(
import sys, os
from PIL import Image
out = sys.argv[1]
os.makedirs(out + '/bmp', exist_ok=True)
mask = Image.new('RGB', (50, 50))
for y in range(50):
    for x in range(50):
        mask.putpixel((x, y), ((x * 5 + y) % 256, y * 5, 7))
mask.save(out + '/bmp/headmask.tga')
print(''.join('%02x%02x' % (mask.getpixel((x, y))[0] >> 3, mask.getpixel((x, y))[0] >> 3) for y in range(50) for x in range(50)))
)";

const char* kWindows = R"(<root>
  <window id="100" class="1" style="0x1" range="0,0,200,200"><child>179</child></window>
  <window id="179" class="1" style="0x1" range="4,4,50,50"/>
  <window id="1230" class="1" style="0x1" range="0,0,300,200"><child>1245</child><child>1242</child></window>
  <window id="1245" class="1" style="0x1" range="4,4,50,50"/>
  <window id="1242" class="9" style="0x1" range="60,4,100,150" cols="1" rows="6"/>
  <window id="2910" class="1" style="0x1" range="0,0,300,200"><child>2916</child><child>2917</child></window>
  <window id="2916" class="1" style="0x1" range="4,4,50,50"/>
  <window id="2917" class="9" style="0x1" range="60,4,100,150" cols="1" rows="6"/>
  <window id="270" class="1" style="0x1" range="0,0,300,200"><child>278</child><child>279</child></window>
  <window id="278" class="1" style="0x1" range="0,0,100,60"><child>285</child></window>
  <window id="285" class="1" style="0x1" range="2,2,50,50"/>
  <window id="279" class="1" style="0x1" range="0,60,100,60"><child>287</child></window>
  <window id="287" class="1" style="0x1" range="2,2,50,50"/>
  <window id="2480" class="1" style="0x1" range="0,0,50,50"/>
  <window id="600" class="1" style="0x1" range="0,0,200,200"><child>610</child></window>
  <window id="610" class="1" style="0x1" range="4,4,50,50"/>
  <window id="25170" class="1" style="0x1" range="0,0,200,200"><child>25171</child></window>
  <window id="25171" class="1" style="0x1" range="4,4,50,50"/>
  <window id="13010" class="1" style="0x1" range="0,0,40,30"><child>13011</child></window>
  <window id="13011" class="1" style="0x1" range="2,2,25,20"/>
</root>)";

// The window side's open conversations.
class ConversationsUi : public stage_test::RecordingStageUi {
public:
    std::vector<unsigned> OpenConversationWnds() override { return conversations; }
    std::vector<unsigned> conversations;
};

// The face: 50 x 50 pixels, each its own value.
std::vector<uint16_t> Face() {
    std::vector<uint16_t> face(2500);
    for (size_t k = 0; k < face.size(); ++k) face[k] = uint16_t(k * 7 + 3);
    return face;
}

// The offline proc with the own character (id 1001), party member 1002 (server id 30001) in view
// with a name plate in slot 2, and every window a picture may reach.
class PictureWorld {
public:
    PictureWorld() {
        if (!ts::HavePythonModule("PIL")) return;
        EXPECT_EQ(ts::RunTool({"python3", "-c", kMakeMask, dir.path()}, &maskHex), 0);
        while (!maskHex.empty() && maskHex.back() == '\n') maskHex.pop_back();
        chdir = std::make_unique<ts::ScopedChdir>(dir.path());
        ts::WriteFile(dir / "kinds.def", "[OBJECT]\nSequence = 1000\nProcess = 0x1102\n[OBJECT]\nSequence = 999\nProcess = 0x80000102\n");
        EXPECT_EQ(LoadThingsFile((dir / "kinds.def").c_str()), 0);
        RegisterStageUi(&ui);
        h.stage().spriteManager_ = &sprites;
        if (CSprite* own = h.stage().GetOrCreatePlayerObject(20001, true)) sprites.mainPlayer = own->handle;
        h.stage().Character().Own().id = kOwnId;
        member = h.stage().GetOrCreatePlayerObject(kMemberServerId, false);
        EXPECT_NE(member, nullptr);
        CGroupData::Member m;
        m.present = true, m.characterId = kMemberId, m.serverId = kMemberServerId;
        EXPECT_TRUE(h.stage().Party().List().AddMember(m));
        EXPECT_TRUE(InitWindowLua(&h.wnd));
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = kWindows;
            return true;
        });
        EXPECT_TRUE(h.wnd.LoadWindowResource("setting\\pictures.xml", false));
        portrait = Open(100, "WND_CHAR_INFO");
        room = Open(1230, "WND_CHATROOM");
        talkA = Open(2910, nullptr);
        talkB = Open(2910, nullptr);
        partner = Open(270, "WND_PARTNER");
        view = Open(2480, "WND_EQUIP_VIEW");
        guild = Open(600, "WND_GUILD");
        gvg = Open(25170, "WND_GVG");
        plate = Open(13010, nullptr);
        ui.conversations = {talkA->handle, talkB->handle};
        for (CWndBase* list : {Child(room, 1242), Child(talkA, 2917), Child(talkB, 2917)})
            for (uint32_t id : {kStrangerId, kMemberId, kMemberId}) {
                auto* l = dynamic_cast<CWndList*>(list);
                l->AddItem(0, "row", 0);
                l->items.back()->appValue = id;
            }
        if (member) h.stage().AttachWndToObject(2, member->handle, plate->handle, 0, -40, -1, 0, false);
        EXPECT_EQ(member ? h.stage().GetObjectAttachedWnd(2, member->handle) : 0u, plate->handle);
    }
    ~PictureWorld() {
        DestroyWindowLua();
        h.stage().spriteManager_ = nullptr;
        sprites.DeleteAll();
        RegisterStageUi(&seams.ui);
        FreeAllThings();
    }
    bool Ready() const { return !maskHex.empty(); }
    CWndBase* Open(int id, const char* global) {
        CWndBase* w = h.wnd.CreateWnd(id, 0, 0, nullptr);
        EXPECT_NE(w, nullptr) << id;
        if (w && global) GetLua().SetGlobalInt(global, int(w->handle));
        return w;
    }
    CWndBase* Child(CWndBase* w, int id) { return w ? h.wnd.FindChild(w->handle, id) : nullptr; }

    // Every place a picture may show: "name" plain, "name*" masked, each place that has one.
    std::string Shown() {
        std::string out;
        auto add = [&](const char* name, const CIconShape* icon) {
            if (!icon || !icon->pixels) return;
            out += std::string(out.empty() ? "" : " ") + name + (icon->mask ? "*" : "");
        };
        add("portrait", Child(portrait, 179) ? Child(portrait, 179)->mainIcon.get() : nullptr);
        add("room", Child(room, 1245)->mainIcon.get());
        add("talkA", Child(talkA, 2916)->mainIcon.get());
        add("talkB", Child(talkB, 2916)->mainIcon.get());
        add("view", view->mainIcon.get());
        const char* rows[] = {"row0", "row1", "row2"};
        for (auto [name, list] : {std::pair{"roomList:", Child(room, 1242)}, std::pair{"talkAList:", Child(talkA, 2917)},
                                  std::pair{"talkBList:", Child(talkB, 2917)}})
            for (size_t r = 0; r < 3 && r < dynamic_cast<CWndList*>(list)->items.size(); ++r)
                add((std::string(name) + rows[r]).c_str(), &dynamic_cast<CWndList*>(list)->items[r]->icon);
        add("panel0", Child(partner, 285)->mainIcon.get());
        add("panel1", Child(partner, 287)->mainIcon.get());
        add("plate", Child(plate, 13011)->mainIcon.get());
        add("guild", Child(guild, 610)->mainIcon.get());
        add("gvg", Child(gvg, 25171)->mainIcon.get());
        return out;
    }
    // Every place emptied again.
    void Clear() {
        for (CWndBase* w : {Child(portrait, 179), Child(room, 1245), Child(talkA, 2916), Child(talkB, 2916), view,
                            Child(partner, 285), Child(partner, 287), Child(plate, 13011), Child(guild, 610),
                            Child(gvg, 25171)})
            if (w) w->mainIcon.reset();
        for (CWndBase* list : {Child(room, 1242), Child(talkA, 2917), Child(talkB, 2917)})
            for (ListItem* row : dynamic_cast<CWndList*>(list)->items) row->icon.pixels.reset(), row->icon.mask.reset();
    }
    void Arrive(uint32_t tag) {
        const std::vector<uint16_t> face = Face();
        // A buffer of exactly the picture's size: a read beyond it is an ASan finding.
        auto exact = std::make_unique<uint16_t[]>(face.size());
        std::copy(face.begin(), face.end(), exact.get());
        h.stage().OnPictureLoaded(tag, exact.get(), 1);
    }

    ts::TempDir dir;
    std::string maskHex;
    std::unique_ptr<ts::ScopedChdir> chdir;
    stage_test::RecordingSeams seams;
    ConversationsUi ui;
    CSpriteManager sprites;
    stage_test::StageHarness h;
    CSprite* member = nullptr;
    CWndBase *portrait = nullptr, *room = nullptr, *talkA = nullptr, *talkB = nullptr, *partner = nullptr, *view = nullptr,
             *guild = nullptr, *gvg = nullptr, *plate = nullptr;
};

// Each tag reaches its places and no others. The own character's face: the masked portrait, the
// room's and both conversations' own pictures; a party member's: the first matching row of each
// member list (in both conversations), its party panel masked and its name plate; a window's
// handle: that window alone. A tag that names nothing open shows nowhere.
TEST(PictureArrival, EachTagReachesItsPlacesAndNoOthers) {
    PictureWorld w;
    if (!w.Ready()) GTEST_SKIP() << "python3-pil missing";
    struct Case {
        const char* what;
        uint32_t tag;
        const char* shown;
    };
    const Case cases[] = {
        {"own character", kOwnId, "portrait* room talkA talkB"},
        {"party member", kMemberId, "roomList:row1 talkAList:row1 talkBList:row1 panel0* plate"},
        {"a stranger in the lists", kStrangerId, "roomList:row0 talkAList:row0 talkBList:row0"},
        {"the other-player window", w.view->handle, "view*"},
        {"the guild window", w.guild->handle, "guild"},
        {"the guild-versus-guild window", w.gvg->handle, "gvg"},
        {"nothing open", 0x7FFFFFF0u, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Clear();
        w.Arrive(c.tag);
        EXPECT_EQ(w.Shown(), c.shown);
    }
}

// The pictures themselves: the masked portrait and party panel carry the face's pixels with the
// mask's alpha; the plate's control (25 x 20) gets the face resampled to its size.
TEST(PictureArrival, MaskedPicturesCarryTheHeadMaskAndThePlateItsSize) {
    PictureWorld w;
    if (!w.Ready()) GTEST_SKIP() << "python3-pil missing";
    const std::vector<uint16_t> face = Face();
    w.Arrive(kOwnId);
    w.Arrive(kMemberId);
    for (CWndBase* control : {w.Child(w.portrait, 179), w.Child(w.partner, 285)}) {
        ASSERT_TRUE(control->mainIcon);
        const CIconShape& icon = *control->mainIcon;
        ASSERT_EQ(icon.bitmapWidth, 50);
        ASSERT_EQ(icon.bitmapHeight, 50);
        EXPECT_EQ(std::vector<uint16_t>(icon.pixels.get(), icon.pixels.get() + 2500), face);
        ASSERT_TRUE(icon.mask);
        EXPECT_EQ(ts::Hex(std::string(reinterpret_cast<const char*>(icon.mask.get()), 5000)), w.maskHex);
    }
    ASSERT_TRUE(w.Child(w.plate, 13011)->mainIcon);
    const CIconShape& plate = *w.Child(w.plate, 13011)->mainIcon;
    EXPECT_EQ(plate.bitmapWidth, 25);
    EXPECT_EQ(plate.bitmapHeight, 20);
    EXPECT_FALSE(plate.mask);
    EXPECT_EQ(plate.pixels[0], face[0]) << "the corner stays the corner";
}

// Without the own character nothing is shown; a conversation window closed before the picture
// arrives is skipped (its handle resolves to nothing) while the other one still shows it; a
// closed party window shows nothing.
TEST(PictureArrival, ClosedPlacesAndNoOwnCharacterShowNothing) {
    PictureWorld w;
    if (!w.Ready()) GTEST_SKIP() << "python3-pil missing";
    const WndHandle talkB = w.talkB->handle;  // read before the window is gone
    w.h.wnd.DestroyWnd(talkB);
    w.h.wnd.DestroyWnd(w.partner->handle);
    w.talkB = w.Open(2910, nullptr);  // a new window that is not among the conversations
    w.ui.conversations = {w.talkA->handle, talkB};
    w.partner = w.Open(270, nullptr);  // no longer WND_PARTNER
    w.Arrive(kMemberId);
    EXPECT_EQ(w.Shown(), "roomList:row1 talkAList:row1 plate");
    w.Clear();
    w.Arrive(kOwnId);
    EXPECT_EQ(w.Shown(), "portrait* room talkA");
    // Without the own character.
    w.Clear();
    w.sprites.mainPlayer = 0;
    w.Arrive(kOwnId);
    w.Arrive(kMemberId);
    EXPECT_EQ(w.Shown(), "");
}

}  // namespace picture_arrival_test
