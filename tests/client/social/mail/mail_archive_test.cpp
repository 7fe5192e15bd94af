// The local mail archive in the fixture's own working folder: files read back by Python's
// ElementTree and by the client's XML reader under localised names, numbering that never
// replaces a file, names from senders and receivers that stay inside their folder, the sent box
// read back and its deletions, and the archive's time texts against Python's time.mktime.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "client/social/mail/mail_archive.h"
#include "engine/charset/charset.h"
#include "engine/config/xml_parse.h"
#include "engine/core/path.h"
#include "engine/util/text_convert.h"
#include "tests/client/stage/support/feature_fixture.h"

namespace {

namespace ts = testing_support;
namespace fs = std::filesystem;

// The texts of the archive's names in the player's language (Traditional Chinese) and the line
// after a save.
const std::map<int64_t, std::string> kTexts = {
    {212, "郵件已儲存："}, {993, "寄件者"}, {994, "主旨"}, {995, "時間"},
    {996, "內容"},         {997, "收件者"}, {998, "副本"}, {999, "郵件"},
};

// 5 March 2026, 12:30 UTC.
constexpr int64_t kMarchFifth = 1772713800;

// The target character set is not passed in: the result is Big5 because SetUp has selected
// kCharSetBig5. A text that fails to convert fails the test here, but the function still returns
// whatever is in out.
std::string Big5(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(Utf8ToAnsiString(out, utf8.c_str())) << utf8;
    return out;
}

// Returns names only, subfolders included, without going down into them; a missing folder gives an
// empty list. The order of directory_iterator is unspecified, so the sort is what lets callers
// compare whole lists and use back() as the highest name.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MailArchive : public ::testing::Test {
protected:
    void SetUp() override {
        CharSetSelect(kCharSetBig5);
        ASSERT_TRUE(f_.LoadStrings(kTexts));
        // The fixture's clock takes microseconds. This fixed moment is the source of the "260305"
        // in each expected file name and of the "26/03/05 12:30" in the files.
        f_.clock().SetWallMicroseconds(kMarchFifth * 1000000);
    }
    std::string Path(const std::string& relative) { return f_.folder() / relative; }
    // The mail element's attributes as Python's ElementTree reads the file: "tag|name=value|..."
    // (names sorted), or the parser's error.
    std::string ReadWithPython(const std::string& relative) {
        std::string out;
        // A parse error is printed and the script leaves with status 0, so it reaches the caller
        // as text beginning with "error" and fails the comparison there. Only the root's first
        // child is read, which is where the mail element stands.
        ts::RunTool({"python3", "-c",
                     "import sys, xml.etree.ElementTree as ET\n"
                     "try:\n"
                     "    root = ET.parse(sys.argv[1]).getroot()\n"
                     "except Exception as e:\n"
                     "    print('error', e); sys.exit(0)\n"
                     "mail = root[0]\n"
                     "sys.stdout.write('|'.join([mail.tag] + ['%s=%s' % kv for kv in sorted(mail.attrib.items())]))\n",
                     Path(relative)},
                    &out);
        return out;
    }
    // Builds a received mail dated at the fixture's moment. A null body leaves Body unset, which
    // differs from an empty body. The sender and subject are copied with limits of 32 and 64.
    MailRecord Received(const char* sender, const char* subject, const char* body) {
        MailRecord m;
        m.MailId = 7;
        StrCopyN(m.Sender, sender, 32);
        StrCopyN(m.Subject, subject, 64);
        m.SendTime = kMarchFifth;
        if (body) m.Body = body;
        return m;
    }

    // Declared before f_, so the zone is set before the fixture is built and restored after it is
    // gone. The expected "12:30" holds only in UTC.
    ts::ScopedTimeZone utc_{"UTC"};
    stage_test::FeatureFixture f_{false};
};

