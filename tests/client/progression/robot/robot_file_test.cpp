// The robot data file: written and read against Python's struct in both directions, the reading
// rules (first record of an id wins, unknown types, the pair conversion of variable 2060), damaged
// files, the atomic save and the names of the files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "client/progression/robot/robot_data.h"
#include "engine/charset/charset.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::WriteFile;

// A reader and a writer of the robot data file in Python, written from the file's description.
// "read PATH" prints one line a record; "write PATH" writes the fixture below.
constexpr const char* kRobotFilePython = R"PY(
import struct, sys
def read(path):
    data = open(path, 'rb').read()
    pos = 0
    def take(fmt):
        nonlocal pos
        v = struct.unpack_from(fmt, data, pos)
        pos += struct.calcsize(fmt)
        return v
    def text():
        nonlocal pos
        (n,) = take('<I')
        t = data[pos:pos + n]
        assert data[pos + n] == 0, 'terminator'
        pos += n + 1
        return t.hex()
    while pos < len(data):
        vid, kind = take('<IB')
        if kind == 1: v = '%d' % take('<i')
        elif kind == 2: v = '%d' % take('<B')
        elif kind == 3: v = text()
        elif kind == 4: v = ','.join('%d' % take('<i') for _ in range(take('<I')[0]))
        elif kind == 5: v = ','.join('%d/%d' % take('<ii') for _ in range(take('<I')[0]))
        elif kind == 6: v = ','.join('[' + text() + ']' for _ in range(take('<I')[0]))
        elif kind == 7: v = '%d' % take('<q')
        else: raise SystemExit('type %d' % kind)
        print(vid, kind, v)
def write(path):
    def t(b): return struct.pack('<I', len(b)) + b + b'\0'
    out = b''
    out += struct.pack('<IBi', 30, 1, -123456)
    out += struct.pack('<IBB', 31, 2, 1)
    out += struct.pack('<IB', 32, 3) + t('\u4f60\u597d'.encode('cp950'))
    out += struct.pack('<IBI', 33, 4, 3) + struct.pack('<iii', 7, -8, 2147483647)
    out += struct.pack('<IBI', 34, 5, 2) + struct.pack('<iiii', 1, 2, -3, -4)
    out += struct.pack('<IBI', 35, 6, 2) + t('\u8a31\u529f'.encode('cp950')) + t(b'')
    out += struct.pack('<IBI', 36, 6, 0)
    out += struct.pack('<IBq', 37, 7, -(1 << 40))
    out += struct.pack('<IBI', 2060, 5, 3) + struct.pack('<iiiiii', 0x00AB1234, 1, 0x01AB1234, 2, 0x00001234, 3)
    open(path, 'wb').write(out)
read(sys.argv[2]) if sys.argv[1] == 'read' else write(sys.argv[2])
)PY";

std::string PythonRead(const std::string& path) {
    std::string out;
    EXPECT_EQ(RunTool({"python3", "-c", kRobotFilePython, "read", path}, &out), 0) << out;
    return out;
}

// Little-endian record bytes for the reading cases.
struct Bytes {
    std::string b;
    Bytes& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
        return *this;
    }
    Bytes& u8(uint8_t v) {
        b.push_back(char(v));
        return *this;
    }
    Bytes& raw(const std::string& s) {
        b += s;
        return *this;
    }
    Bytes& text(const std::string& s) { return u32(uint32_t(s.size())).raw(s).u8(0); }
};

class RobotFile : public testing::Test {
protected:
    void SetUp() override {
        CharSetSelect(kCharSetBig5);
        store = CRobotData::Instance();
        store->SetOwner(2, "acc", "Knight", 41);
    }
    void TearDown() override { CRobotData::Instance(true); }
    // Loads the bytes as the owner's file.
    void LoadBytes(const std::string& bytes) {
        fs::create_directories("save/data");
        WriteFile("save/data/RobotData_2_acc_Knight.data", bytes);
        ASSERT_TRUE(store->Load(nullptr));
    }
    testing_support::TempDir dir_;
    testing_support::ScopedChdir chdir_{dir_.path()};
    CRobotData* store = nullptr;
};

std::set<std::string> FilesUnder(const std::string& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
    return out;
}

}  // namespace

