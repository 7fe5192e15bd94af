// Head pictures and guild logos: the head mask as the picture's alpha, the class logos and the
// stored face pictures of a partner's head, the guild logo stored as a 50 x 50 PNG and sent as
// out-id 63 (checked by the local server's decoder and by Python), unsafe guild names and
// unlisted extensions refused, and the chooser started in "save/pic" without a change of folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "client/app/procs/file_proc.h"
#include "client/app/settings/login_state.h"
#include "client/stage/stage_pictures.h"
#include "client/stage/stage_proc.h"
#include "client/ui/lua/lua_obj.h"
#include "client/ui/wnd/icon_shape.h"
#include "client/ui/wnd/wnd_base.h"
#include "client/world/objects/sprite_manager.h"
#include "tests/client/stage/support/stage_harness.h"
#include "tests/support/test_support.h"

namespace stage_pictures_test {

namespace ts = testing_support;

// The pictures of the tests: a 40 x 40 head picture as PNG, a 20 x 20 head mask as TGA (and the
// expected alpha bytes as hex: each pixel's red channel in 5 bits at both of its bytes), the twelve class logos and
// the two default heads (each one colour), a logo picture of 80 x 60 and a stored face picture.
const char* kMakePictures = R"(
import sys
from PIL import Image
out = sys.argv[1]
import os
os.makedirs(out + '/bmp/CharacterLogo', exist_ok=True)
os.makedirs(out + '/save/pic', exist_ok=True)
pic = Image.new('RGB', (40, 40))
for y in range(40):
    for x in range(40):
        pic.putpixel((x, y), (x * 6, y * 6, 128))
pic.save(out + '/head.png')
mask = Image.new('RGB', (20, 20))
for y in range(20):
    for x in range(20):
        mask.putpixel((x, y), (x * 12, (x + y) * 6, y * 12))
mask.save(out + '/bmp/headmask.tga')
def alpha(r, g, b):
    return '%02x%02x' % (r >> 3, r >> 3)
print(''.join(alpha(*mask.getpixel((x, y))) for y in range(20) for x in range(20)))
for c in range(1, 13):
    Image.new('RGB', (8, 8), (c * 16, 0, 0)).save(out + '/bmp/CharacterLogo/charlogo%02d.tga' % c)
Image.new('RGB', (8, 8), (0, 200, 0)).save(out + '/bmp/head01.tga')
Image.new('RGB', (8, 8), (0, 0, 200)).save(out + '/bmp/head02.tga')
Image.new('RGB', (8, 8), (248, 248, 248)).save(out + '/save/pic/03_Bell.png')
logo = Image.new('RGB', (80, 60))
for y in range(60):
    for x in range(80):
        logo.putpixel((x, y), (x * 3, y * 4, 99))
logo.save(out + '/logo.png')
logo.save(out + '/logo.bmp')
)";

// Packs a colour as the 16-bit pixel that FirstPixel reads: 5 bits red, 6 green, 5 blue, with the
// low bits dropped. For example (248, 248, 248) becomes 31, 62, 31, which is 0xFFDF.
uint16_t Rgb565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

// Collects the paths at every depth below the folder, so two listings differ when a file was
// added, removed or renamed; changed contents do not show. A missing folder gives an empty set, as
// the directory iterator would throw on it.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) names.insert(e.path().string());
    return names;
}

// Each test gets its own temporary folder as the current folder, so relative names such as
// "logo.png" and "save/pic" resolve inside it and no test sees another's pictures.
class StagePictures : public testing::Test {
protected:
    void SetUp() override {
        if (!ts::HavePythonModule("PIL")) GTEST_SKIP() << "python3-pil missing";
        // The script gets the folder as its argument because the change of folder comes later. Its
        // only output is the expected mask in hex; the newline that print adds is cut off so that
        // the text can be compared directly.
        ASSERT_EQ(ts::RunTool({"python3", "-c", kMakePictures, dir.path()}, &maskHex), 0);
        while (!maskHex.empty() && maskHex.back() == '\n') maskHex.pop_back();
        chdir_ = std::make_unique<ts::ScopedChdir>(dir.path());
        ASSERT_TRUE(InitWindowLua(&h.wnd));
        // Static, so that the loader lambda below can use it without a capture.
        static const char* xml = "<root><window id=\"13001\" class=\"1\" style=\"0x1\" range=\"0,0,20,20\"/></root>";
        // The loader ignores the requested path and always hands out this one window definition,
        // so "setting\\heads.xml" need not exist.
        h.wnd.SetXmlFileLoader([](const char*, std::string& out) {
            out = xml;
            return true;
        });
        ASSERT_TRUE(h.wnd.LoadWindowResource("setting\\heads.xml", false));
        // The server number becomes the two-digit prefix of the stored pictures: 3 gives
        // "03_Bell.png" and "03_Lions_logo.png". The login state is shared by the whole process,
        // so the old number is kept for TearDown.
        savedServer = GetLoginState().serverId;
        GetLoginState().serverId = 3;
    }
    void TearDown() override {
        GetLoginState().serverId = savedServer;
        DestroyWindowLua();
        chdir_.reset();
    }
    CWndBase* NewWnd() { return h.wnd.CreateWnd(13001, 0, 0, nullptr); }
    // A window without an icon or pixels gives 0. That cannot pass for an expected colour, as the
    // darkest one, class 0 with red 16, is already 2 << 11 = 4096. One pixel is enough because the
    // logos and heads compared here are of a single colour.
    static uint16_t FirstPixel(const CWndBase* w) { return w->mainIcon && w->mainIcon->pixels ? w->mainIcon->pixels[0] : 0; }