TEST_F(MailArchive, TwoSavesOfAMailAreTwoFilesThatBothReadersRead) {
    if (!ts::HavePythonModule("xml.etree.ElementTree")) GTEST_SKIP() << "python3 missing";
    const MailRecord mail = Received("Brin", "Tea & \"cakes\"", "<b>Come</b> at 5 & bring 'it'\nBrin");
    MailArchiveSave first, second;
    ASSERT_TRUE(SaveReceivedMail(mail, &first));
    // The same record again, with the clock standing still, asks for the same name; the second
    // save has to move on from 000 to 001.
    ASSERT_TRUE(SaveReceivedMail(mail, &second));
    EXPECT_EQ(FilesIn(Path("Mail/inbox")), (std::vector<std::string>{"Brin_260305_000.xml", "Brin_260305_001.xml"}));
    EXPECT_EQ(second.shownName, "Mail\\inbox\\Brin_260305_001.xml");
    EXPECT_EQ(MailSavedLine(second), Big5("郵件已儲存：") + " Mail\\inbox\\Brin_260305_001.xml");
    // The number is part of the file's name only, so two saves of one mail hold the same bytes.
    EXPECT_EQ(ts::ReadFile(Path("Mail/inbox/Brin_260305_000.xml")), ts::ReadFile(Path("Mail/inbox/Brin_260305_001.xml")));
    EXPECT_EQ(ReadWithPython("Mail/inbox/Brin_260305_001.xml"),
              "郵件|主旨=Tea & \"cakes\"|內容=<b>Come</b> at 5 & bring 'it'\nBrin|寄件者=Brin|時間=26/03/05 12:30");
    // The client's reader finds the fixed names through the ALIAS line.
    ASSERT_EQ(XmlOpen("Mail\\inbox\\Brin_260305_000.xml"), 0);
    XmlNode* node = XmlFindNode("mail");
    char subject[97] = {}, sender[65] = {}, time[64] = {};
    EXPECT_EQ(XmlGetAttrString(node, "subject", 1, subject, sizeof subject), 0);
    EXPECT_EQ(XmlGetAttrString(node, "sender", 1, sender, sizeof sender), 0);
    EXPECT_EQ(XmlGetAttrString(node, "time", 1, time, sizeof time), 0);
    // The values are already in local buffers; node is not used after the document is closed.
    XmlClose();
    EXPECT_STREQ(subject, "Tea & \"cakes\"");
    EXPECT_STREQ(sender, "Brin");
    // The file's time text has no seconds. The round trip is still exact because 1772713800 is a
    // whole number of minutes (29545230 * 60).
    EXPECT_EQ(ParseMailTime(time), kMarchFifth);
}

TEST_F(MailArchive, ALongBig5BodyOfMarkupCharactersComesBackByteForByte) {
    if (!ts::HavePythonModule("codecs")) GTEST_SKIP() << "python3 missing";
    // The longest body a mail holds (4,095 bytes, here in whole characters) of Big5 text, '<', '&', quotes and line ends,
    // made by Python's cp950 codec.
    std::string big5;
    // One piece is 10 bytes: two characters of 2 bytes and six of 1. The cut at 4,095 leaves 409
    // whole pieces (4,090 bytes) and 5 bytes of the next, the last being the first half of a
    // two-byte character. Decoding with 'ignore' drops that half, so the body has 4,094 bytes. It
    // travels as hex so that no text conversion on the way can change it.
    ASSERT_EQ(ts::RunTool({"python3", "-c",
                           "import sys\n"
                           "piece = '信<&件\"\\'\\n>'.encode('cp950')\n"
                           "sys.stdout.write((piece * 1000)[:4095].decode('cp950', 'ignore').encode('cp950').hex())\n"},
                          &big5),
              0);
    const std::vector<uint8_t> bytes = ts::Unhex(big5);
    const std::string body(bytes.begin(), bytes.end());
    ASSERT_GE(body.size(), 4094u);
    const std::string subject = Big5("午茶 & <點心>");
    SentMailFields fields;
    fields.receiver = "Juna";
    fields.copyList = "Ivo;Brin";
    fields.subject = subject.c_str();
    fields.body = body.c_str();
    ASSERT_TRUE(SaveSentMail(fields));
    std::vector<MailRecord> box;
    ASSERT_EQ(LoadSentMails(box), 1u);
    EXPECT_STREQ(box[0].Sender, "Juna");
    EXPECT_EQ(std::string(box[0].Subject), subject);
    ASSERT_TRUE(box[0].Body.has_value());
    // Compared as hex, so a difference is reported in readable digits instead of raw Big5 bytes.
    EXPECT_EQ(ts::Hex(*box[0].Body), ts::Hex(body));
    EXPECT_EQ(box[0].SendTime, kMarchFifth);
    // No id was given when saving; loading numbers the mails from 1.
    EXPECT_EQ(box[0].MailId, 1u);
}