TEST_F(RobotFile, EveryTypeAsPythonReadsIt) {
    store->SetInt(10, -5);
    store->SetBool(11, 1);
    store->SetString(12, "\xA7\x41\xA6\x6E", 4);  // Big5 text
    store->SetString(13, "ab", 4);                 // zero-padded to its length
    store->SetInt64(14, -0x123456789LL);
    store->AddIntListItem(20, 7);
    store->AddIntListItem(20, -1);
    store->AddInt2ListItem(21, 1, -2);
    store->AddStringListItem(22, "\xA4\xA4\xA4\xE5");
    store->AddStringListItem(22, "x");
    store->RemoveStringListItem(23, 0);  // an empty text list
    store->SetString(24, "", 0);
    store->SetInt(5, 1);  // written first: ascending ids
    ASSERT_TRUE(store->Save(nullptr));
    EXPECT_FALSE(store->IsDirty());
    EXPECT_EQ(PythonRead("save/data/RobotData_2_acc_Knight.data"),
              "5 1 1\n"
              "10 1 -5\n"
              "11 2 1\n"
              "12 3 a741a66e\n"
              "13 3 61620000\n"
              "14 7 -4886718345\n"
              "20 4 7,-1\n"
              "21 5 1/-2\n"
              "22 6 [a4a4a4e5],[78]\n"
              "23 6 \n"
              "24 3 \n");
}

TEST_F(RobotFile, AFileWrittenByPythonLoadsAndSavesBackTheSame) {
    ASSERT_EQ(RunTool({"python3", "-c", kRobotFilePython, "write", "py.data"}), 0);
    ASSERT_TRUE(store->Load("py.data"));
    EXPECT_FALSE(store->IsDirty());
    EXPECT_EQ(store->GetInt(30), -123456);
    EXPECT_EQ(store->GetBool(31), 1);
    EXPECT_STREQ(store->GetString(32), "\xA7\x41\xA6\x6E");
    EXPECT_EQ(store->GetListCount(33), 3);
    EXPECT_EQ(store->GetIntListItem(33, 2), 2147483647);
    EXPECT_EQ(store->GetInt2ListSecond(34, 1), -4);
    EXPECT_STREQ(store->GetStringListItem(35, 0), "\xB3\x5C\xA5\x5C");
    EXPECT_STREQ(store->GetStringListItem(35, 1), "");
    EXPECT_EQ(store->GetListCount(36), 0);
    ASSERT_NE(store->FindVar(36), nullptr) << "an empty list is a variable";
    EXPECT_EQ(store->GetInt64(37), -(int64_t(1) << 40));
    // Variable 2060: a kind in bits 16 to 23 moves to the top byte; others stay.
    EXPECT_EQ(uint32_t(store->GetInt2ListFirst(2060, 0)), 0xAB001234u);
    EXPECT_EQ(uint32_t(store->GetInt2ListFirst(2060, 1)), 0x01AB1234u);
    EXPECT_EQ(uint32_t(store->GetInt2ListFirst(2060, 2)), 0x00001234u);
    EXPECT_EQ(store->GetInt2ListSecond(2060, 0), 1);

    ASSERT_TRUE(store->Save("back.data"));
    const std::string original = PythonRead("py.data");
    std::string expected = original;
    const std::string oldPairs = "2060 5 11211316/1,27988532/2,4660/3";
    ASSERT_NE(expected.find(oldPairs), std::string::npos) << original;
    expected.replace(expected.find(oldPairs), oldPairs.size(), "2060 5 -1426058700/1,27988532/2,4660/3");
    EXPECT_EQ(PythonRead("back.data"), expected);
}

// The reading rules: the first record of an id wins; an unknown type byte has no payload, so the
// next bytes are read as the next id.
TEST_F(RobotFile, FirstRecordWinsAndAnUnknownTypeHasNoPayload) {
    Bytes file;
    file.u32(1).u8(1).u32(111);
    file.u32(1).u8(1).u32(222);
    file.u32(1).u8(3).text("later");
    file.u32(2).u8(9);                 // no payload: the next id follows
    file.u32(3).u8(1).u32(333);
    file.u32(4).u8(0).u32(5).u8(1).u32(555);
    LoadBytes(file.b);
    EXPECT_EQ(store->GetInt(1), 111);
    EXPECT_EQ(store->FindVar(1)->type, kRobotVarInt);
    EXPECT_EQ(store->FindVar(2), nullptr);
    EXPECT_EQ(store->GetInt(3), 333);
    EXPECT_EQ(store->GetInt(5), 555);
    EXPECT_EQ(store->VarCount(), 3u);
}

