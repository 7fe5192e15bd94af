// Screenshots read by outside tools: djpeg decodes the JPEG at the frame size, Python's zlib
// reads the PNG's pixels back to the frame's colours, `file` names the run-length TGA; names are
// taken exclusively, a full folder and an unknown type write nothing, the caption's server
// index is checked against the list, and the notice reaches the game world's chat.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/app/procs/proc_manager.h"
#include "client/ui/wnd/game_services.h"
#include "client/ui/wnd/soft_cursor.h"
#include "gfx/render/render_state.h"
#include "platform/video/dxvideo.h"
#include "tests/client/app/app_test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunTool;

// Notices caught by the Messages sink in SetUp, each stored as "kind:text". The vector is global
// and outlives a test, so SetUp clears it; without that, an entry from an earlier test would break
// the checks that expect it empty or holding one exact line.
std::vector<std::string> g_messages;

// Fills the frame with one colour.
class FillProc : public CBaseProc {
public:
    using CBaseProc::CBaseProc;
    // 0x8410 is RGB565 with red 16, green 32 and blue 16, in decimal 33808. That is the single
    // value the PNG tests expect in their "[33808]" lists, so a change of colour here must be made
    // there too.
    bool Draw() override {
        FillRect(0, 0, GetScreenWidth(), GetScreenHeight(), 0x8410, 1);
        return true;
    }
};
std::unique_ptr<CBaseProc> MakeFill(CProcManager* m) { return std::make_unique<FillProc>(m); }

// Width, height and the sorted RGB565 colours of the PNG's top `rows` rows (0: all), read
// with Python's zlib.
std::string PngColours(const std::string& path, int rows) {
    // The script joins the IDAT chunks, inflates them and undoes each row's filter (types 1 to 4)
    // before packing pixels to RGB565. It accepts only 8-bit RGB and prints its line last, so a
    // failed assert leaves no result line and the caller's comparison fails; the exit code is
    // therefore not checked here.
    std::string out;
    RunTool({"python3", "-c", R"PY(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos, idat, w, h = 8, b'', 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8]); body = data[pos + 8:pos + 8 + n]; pos += 12 + n
    if kind == b'IHDR': w, h, depth, colour = struct.unpack('>IIBB', body[:10]); assert depth == 8 and colour == 2
    if kind == b'IDAT': idat += body
raw = zlib.decompress(idat); stride = w * 3; prev = bytearray(stride); colours = set()
for y in range(int(sys.argv[2]) or h):
    f = raw[y * (stride + 1)]; line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 3] if i >= 3 else 0; b = prev[i]; c = prev[i - 3] if i >= 3 else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    colours.update(((line[x] >> 3) << 11 | (line[x + 1] >> 2) << 5 | line[x + 2] >> 3) for x in range(0, stride, 3))
    prev = line
print(w, h, sorted(colours))
)PY", path, std::to_string(rows)}, &out);
    return out;
}

// Each test runs a started client on its own copy of the demo folder, so capture names begin again
// at cap0000.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(app_test::DemoGameFolder() + "/data1.pak")) << "build the demo target";
        g_messages.clear();
        // The factories are set before Start, so that procs the client makes under these two ids
        // draw the flat fill instead of the game's own screens.
        RegisterProcFactory(5, MakeFill);
        RegisterProcFactory(1, MakeFill);
        struct Messages : UiWindowLogicServices {
            void AddSystemMessage(const char* text, int kind, int, void*) override {
                g_messages.push_back(std::to_string(kind) + ":" + text);
            }
        };
        // Static because SetUiWindowLogic is given a pointer that is used long after SetUp
        // returns; the object keeps no state of its own and writes to g_messages.
        static Messages messages;
        SetUiWindowLogic(&messages);
        client_ = std::make_unique<app_test::InProcessClient>(game_.path());
        ASSERT_TRUE(client_->Start()) << GetDxErrorText();
        wnd_ = client_->wnd.get();
        ShowSoftCursor(false);  // the frames are the fill alone
    }
    void TearDown() override {
        // The client goes first, while the services and factories it was started with are still in
        // place; only then are they taken back, so nothing of this fixture stays registered for
        // later tests.
        client_.reset();
        SetUiWindowLogic(nullptr);
        RegisterProcFactory(5, nullptr);
        RegisterProcFactory(1, nullptr);
    }
    void Key(SDL_Scancode code, bool down) { app_test::SendKeyEvent(wnd_, code, down); }
    std::string Cap(const char* name) const { return game_ / (std::string("cap/") + name); }
    // Counts regular files only. The folder may not exist when nothing was saved, and iterating a
    // missing folder would throw, so that case returns 0 first.
    size_t CapCount() const {
        if (!std::filesystem::exists(game_ / "cap")) return 0;
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator(game_ / "cap")) n += e.is_regular_file();
        return n;
    }

    // Declared before client_, so the folder copy is built before the client and destroyed after
    // it.
    app_test::DemoCopy game_;
    std::unique_ptr<app_test::InProcessClient> client_;
    // Borrowed from client_, and dangling once TearDown resets it.
    CGameWnd* wnd_ = nullptr;
};