TEST_F(MailArchive, NamesFromSendersAndReceiversStayInsideTheirFolder) {
    // Separators, the colon and the tab each become one underscore, while quotes and angle
    // brackets stay. Dots stay inside a longer name, but a name that is only "." or "..", or is
    // empty, becomes a single underscore.
    struct Case {
        const char* name;
        const char* fileStart;  // the file's name before "_260305_"
    } cases[] = {
        {"a\"b<c>/..\\d", "a\"b<c>_.._d"},
        {"..", "_"},
        {".", "_"},
        {"", "_"},
        {"C:x", "C_x"},
        {"tab\tname", "tab_name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three of the cases give the same file name "_", so without a fresh folder the second of
        // them would be numbered 001 and the count of one file would fail.
        fs::remove_all(Path("Mail"));
        MailArchiveSave saved;
        ASSERT_TRUE(SaveReceivedMail(Received(c.name, "hi", "body"), &saved));
        const std::vector<std::string> files = FilesIn(Path("Mail/inbox"));
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0], std::string(c.fileStart) + "_260305_000.xml");
        EXPECT_TRUE(IsSafePathName(files[0], PathNameKind::SingleComponent));
        // A file written outside "Mail" into the working folder would show up in this list.
        EXPECT_EQ(FilesIn(Path("")), (std::vector<std::string>{"Mail", "fixture_strings_1.xml"}));
        ASSERT_EQ(XmlOpen(("Mail\\inbox\\" + files[0]).c_str()), 0);
        char sender[65] = {};
        XmlGetAttrString(XmlFindNode("mail"), "sender", 1, sender, sizeof sender);
        XmlClose();
        // Only the file's name is altered; the sender inside the file is still the original text,
        // markup characters and tab included.
        EXPECT_STREQ(sender, c.name);
    }
    // A receiver that climbs out of "Mail/send" writes inside it.
    fs::remove_all(Path("Mail"));
    SentMailFields fields;
    // Taken literally from "Mail/send", this would climb two levels and land in the working folder
    // itself, so the checks below list all three levels. Sent mails are numbered with two digits,
    // received ones with three.
    fields.receiver = "../../x";
    fields.subject = "s";
    fields.body = "b";
    ASSERT_TRUE(SaveSentMail(fields));
    EXPECT_EQ(FilesIn(Path("Mail/send")), (std::vector<std::string>{".._.._x_260305_00.xml"}));
    EXPECT_EQ(FilesIn(Path("Mail")), (std::vector<std::string>{"send"}));
    EXPECT_EQ(FilesIn(Path("")), (std::vector<std::string>{"Mail", "fixture_strings_1.xml"}));
}

TEST_F(MailArchive, AFullDayGoesOnAt1000AndChangesNoFile) {
    fs::create_directories(Path("Mail/inbox"));
    for (int i = 0; i < 1000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Mail/inbox/Brin_260305_%03d.xml", i);
        // Each file gets its own text, so the check after the save notices an overwritten file as
        // well as two that changed places.
        ts::WriteFile(Path(name), "old " + std::to_string(i));
    }
    MailArchiveSave saved;
    ASSERT_TRUE(SaveReceivedMail(Received("Brin", "new", "new body"), &saved));
    // Three digits are a minimum width, not a limit: after 999 the number simply grows to four
    // digits.
    EXPECT_EQ(saved.shownName, "Mail\\inbox\\Brin_260305_1000.xml");
    for (int i = 0; i < 1000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Mail/inbox/Brin_260305_%03d.xml", i);
        ASSERT_EQ(ts::ReadFile(Path(name)), "old " + std::to_string(i));
    }
    EXPECT_EQ(FilesIn(Path("Mail/inbox")).size(), 1001u);
}