// A damaged record ends the reading: the variables before it stay, the damaged one is dropped,
// and no list ever holds more than its 2000 slots.
TEST_F(RobotFile, DamagedFilesKeepWhatCameBefore) {
    const std::string good = Bytes().u32(7).u8(1).u32(70).b;
    std::string fullList = Bytes().u32(8).u8(4).u32(2000).b;
    for (int i = 0; i < 2000; ++i) fullList += Bytes().u32(uint32_t(i)).b;
    struct Case {
        const char* name;
        std::string tail;
        size_t vars;
    } const cases[] = {
        {"count 2001", Bytes().u32(8).u8(4).u32(2001).raw(std::string(2001 * 4, '\1')).b, 1},
        {"count 0xFFFFFFFF", Bytes().u32(8).u8(5).u32(0xFFFFFFFF).raw(std::string(64, '\1')).b, 1},
        {"text list count 2001", Bytes().u32(8).u8(6).u32(2001).raw(std::string(2001 * 5, '\0')).b, 1},
        {"text length beyond the file", Bytes().u32(8).u8(3).u32(1000).raw("abc").b, 1},
        {"text length 0xFFFFFFFF", Bytes().u32(8).u8(3).u32(0xFFFFFFFF).raw("abc").b, 1},
        {"list text beyond the file", Bytes().u32(8).u8(6).u32(2).text("a").u32(0x7FFFFFFF).raw("b").b, 1},
        {"ends inside a payload", Bytes().u32(8).u8(4).u32(3).u32(1).u32(2).b, 1},
        {"ends inside an int", Bytes().u32(8).u8(7).u32(1).b, 1},
        {"ends inside an id", std::string("\x08\x00", 2), 1},
        {"ends inside the type", Bytes().u32(8).b, 1},
        {"a full list of 2000", fullList, 2},
    };
    for (const Case& c : cases) {
        LoadBytes(good + c.tail);
        EXPECT_EQ(store->GetInt(7), 70) << c.name;
        EXPECT_EQ(store->VarCount(), c.vars) << c.name;
        EXPECT_LE(store->GetListCount(8), 2000) << c.name;
        EXPECT_FALSE(store->IsDirty()) << c.name;
    }
    // The loaded list of 2000 refuses every add.
    store->AddIntListItem(8, 1);
    EXPECT_EQ(store->GetListCount(8), 2000);
    EXPECT_EQ(store->GetIntListItem(8, 1999), 1999);
}

TEST_F(RobotFile, EmptyStoreLeavesTheFileAndAnEmptyListIsWritten) {
    const std::string path = "save/data/RobotData_2_acc_Knight.data";
    const std::string old = Bytes().u32(1).u8(1).u32(5).b;
    LoadBytes(old);
    store->Clear();
    EXPECT_FALSE(store->Save(nullptr));
    EXPECT_EQ(ReadFile(path), old) << "an empty store writes nothing";
    EXPECT_TRUE(store->IsDirty());
    store->ClearList(3);
    store->RemoveInt2ListItem(3, 0);
    ASSERT_TRUE(store->Save(nullptr));
    EXPECT_EQ(ReadFile(path), Bytes().u32(3).u8(5).u32(0).b);
}

// A missing file leaves the store empty and dirty; Load clears what the store held.
TEST_F(RobotFile, AMissingFileGivesAnEmptyDirtyStore) {
    store->SetInt(1, 1);
    store->SetDirty(false);
    EXPECT_FALSE(store->Load(nullptr));
    EXPECT_EQ(store->VarCount(), 0u);
    EXPECT_TRUE(store->IsDirty());
}

// A name with a blank or "_" saves under the number form, and still finds a file under the name
// form when no number-form file is there.
TEST_F(RobotFile, UnusableNamesUseTheNumberFormAndStillFindTheNameForm) {
    for (const char* name : {"two words", "a_b"}) {
        CRobotData::Instance(true);
        store = CRobotData::Instance();
        store->SetOwner(2, "acc", name, 41);
        fs::remove_all("save");
        fs::create_directories("save/data");
        WriteFile(std::string("save/data/RobotData_2_acc_") + name + ".data", Bytes().u32(1).u8(1).u32(11).b);
        ASSERT_TRUE(store->Load(nullptr)) << name;
        EXPECT_EQ(store->GetInt(1), 11) << name;
        store->SetInt(1, 12);
        ASSERT_TRUE(store->Save(nullptr));
        EXPECT_EQ(ReadFile("save/data/RobotData_2_acc_41.data"), Bytes().u32(1).u8(1).u32(12).b) << name;
        EXPECT_EQ(ReadFile(std::string("save/data/RobotData_2_acc_") + name + ".data"), Bytes().u32(1).u8(1).u32(11).b);
        ASSERT_TRUE(store->Load(nullptr));
        EXPECT_EQ(store->GetInt(1), 12) << name << ": the number form is read first";
    }
}