    // Declared first and therefore destroyed last, after the members that work inside the folder.
    ts::TempDir dir;
    // Two bytes for each of the 20 x 20 mask pixels: 800 bytes, written as 1600 hex digits.
    std::string maskHex;
    std::unique_ptr<ts::ScopedChdir> chdir_;
    stage_test::StageHarness h;
    int savedServer = 0;
};

}  // namespace stage_pictures_test

using namespace stage_pictures_test;

TEST_F(StagePictures, HeadMaskIsThePicturesAlpha) {
    CWndBase* w = NewWnd();
    CIconShape icon;
    // The 40 x 40 picture is scaled to the requested 20 x 20, the size of the head mask. One call
    // fills both the window's main icon and the separate shape, so the loop checks the two alike.
    ASSERT_TRUE(LoadHeadImage(w, &icon, "head.png", 20, 20, true));
    for (const CIconShape* shape : {w->mainIcon.get(), &icon}) {
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->bitmapWidth, 20);
        EXPECT_EQ(shape->bitmapHeight, 20);
        ASSERT_TRUE(shape->mask);
        const std::string alpha(reinterpret_cast<const char*>(shape->mask.get()), 20 * 20 * 2);
        // Only the mask's red channel counts. The pixel at x = 19 has red 19 * 12 = 228, and 228
        // >> 3 = 28, so both of its bytes are 1c; green and blue differ from red in the mask, so
        // reading the wrong channel would fail here.
        EXPECT_EQ(ts::Hex(alpha), maskHex);
    }
    // Neither a window nor a mask is required. The square source comes out as 10 x 30, so the size
    // is taken as asked and the proportions are not kept.
    CIconShape plain;
    ASSERT_TRUE(LoadHeadImage(nullptr, &plain, "head.png", 10, 30, false));
    EXPECT_EQ(plain.bitmapWidth, 10);
    EXPECT_EQ(plain.bitmapHeight, 30);
    EXPECT_FALSE(plain.mask);
    EXPECT_FALSE(LoadHeadImage(nullptr, &plain, "missing.png", 10, 10, false));
}

TEST_F(StagePictures, PartnerHeadByClassOrFromThePictureServer) {
    // The file proc is put in place by the test so that picture requests can be counted in its
    // send queue.
    h.stage().fileProc = std::make_unique<CFileProc>("", 0, true);
    CFileProc& files = *h.stage().fileProc;
    // Classes 0 to 11 use the logo files 01 to 12, one higher than the class: class 0 shows red 16
    // and class 11 red 192. A stored picture exists for "Bell", yet the class logo wins.
    for (int cls = 0; cls < 12; ++cls) {
        CWndBase* w = NewWnd();
        h.stage().SetPartnerHead(w->handle, 500 + cls, "Bell", 1, 0, cls);
        EXPECT_EQ(FirstPixel(w), Rgb565((cls + 1) * 16, 0, 0)) << "class " << cls;
    }
    EXPECT_TRUE(files.sendQueue.empty()) << "class logos request nothing";
    // Another class: the default head, then the stored picture, and one request while due.
    CWndBase* w = NewWnd();
    // Class 12 is the first one without a logo. Nothing is stored for "Nobody", so the default
    // head chosen by the head kind is shown while the request waits in the queue.
    h.stage().SetPartnerHead(w->handle, 42, "Nobody", 0, 0, 12);
    EXPECT_EQ(FirstPixel(w), Rgb565(0, 0, 200)) << "head kind 0: head02";
    EXPECT_EQ(files.sendQueue.size(), 1u);
    // The same id again: the head changes with the kind at once, but the queue does not grow.
    h.stage().SetPartnerHead(w->handle, 42, "Nobody", 1, 0, 12);
    EXPECT_EQ(FirstPixel(w), Rgb565(0, 200, 0)) << "head kind 1: head01";
    EXPECT_EQ(files.sendQueue.size(), 1u) << "not due again yet";
    // A new id is due for a request even though a stored picture can already be shown.
    h.stage().SetPartnerHead(w->handle, 43, "Bell", 1, 0, 12);
    EXPECT_EQ(FirstPixel(w), Rgb565(248, 248, 248)) << "the stored face picture";
    EXPECT_EQ(files.sendQueue.size(), 2u);
    // Id 600 has not been asked for before, so only the name can be what holds the request back:
    // names with a path separator are not requested.
    for (const char* bad : {"../x", "a/b", "a\\b"}) {
        h.stage().SetPartnerHead(w->handle, 600, bad, 1, 0, 12);
        EXPECT_EQ(files.sendQueue.size(), 2u) << bad;
    }
}

