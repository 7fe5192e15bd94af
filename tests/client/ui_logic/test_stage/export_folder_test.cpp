// The exporters' output folder: files written whole under "export", folders made one at a time,
// and a symbolic link anywhere on the way refused before a byte goes through it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/ui_logic/test_stage/export_folder.h"
#include "tests/support/test_support.h"

namespace export_folder_test {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

size_t EntriesIn(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

TEST(ExportFolder, WritesWholeFilesIntoFoldersItMakes) {
    testing_support::TempDir dir;
    const ExportFolder folder(dir.path());
    std::string path, message;
    ASSERT_TRUE(folder.Write("item", "item00001.png", "abc", &path, &message)) << message;
    EXPECT_EQ(path, dir / "export/item/item00001.png");
    EXPECT_EQ(ReadWhole(path), "abc");
    EXPECT_TRUE(folder.Exists("item", "item00001.png"));
    EXPECT_FALSE(folder.Exists("item", "item00002.png"));
    // Written again: replaced whole, no temporary file left beside it.
    ASSERT_TRUE(folder.Write("item", "item00001.png", "defg", &path, &message));
    EXPECT_EQ(ReadWhole(path), "defg");
    EXPECT_EQ(EntriesIn(dir / "export/item"), 1u);
    struct stat info = {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0644u & ~mask);
    // The folder itself.
    ASSERT_TRUE(folder.Write("", "freewin.txt", "1\n", &path, &message));
    EXPECT_EQ(ReadWhole(dir / "export/freewin.txt"), "1\n");
}

TEST(ExportFolder, ASymbolicLinkOnTheWayStopsTheWrite) {
    struct Case {
        const char* link;    // made a link to the outside folder
        const char* target;  // the sub-folder written
    };
    const Case cases[] = {{"export", "item"}, {"export/item", "item"}, {"export", ""}};
    for (const Case& c : cases) {
        testing_support::TempDir dir, outside;
        std::filesystem::create_directories(dir / "export");
        std::filesystem::remove(dir / c.link);
        ASSERT_EQ(symlink(outside.path().c_str(), (dir / c.link).c_str()), 0);
        const ExportFolder folder(dir.path());
        std::string path, message;
        EXPECT_FALSE(folder.Write(c.target, "item00001.png", "abc", &path, &message)) << c.link;
        EXPECT_NE(message.find("export"), std::string::npos) << message;
        EXPECT_EQ(EntriesIn(outside.path()), 0u) << c.link << ": nothing written through the link";
    }
}

TEST(ExportFolder, AFileInPlaceOfTheFolderStopsTheWrite) {
    testing_support::TempDir dir;
    std::ofstream(dir / "export") << "x";
    std::string path, message;
    EXPECT_FALSE(ExportFolder(dir.path()).Write("npc", "npc01500.png", "abc", &path, &message));
    EXPECT_EQ(ReadWhole(dir / "export"), "x");
}

}  // namespace export_folder_test