// Names that make no file name never reach the disk: nothing is written anywhere.
TEST_F(RobotFile, RefusedAccountNamesWriteNoFileAnywhere) {
    fs::create_directories("work/save/data");
    testing_support::ScopedChdir inner("work");
    const std::set<std::string> before = FilesUnder(dir_.path());
    for (const char* account : {"../x", "a/b", "..", "/tmp"}) {
        store->SetOwner(2, account, "Knight", 41);
        store->SetInt(1, 1);
        EXPECT_FALSE(store->Save(nullptr)) << account;
        EXPECT_TRUE(store->IsDirty()) << account;
        EXPECT_FALSE(store->Load(nullptr)) << account;
    }
    EXPECT_EQ(FilesUnder(dir_.path()), before);
    // A refused character name takes the number form.
    store->SetOwner(2, "acc", "a/b", 41);
    store->SetInt(1, 1);
    ASSERT_TRUE(store->Save(nullptr));
    EXPECT_EQ(FilesUnder("save/data"), std::set<std::string>{"RobotData_2_acc_41.data"});
}

TEST_F(RobotFile, TwoCharactersOfOneAccountNeverShareAFile) {
    const struct {
        const char* name;
        int32_t number;
    } owners[] = {{"Knight", 1}, {"Mage", 2}, {"a b", 3}, {"a_b", 4}, {"Knight2", 5}};
    std::set<std::string> paths;
    for (const auto& o : owners) {
        store->SetOwner(2, "acc", o.name, o.number);
        EXPECT_TRUE(paths.insert(store->FilePath()).second) << o.name;
    }
}

// A save that fails keeps what is on disk and the dirty flag, and the next save tries again:
// a read-only folder (for a user other than root) and a folder in the file's place.
TEST_F(RobotFile, AFailedSaveKeepsTheOldFileAndTheDirtyFlag) {
    const std::string path = "save/data/RobotData_2_acc_Knight.data";
    const std::string old = Bytes().u32(1).u8(1).u32(5).b;
    LoadBytes(old);
    store->SetInt(1, 6);
    if (geteuid() != 0) {
        ASSERT_EQ(chmod("save/data", 0555), 0);
        EXPECT_FALSE(store->Save(nullptr));
        EXPECT_TRUE(store->IsDirty());
        EXPECT_EQ(ReadFile(path), old);
        chmod("save/data", 0755);
    }
    fs::remove(path);
    fs::create_directories(path + "/inside");
    EXPECT_FALSE(store->Save(nullptr));
    EXPECT_TRUE(store->IsDirty());
    EXPECT_TRUE(fs::is_directory(path + "/inside"));
    EXPECT_EQ(FilesUnder("save/data"), (std::set<std::string>{"RobotData_2_acc_Knight.data", "RobotData_2_acc_Knight.data/inside"}))
        << "no temporary file is left";
    fs::remove_all(path);
    EXPECT_TRUE(store->Save(nullptr));
    EXPECT_FALSE(store->IsDirty());
    EXPECT_EQ(ReadFile(path), Bytes().u32(1).u8(1).u32(6).b);
}

// A save killed in the middle leaves a file that loads whole: either the old store or the new.
TEST_F(RobotFile, ASaveKilledInTheMiddleLeavesALoadableFile) {
    for (int i = 0; i < 1999; ++i) store->AddStringListItem(1, std::string(32, char('a' + i % 26)));
    ASSERT_TRUE(store->Save(nullptr));
    int started[2];
    ASSERT_EQ(pipe(started), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Saves one changed store after another until killed.
        for (int32_t round = 0;; ++round) {
            for (int list = 2; list < 8; ++list) {
                store->ClearList(uint32_t(list));
                for (int i = 0; i < 1999; ++i) store->AddIntListItem(uint32_t(list), round);
            }
            store->Save(nullptr);
            if (round == 0 && write(started[1], "1", 1) != 1) _exit(1);
        }
    }
    close(started[1]);
    char got = 0;
    ASSERT_EQ(read(started[0], &got, 1), 1) << "the child saved once";
    close(started[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(store->Load(nullptr));
    EXPECT_EQ(store->GetListCount(1), 1999);
    EXPECT_EQ(store->GetStringListItem(1, 1998), std::string(32, char('a' + 1998 % 26)));
    const int32_t round = store->GetIntListItem(2, 0);
    for (int list = 2; list < 8; ++list) {
        EXPECT_EQ(store->GetListCount(uint32_t(list)), 1999) << list;
        EXPECT_EQ(store->GetIntListItem(uint32_t(list), 1998), round) << list << ": one whole save";
    }
}