TEST_F(StagePictures, GuildLogoIsSentAs50By50Png) {
    // The window number that the script side would set. It travels in the request, where the
    // decoder has to find it again.
    GetLua().SetGlobalInt("WND_GUILD", 4242);
    h.stage().ownGuildName = "Lions";
    stage_test::RequestCapture capture;
    ASSERT_TRUE(h.stage().UploadGuildLogo("logo.png", ""));
    // Covers a second source format and an upper-case extension with one file.
    std::filesystem::copy_file("logo.bmp", "SECOND.BMP");
    ASSERT_TRUE(h.stage().UploadGuildLogo("SECOND.BMP", ".")) << "extensions in any letter case";
    ASSERT_EQ(capture.frames().size(), 2u);
    std::string lines;
    // The decoder reads one request per line: the out-id, a space and the frame in hex.
    for (const auto& f : capture.frames()) lines += "63 " + ts::Hex(std::string(f.begin(), f.end())) + "\n";
    std::string decoded;
    const std::string server = ts::SourceDir() + "/tools/loginserver/loginserver.py";
    ASSERT_EQ(ts::RunPythonScript({"python3", server, "--decode-requests"}, &decoded, lines), 0) << decoded;
    // This text appears only when a violations list has a first entry, so not finding it means
    // that the lists are empty.
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("name": "03_Lions_logo.png")"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("window": 4242)"), std::string::npos) << decoded;
    // The file cut from the request by its u16 size decodes as 50 x 50 and is the stored one.
    const std::vector<uint8_t>& f = capture.frames()[0];
    // The picture bytes begin at 139: 2 bytes of length, then 137 bytes of fixed fields, the last
    // two of which are the picture size with the low byte first.
    ASSERT_GT(f.size(), 139u);
    const size_t size = size_t(f[2 + 135]) | size_t(f[2 + 136]) << 8;
    ASSERT_EQ(f.size(), 2 + 137 + size);
    ts::WriteFile("cut.png", std::string(f.begin() + 139, f.end()));
    std::string out;
    ASSERT_EQ(ts::RunTool({"python3", "-c", "import sys\nfrom PIL import Image\nprint(*Image.open(sys.argv[1]).size)", "cut.png"},
                          &out),
              0);
    EXPECT_EQ(out, "50 50\n");
    // The bytes sent and the bytes kept in the picture folder must be identical.
    EXPECT_EQ(ts::ReadFile("cut.png"), ts::ReadFile("save/pic/03_Lions_logo.png"));
}

TEST_F(StagePictures, UnsafeGuildNamesAndUnlistedExtensionsSendNothing) {
    stage_test::RequestCapture capture;
    // Taken before the refused uploads, to show that they store nothing either.
    const std::set<std::string> before = Listing("save");
    for (const char* name : {"../x", "a/b", "a\\b", ""}) {
        h.stage().ownGuildName = name;
        EXPECT_FALSE(h.stage().UploadGuildLogo("logo.png", "")) << name;
    }
    EXPECT_EQ(Listing("save"), before);
    h.stage().ownGuildName = "Lions";
    ts::WriteFile("logo.gif", "GIF89a");
    // The contents are a valid PNG, so the refusal comes from the extension alone. "missing.png"
    // is the opposite case: a listed extension without a file.
    std::filesystem::copy_file("logo.png", "logo.jpeg");
    for (const char* file : {"logo.gif", "logo.jpeg", "missing.png"}) EXPECT_FALSE(h.stage().UploadGuildLogo(file, "")) << file;
    EXPECT_TRUE(capture.frames().empty());
}

