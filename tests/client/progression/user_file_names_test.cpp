// One character name, every per-user file: the face picture, the quest-tracking file and the
// auto-play settings file take the same UTF-8 name part for a valid name (held in Big5 here,
// with trail bytes 0x5C and 0x7C) and none for a refused one; a face picture and a quest-tracking
// file for "許功" are written and read back under their UTF-8 names.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "client/app/procs/face_pictures.h"
#include "client/progression/robot/robot_data.h"
#include "client/stage/quest_track.h"
#include "client/world/image/image_file.h"
#include "engine/charset/charset.h"
#include "tests/support/test_support.h"

namespace {

// Big5 (CP950) bytes as Python's codecs give them: "許功".encode("cp950") and so on.
constexpr char kXuGongBig5[] = "\xB3\x5C\xA5\x5C";
constexpr char kShangSiBig5[] = "\xA9\x7C\xA5\x7C";

class UserFileNamesTest : public testing::Test {
protected:
    void SetUp() override { CharSetSelect(kCharSetBig5); }
    void TearDown() override { CRobotData::Instance(true); }
    testing_support::TempDir dir_;
    testing_support::ScopedChdir chdir_{dir_.path()};
};

TEST_F(UserFileNamesTest, EveryFeatureTakesTheSameNamePart) {
    const struct {
        const char* held;
        const char* utf8;  // null: refused
    } cases[] = {
        {"Knight", "Knight"},
        {kXuGongBig5, "許功"},
        {kShangSiBig5, "尚四"},
        {"../x", nullptr},
        {"a/b", nullptr},
        {"a\\b", nullptr},
        {"a\x01", nullptr},
        {"\xB3", nullptr},
    };
    for (const auto& c : cases) {
        const std::string part = c.utf8 ? c.utf8 : "";
        CRobotData* robot = CRobotData::Instance();
        robot->SetOwner(1, "acc", c.held, 5);
        EXPECT_EQ(FacePicturePath(FacePictureName(1, c.held)), c.utf8 ? "save/pic/01_" + part + ".png" : "") << part;
        EXPECT_EQ(QuestTrackFileName(1, "acc", c.held), c.utf8 ? "save/data/Quest_1_acc_" + part + ".data" : "")
            << part;
        EXPECT_EQ(robot->OwnerFileStem(), c.utf8 ? "1_acc_" + part : "") << part;
        EXPECT_EQ(robot->FilePath(), c.utf8 ? "save/data/RobotData_1_acc_" + part + ".data" : "save/data/RobotData_1_acc_5.data")
            << part << ": a refused character name gives its place to the character number";
        robot->SetOwner(1, c.held, "Knight", 5);
        EXPECT_EQ(robot->FilePath(), c.utf8 ? "save/data/RobotData_1_" + part + "_Knight.data" : "") << part;
        EXPECT_EQ(QuestTrackFileName(1, c.held, "Knight"), c.utf8 ? "save/data/Quest_1_" + part + "_Knight.data" : "")
            << part;
    }
}

TEST_F(UserFileNamesTest, AFacePictureAndAQuestFileForXuGongReadBack) {
    MakeFacePictureFolder();
    const std::string picture = FacePicturePath(FacePictureName(3, kXuGongBig5));
    ASSERT_EQ(picture, "save/pic/03_許功.png");
    std::vector<uint16_t> pixels(50 * 50);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(i * 37);
    CImageFile image;
    ASSERT_TRUE(image.SetPixels(pixels.data(), 50, 50, 50, 50));
    ASSERT_TRUE(image.SavePngFile(picture.c_str()));
    CImageFile back;
    ASSERT_TRUE(back.LoadPngFile(picture.c_str()));
    ASSERT_TRUE(back.ConvertTo16(16));
    EXPECT_EQ(back.width, 50);
    EXPECT_EQ(back.pixels, image.pixels);

    const std::string quests = QuestTrackFileName(3, "acc", kXuGongBig5);
    ASSERT_TRUE(WriteTrackedQuestsFile(quests, {12, 7}));
    std::set<int> ids;
    ASSERT_TRUE(ReadTrackedQuestsFile(quests, &ids));
    EXPECT_EQ(ids, (std::set<int>{7, 12}));

    // On disk, each file is the one entry of its folder, named in UTF-8.
    auto only = [](const char* folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
        return names;
    };
    EXPECT_EQ(only("save/pic"), std::vector<std::string>{"03_許功.png"});
    EXPECT_EQ(only("save/data"), std::vector<std::string>{"Quest_3_acc_許功.data"});
    CRobotData::Instance()->SetOwner(3, "acc", kXuGongBig5, 9);
    EXPECT_EQ(CRobotData::Instance()->OwnerFileStem(), "3_acc_許功");
}

}  // namespace