TEST_F(ScreenshotTest, DjpegDecodesTheJpegAtTheFrameSize) {
    if (!testing_support::HaveTool("djpeg")) GTEST_SKIP();
    ASSERT_TRUE(wnd_->SaveScreenshot());
    std::string pnm;
    ASSERT_EQ(RunTool({"djpeg", "-pnm", Cap("cap0000.jpg")}, &pnm), 0);
    // Only the header is compared: JPEG is lossy, so exact pixel values are left to the PNG test.
    const std::string header = "P6\n" + std::to_string(GetScreenWidth()) + " " + std::to_string(GetScreenHeight()) + "\n255\n";
    EXPECT_EQ(pnm.substr(0, header.size()), header);
    ASSERT_TRUE(wnd_->SaveScreenshot());  // the next name
    EXPECT_TRUE(std::filesystem::exists(Cap("cap0001.jpg")));
}

TEST_F(ScreenshotTest, ThePngsPixelsAreTheFramesColours) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    std::snprintf(wnd_->captureType_, sizeof wnd_->captureType_, "png");
    ASSERT_TRUE(wnd_->SaveScreenshot());
    EXPECT_EQ(PngColours(Cap("cap0000.png"), 0),
              std::to_string(GetScreenWidth()) + " " + std::to_string(GetScreenHeight()) + " [33808]\n");
}

TEST_F(ScreenshotTest, FileCallsTheTgaARunLengthTargaOfTheFrameSize) {
    if (!testing_support::HaveTool("file")) GTEST_SKIP();
    std::snprintf(wnd_->captureType_, sizeof wnd_->captureType_, "tga");
    ASSERT_TRUE(wnd_->SaveScreenshot());
    std::string out;
    ASSERT_EQ(RunTool({"file", "-b", Cap("cap0000.tga")}, &out), 0);
    // rfind with position 0 matches only at the start of the text, so this is a prefix check.
    EXPECT_EQ(out.rfind("Targa image data", 0), 0u) << out;
    EXPECT_NE(out.find("RLE"), std::string::npos) << out;
    EXPECT_NE(out.find(std::to_string(GetScreenWidth()) + " x " + std::to_string(GetScreenHeight())), std::string::npos)
        << out;
}

TEST_F(ScreenshotTest, AnUnknownTypeWritesNothingAndAnnouncesNothing) {
    // Proc 1 is the one in which a successful save is announced, so the empty message list below
    // means something.
    wnd_->procManager_->SwitchTo(1);
    std::snprintf(wnd_->captureType_, sizeof wnd_->captureType_, "bmp");
    EXPECT_FALSE(wnd_->SaveScreenshot());
    EXPECT_EQ(CapCount(), 0u);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(ScreenshotTest, NamesTakenByAnotherClientAreSkippedAndAFullFolderWritesNothing) {
    std::filesystem::create_directories(game_ / "cap");
    testing_support::WriteFile(Cap("cap0000.jpg"), "another client's");
    ASSERT_TRUE(wnd_->SaveScreenshot());
    EXPECT_EQ(ReadFile(Cap("cap0000.jpg")), "another client's");
    EXPECT_TRUE(std::filesystem::exists(Cap("cap0001.jpg")));
    // Names 0 and 1 are already taken, so 2 to 9999 fill every four-digit number: 10000 files in
    // all, and the count must stay there after the refused save.
    for (int n = 2; n < 10000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "cap%04d.jpg", n);
        testing_support::WriteFile(Cap(name), "");
    }
    EXPECT_FALSE(wnd_->SaveScreenshot());
    EXPECT_EQ(CapCount(), 10000u);
}

TEST_F(ScreenshotTest, TheNoticeGoesToTheWorldsChatOnlyInsideTheWorld) {
    ASSERT_TRUE(wnd_->SaveScreenshot());  // logo proc: no notice
    EXPECT_TRUE(g_messages.empty());
    wnd_->procManager_->SwitchTo(1);
    ASSERT_TRUE(wnd_->SaveScreenshot());
    // Text 801 of the demo's (Big5) string table with the file's name in its "%s".
    const std::string notice = GetMsgString(801);
    ASSERT_NE(notice.find("%s"), std::string::npos);
    // One entry only: the first save added none, yet it used cap0000, so this one names cap0001.
    // The comparison also requires "%s" to end the notice.
    EXPECT_EQ(g_messages, std::vector<std::string>{"7:" + notice.substr(0, notice.find("%s")) + "cap\\cap0001.jpg"});
}

TEST_F(ScreenshotTest, ASavedServerIndexBeyondTheListGivesNoCaption) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    // Index 7 lies past a list of three entries.
    wnd_->serverList_.resize(3);
    wnd_->savedServerIndex_ = 7;
    std::snprintf(wnd_->captureType_, sizeof wnd_->captureType_, "png");
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_LALT, true);
    // The qualified call runs the base class's update itself, not an override in the game window,
    // after both key events have been sent and before the save.
    wnd_->CDXWnd::Update();  // the keys are latched by the device update
    ASSERT_TRUE(wnd_->SaveScreenshot());
    // No caption bar: the top 16 rows keep the frame's colour.
    EXPECT_EQ(PngColours(Cap("cap0000.png"), 16),
              std::to_string(GetScreenWidth()) + " " + std::to_string(GetScreenHeight()) + " [33808]\n");
}

}  // namespace