// The default logo: request 63 without picture bytes and the cached logo deleted; a guild name
// that is no single file name sends and deletes nothing (a file where a joined path would lead
// stays).
TEST_F(StagePictures, DefaultGuildLogoDropsTheCachedLogoOnlyUnderThePictureFolder) {
    GetLua().SetGlobalInt("WND_GUILD", 4242);
    std::filesystem::create_directories("save/pic");
    ts::WriteFile("save/pic/03_Lions_logo.png", "cached");
    ts::WriteFile("x_logo.png", "outside");
    stage_test::RequestCapture capture;
    // ".." has no separator and the last name is empty; both are refused like the names with a
    // path in them.
    for (const char* name : {"../../x", "..", "a/b", ""}) {
        h.stage().ownGuildName = name;
        EXPECT_FALSE(h.stage().SendDefaultGuildLogo("")) << name;
    }
    EXPECT_TRUE(capture.frames().empty());
    EXPECT_EQ(ts::ReadFile("x_logo.png"), "outside");
    EXPECT_EQ(ts::ReadFile("save/pic/03_Lions_logo.png"), "cached");
    h.stage().ownGuildName = "Lions";
    ASSERT_TRUE(h.stage().SendDefaultGuildLogo(""));
    EXPECT_FALSE(std::filesystem::exists("save/pic/03_Lions_logo.png"));
    ASSERT_EQ(capture.frames().size(), 1u);
    const std::vector<uint8_t>& f = capture.frames()[0];
    // The whole frame: 0x0089 = 137 bytes follow the length, 0x003f = 63 is the out-id, the 17
    // characters of the name are filled with zeros to 129 bytes, 4242 = 0x1092 is the window, and
    // the picture size is 0.
    EXPECT_EQ(ts::Hex(std::string(f.begin(), f.end())),
              "89003f00" + ts::Hex(std::string("03_Lions_logo.png")) + std::string(2 * (129 - 17), '0') + "92100000" "0000");
    std::string decoded;
    const std::string server = ts::SourceDir() + "/tools/loginserver/loginserver.py";
    ASSERT_EQ(ts::RunPythonScript({"python3", server, "--decode-requests"}, &decoded, "63 " + ts::Hex(std::string(f.begin(), f.end())) + "\n"), 0);
    EXPECT_EQ(decoded.find(R"("violations": [")"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find(R"("size": 0)"), std::string::npos) << decoded;
}

TEST_F(StagePictures, ChooserStartsInThePictureFolderAndTheLogoIsUploaded) {
    const std::string chooser = dir.path() + "/chooser";
    // A small script acts as the chooser: it writes its arguments and its working folder to
    // args.txt, one per line, and prints the path of the logo as the choice.
    ts::WriteFile(chooser, "#!/usr/bin/python3\nimport os, sys\n"
                           "open('" + dir.path() + "/args.txt', 'w').write('\\n'.join(sys.argv[1:]) + '\\n' + os.getcwd() + '\\n')\n"
                           "print('" + dir.path() + "/logo.png')\n");
    // The script is started as a program, so it needs the execute right.
    std::filesystem::permissions(chooser, std::filesystem::perms::owner_all);
    ts::WriteFile(dir.path() + "/web.ini", "[WEB]\nChooser = " + chooser + "\n");
    h.stage().ownGuildName = "Lions";
    stage_test::RequestCapture capture;
    EXPECT_FALSE(h.stage().ChooseGuildLogo((dir.path() + "/web.ini").c_str())) << "no own character";
    EXPECT_TRUE(capture.frames().empty());
    EXPECT_TRUE(std::filesystem::is_directory("save/pic"));
    CSpriteManager sprites;
    h.stage().spriteManager_ = &sprites;
    // With a main player in the sprite manager the same call goes through; before, it returned
    // false and sent nothing.
    CSprite* own = sprites.CreateBareObject(0x80000001u, 0, 0, 0, 0, 0);
    ASSERT_NE(own, nullptr);
    sprites.mainPlayer = own->handle;
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_TRUE(h.stage().ChooseGuildLogo((dir.path() + "/web.ini").c_str()));
    // The sprite manager is local to this test while the stage belongs to the fixture, so the
    // pointer is taken back before the manager goes away.
    h.stage().spriteManager_ = nullptr;
    sprites.DeleteAll();
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
    EXPECT_EQ(capture.frames().size(), 1u);
    const std::string args = ts::ReadFile(dir.path() + "/args.txt");
    EXPECT_NE(args.find("save/pic\n"), std::string::npos) << args;
    EXPECT_NE(args.find("\n" + cwd + "\n"), std::string::npos) << "the chooser ran in the unchanged folder: " << args;
}