TEST_F(MailArchive, TwoSaversRacingKeepBothFiles) {
    // Two processes (two clients in one game folder) save the same sent mail at once, many times
    // over: every save is a file of its own, whole.
    constexpr int kEach = 40;
    auto saveMany = [] {
        SentMailFields fields;
        fields.receiver = "Juna";
        fields.subject = "race";
        fields.body = "the same body";
        for (int i = 0; i < kEach; ++i)
            if (!SaveSentMail(fields)) _exit(1);
        // _exit ends the child without running destructors or the rest of the test, so the fixture
        // and its folder are left to the parent. A failed save ends it with status 1 instead,
        // which the parent checks.
        _exit(0);
    };
    std::vector<pid_t> savers;
    for (int i = 0; i < 2; ++i) {
        // Both children inherit the same folder and the same fixed clock, so all their saves
        // compete for one series of names, Juna_260305_NN.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // saveMany does not return, so a child never reaches the next fork or the waiting below.
        if (pid == 0) saveMany();
        savers.push_back(pid);
    }
    for (pid_t pid : savers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::string> files = FilesIn(Path("Mail/send"));
    ASSERT_EQ(files.size(), 2u * kEach);
    // 80 files whose highest number is 79 mean that 00 to 79 were used without a gap. Sorting by
    // name matches sorting by number here because all the numbers have two digits.
    EXPECT_EQ(files.back(), "Juna_260305_79.xml");
    const std::string first = ts::ReadFile(Path("Mail/send/" + files[0]));
    // Fields and clock are the same for every save, so a file that was cut short or mixed with
    // another's output would differ from the first.
    for (const std::string& file : files) EXPECT_EQ(ts::ReadFile(Path("Mail/send/" + file)), first) << file;
}

TEST_F(MailArchive, TheSentBoxSkipsWhatItCannotReadAndDeletesTheRightFiles) {
    // Files are read in the order of their names.
    auto save = [](const char* receiver, const char* subject) {
        SentMailFields fields;
        fields.receiver = receiver;
        fields.subject = subject;
        fields.body = "body";
        ASSERT_TRUE(SaveSentMail(fields));
    };
    save("Anna", "one");
    // The names starting with B and C sort between Anna's and Dora's files, so a mail's number and
    // its file's place in the folder differ: Dora's is the fourth file but mail 2.
    f_.WriteFile("Mail/send/B_not_xml.xml", "this is not <xml");
    // Well-formed XML, but its mail element has no content attribute, so it is skipped like the
    // unreadable file.
    f_.WriteFile("Mail/send/C_no_content.xml",
                 "<root><mail receiver=\"x\" subject=\"y\" time=\"26/03/05 12:30\"/></root>");
    save("Dora", "two");
    save("Emil", "three");
    CMailStore store;
    ASSERT_EQ(LoadSentMails(store.sentBox()), 3u);
    ASSERT_EQ(store.sentBox().size(), 3u);
    EXPECT_STREQ(store.sentBox()[0].Subject, "one");
    EXPECT_EQ(store.sentBox()[1].MailId, 2u);
    EXPECT_STREQ(store.sentBox()[1].Subject, "two");
    EXPECT_EQ(store.sentBox()[2].MailId, 3u);
    // Deleting mail 1 moves mail 3 into its place; deleting mail 3 then removes Emil's file.
    ASSERT_TRUE(DeleteArchivedMail(store, 1));
    EXPECT_EQ(FilesIn(Path("Mail/send")),
              (std::vector<std::string>{"B_not_xml.xml", "C_no_content.xml", "Dora_260305_00.xml", "Emil_260305_00.xml"}));
    // The box now holds mail 3 and then mail 2, so the id has to be looked up; taking it as a
    // position would miss Emil's mail.
    ASSERT_TRUE(DeleteArchivedMail(store, 3));
    EXPECT_EQ(FilesIn(Path("Mail/send")), (std::vector<std::string>{"B_not_xml.xml", "C_no_content.xml", "Dora_260305_00.xml"}));
    ASSERT_EQ(store.sentBox().size(), 1u);
    EXPECT_STREQ(store.sentBox()[0].Subject, "two");
    // The id left the box with the deletion above, so asking again reports failure.
    EXPECT_FALSE(DeleteArchivedMail(store, 3));
}

// The time texts under two zones, against Python's time.mktime with daylight saving off.
TEST(MailTime, TextsAsPythonsMktimeReadsThem) {
    if (!ts::HavePythonModule("time")) GTEST_SKIP() << "python3 missing";
    // Two-digit years count from 2000 and fields that are absent count as 0, which mktime carries
    // over: "2" becomes month 0, day 0 of 2002, that is 30 November 2001, and 32 March becomes 1
    // April. A field takes at most two digits, so the long run of sevens fills all six fields and
    // the rest is ignored. A line end stops the reading, leaving the day at 0.
    struct Case {
        std::string text;
        const char* fields;  // Python's (year, month, day, hour, minute, second)
    } cases[] = {
        {"26/03/05 12:30", "2026,3,5,12,30,0"},
        {"26/07/05 12:30", "2026,7,5,12,30,0"},
        {"26/07/05 12:30:45", "2026,7,5,12,30,45"},
        {"2", "2002,0,0,0,0,0"},
        {"26/0", "2026,0,0,0,0,0"},
        {"26/03/05 12:3", "2026,3,5,12,3,0"},
        {"26/1/5 9:5", "2026,1,5,9,5,0"},
        {"26/03/32 00:00", "2026,3,32,0,0,0"},
        {"26/03\n/05", "2026,3,0,0,0,0"},
        {std::string(10000, '7'), "2077,77,77,77,77,77"},
        {"", "2000,0,0,0,0,0"},
    };
    // Berlin shows what daylight saving off means: 12:30 on 5 July is read as standard time, one
    // hour ahead of UTC, giving 11:30 UTC and not 10:30. Under UTC alone the two readings would
    // agree.
    for (const char* zone : {"UTC", "Europe/Berlin"}) {
        // The zone has to last over both the Python run and ParseMailTime, since each works in
        // local time.
        ts::ScopedTimeZone tz(zone);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " " + c.text.substr(0, 20));
            std::string out;
            ASSERT_EQ(ts::RunTool({"python3", "-c",
                                   "import sys, time\n"
                                   "y, mo, d, h, mi, s = map(int, sys.argv[1].split(','))\n"
                                   "print(int(time.mktime((y, mo, d, h, mi, s, 0, 0, 0))))\n",
                                   c.fields},
                                  &out),
                      0);
            EXPECT_EQ(ParseMailTime(c.text.c_str()), std::stoll(out));
        }
    }
    // A null text is read like an empty one. The zones set above have ended here, which does not
    // matter as both sides use the same one.
    EXPECT_EQ(ParseMailTime(nullptr), ParseMailTime(""));
}

}  // namespace
