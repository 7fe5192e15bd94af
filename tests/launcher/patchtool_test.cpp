#include "launcher/patch_builder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "launcher/patch_archive.h"
#include "launcher/patch_description.h"
#include "tests/launcher/launcher_fixture.h"
#include "tests/support/test_support.h"

using testing_support::TempDir;

namespace {
// Reads a step's description the way the launcher does: out of its one-entry package.
bool ReadDescription(const std::string& root, const std::string& url, CPatchDescription& desc) {
    auto pak = PatchArchive::Open(root + "/" + url + ".pak", false);
    std::string text;
    if (!pak || !pak->ReadEntry(url, text)) return false;
    return desc.ReadText(text);
}

// A step from the old tree to the new one, its other options at their defaults.
PatchStepOptions PatchToolStep(const std::string& from, const std::string& to, const std::string& root,
                               const std::string& version) {
    PatchStepOptions s;
    s.OldDir = from;
    s.NewDir = to;
    s.ServerRoot = root;
    s.Version = version;
    return s;
}
}  // namespace

TEST(PatchTool, TwoStepTreeReadsBackAsExpectedPlans) {
    TempDir dir;
    GameTrees t = MakeGameTrees(dir.path());
    std::string root = dir / "server";
    std::string error;
    PatchStepOptions s1 = PatchToolStep(t.v1, t.v2, root, "1.0.0.2");
    s1.GameVerFrom = "1.0.0.0";
    s1.LoaderVer = "0";
    ASSERT_TRUE(BuildPatchStep(s1, error)) << error;
    PatchStepOptions s2 = PatchToolStep(t.v2, t.v3, root, "1.0.0.3");
    s2.Compress = true;
    ASSERT_TRUE(BuildPatchStep(s2, error)) << error;

    VersionList vl;
    std::string latest;
    CPatchDescription desc;
    ASSERT_TRUE(ReadVersionListFile(root + "/version.ini", "1.0.0.1", vl, latest, desc));
    EXPECT_EQ(vl.NewVersion, "1.0.0.2");
    EXPECT_EQ(latest, "1.0.0.3");
    EXPECT_EQ(vl.GameVerFrom, "1.0.0.0");

    ASSERT_TRUE(ReadDescription(root, vl.NewVersionUrl, desc));
    PatchVersion plan;
    ASSERT_TRUE(BuildPatchPlan(desc, "1.0.0.1", plan));
    EXPECT_EQ(plan.Ver, "1.0.0.2");
    // Changed: readme.txt (plain), data1.pak entries a\one.txt (changed) and new.txt (added).
    ASSERT_EQ(plan.FileCount(), 3);
    std::map<std::string, const PatchFile*> byName;
    // Names inside archives come back as the archive writer spells them (upper case).
    for (const PatchFile& f : plan.Files) {
        std::string key = f.Folder + "|" + f.Subfolder + "|" + f.Name;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        byName[key] = &f;
    }
    ASSERT_TRUE(byName.count("|docs|readme.txt"));
    ASSERT_TRUE(byName.count("data1|a|one.txt"));
    ASSERT_TRUE(byName.count("data1||new.txt"));
    EXPECT_EQ(byName["|docs|readme.txt"]->Size, std::filesystem::file_size(root + "/files/1.0.0.2/docs/readme.txt"));
    EXPECT_EQ(byName["data1|a|one.txt"]->ServerPath, "files/1.0.0.2");

    CPatchDescription desc2;
    ASSERT_TRUE(ReadDescription(root, "desc_1.0.0.3", desc2));
    EXPECT_TRUE(desc2.Compress);
    PatchVersion plan2;
    ASSERT_TRUE(BuildPatchPlan(desc2, "1.0.0.2", plan2));
    ASSERT_EQ(plan2.FileCount(), 1);
    EXPECT_EQ(plan2.Files[0].Folder, "data2");
    EXPECT_EQ(plan2.Files[0].Size,
              std::filesystem::file_size(root + "/files/1.0.0.3/" + plan2.Files[0].Name + ".pak"));
}

TEST(PatchTool, PackageStepListsComplexFile) {
    TempDir dir;
    GameTrees t = MakeGameTrees(dir.path());
    std::string root = dir / "server";
    std::string error;
    PatchStepOptions s = PatchToolStep(t.v1, t.v2, root, "1.0.0.2");
    s.Package = "step.pak";
    ASSERT_TRUE(BuildPatchStep(s, error)) << error;
    VersionList vl;
    std::string latest;
    CPatchDescription desc;
    ASSERT_TRUE(ReadVersionListFile(root + "/version.ini", "1.0.0.1", vl, latest, desc));
    ASSERT_EQ(desc.ComplexFiles.size(), 1u);
    ASSERT_TRUE(ReadDescription(root, vl.NewVersionUrl, desc));
    PatchVersion plan;
    ASSERT_TRUE(BuildPatchPlan(desc, "1.0.0.1", plan));
    ASSERT_EQ(plan.FileCount(), 4);
    EXPECT_EQ(plan.Files[0].Kind, 1);
    EXPECT_EQ(plan.Files[1].Kind, 2);
    auto pkg = PatchArchive::Open(root + "/files/1.0.0.2/step.pak", false);
    ASSERT_TRUE(pkg);
    std::string bytes;
    EXPECT_TRUE(pkg->ReadEntry("a\\one.txt", bytes));
    EXPECT_EQ(bytes, "one v2");
}

TEST(PatchArchive, ReadsZipMadeByPython) {
    if (!testing_support::HaveTool("python3")) GTEST_SKIP();
    TempDir dir;
    std::string zip = dir / "x.pak";
    ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import zipfile,sys\n"
                                        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                                        "z.writestr('dir\\\\A.txt','hello '*100)\n"
                                        "z.writestr(zipfile.ZipInfo('b.bin'),'')\nz.close()",
                                        zip}),
              0);
    auto a = PatchArchive::Open(zip, false);
    ASSERT_TRUE(a);
    std::string bytes;
    ASSERT_TRUE(a->ReadEntry("DIR/a.TXT", bytes));
    EXPECT_EQ(bytes.size(), 600u);
    EXPECT_TRUE(a->ReadEntry("b.bin", bytes));
    EXPECT_TRUE(IsZipFile(zip));
}

TEST(PatchArchive, WrittenArchiveReadsInPython) {
    TempDir dir;
    std::string path = dir / "w.pak";
    ASSERT_TRUE(PatchArchive::CreateEmpty(path));
    auto a = PatchArchive::Open(path, true);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->WriteEntry("s\\x.txt", std::string(1000, 'z')));
    ASSERT_TRUE(a->WriteEntry("y.bin", "\x01\x02"));
    ASSERT_TRUE(a->Close());
    std::string out;
    ASSERT_EQ(testing_support::RunTool({"python3", "-c",
                                        "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
                                        "assert z.testzip() is None\n"
                                        "print(sorted((i.filename,i.file_size) for i in z.infolist()))",
                                        path},
                                       &out),
              0);
    EXPECT_EQ(out, "[('S\\\\X.TXT', 1000), ('Y.BIN', 2)]\n");  // the writer spells names in upper case
}
