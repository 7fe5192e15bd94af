// The translation cache: prefix keys, the file written byte for byte and read back by its own
// scanner and by Python's json module, damaged and hand-written files, eviction by last use,
// the file and language of each index, memory kept in proportion to the live entries, and a
// 1 MB key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "client/social/translate/translate_cache.h"
#include "engine/core/clock.h"
#include "tests/support/test_support.h"

namespace {

namespace ts = testing_support;

// A test in a folder of its own (the cache file lies under it) with a manual clock.
class TranslateCacheTest : public ::testing::Test {
protected:
    // The manual clock is in place before a test body constructs a cache, so last-use times move
    // only when a test calls Advance. TearDown takes the pointer out again before clock_ is
    // destroyed with the fixture.
    void SetUp() override { SetClockSource(&clock_); }
    void TearDown() override { SetClockSource(nullptr); }
    // The index is the number in the file name, which is not the constructor argument for
    // out-of-range values: a cache made with 0, 6 or -3 writes file 1. The default of 4 fits the
    // tests that construct their cache with 4.
    std::string FileBytes(int index = 4) const { return ts::ReadFile(dir_ / ("save/data/TranslateCache_" + std::to_string(index) + ".json")); }
    bool FileExists(int index = 4) const {
        return std::ifstream(dir_ / ("save/data/TranslateCache_" + std::to_string(index) + ".json")).good();
    }
    // A cache file written by hand.
    void WriteCacheFile(const std::string& bytes, int index = 4) {
        // Must run before the cache under test is constructed, because the constructor is what
        // loads the file; the tests check the count right after it.
        std::filesystem::create_directories(dir_ / "save/data");
        ts::WriteFile(dir_ / ("save/data/TranslateCache_" + std::to_string(index) + ".json"), bytes);
    }

    ManualClock clock_{1000};
    ts::TempDir dir_;
    // Cache paths are relative ("save/data/..."), so the working folder decides where they land.
    // Declared after dir_ because it needs its path, and is therefore destroyed before the folder
    // object.
    ts::ScopedChdir chdir_{dir_.path()};
};

// "\xB3\x5C" is a Big5 character whose second byte is the backslash.
const std::string kBig5Backslash = "\xB3\x5C";

TEST_F(TranslateCacheTest, PrefixKeysAreSeparateAndEmptyTextsStoreNothing) {
    TranslateCacheManager cache(4, 100);
    // An empty text on either side makes Put do nothing: no entry, and no file either.
    cache.Put("", "x");
    cache.Put("x", "");
    EXPECT_EQ(cache.count(), 0);
    EXPECT_FALSE(FileExists()) << "nothing stored, nothing written";
    // The order matters: "ab" arrives after the longer "abc" and so must become an entry in the
    // middle of an existing path, and "abd" then branches off behind it.
    cache.Put("abc", "ABC");
    cache.Put("ab", "AB");
    cache.Put("abd", "ABD");
    struct Case {
        const char* key;
        const char* expected;
    };
    // The misses cover a lookup that ends before any stored key ("a"), one that runs past a stored
    // key ("abcd"), one that starts with another byte ("b") and the empty key.
    for (const Case& c : {Case{"ab", "AB"}, Case{"abc", "ABC"}, Case{"abd", "ABD"}, Case{"a", ""}, Case{"abcd", ""},
                          Case{"b", ""}, Case{"", ""}}) {
        EXPECT_EQ(cache.Get(c.key), c.expected) << c.key;
    }
    EXPECT_EQ(cache.count(), 3);
    // Replacing a translation keeps the count and does not rewrite the file.
    const std::string before = FileBytes();
    cache.Put("ab", "AB2");
    EXPECT_EQ(cache.Get("ab"), "AB2");
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(TranslateCacheTest, FileLayoutByteForByte) {
    {
        TranslateCacheManager cache(4, 100);
        // Save is called by hand here because an empty cache has had no Put that would write the
        // file.
        EXPECT_TRUE(cache.Save());
        EXPECT_EQ(FileBytes(), "{\r\n  \"translations\": [\r\n\r\n  ]\r\n}") << "an empty cache";
        cache.Put("b\"q\"", "B\x01");
        cache.Put("a\\", "t\tn\nr\rf\fb\b");
    }
    // Siblings in the order of their bytes; every entry escaped byte by byte.
    EXPECT_EQ(FileBytes(),
              "{\r\n  \"translations\": [\r\n"
              "    {\r\n      \"original\": \"a\\\\\",\r\n      \"translated\": \"t\\tn\\nr\\rf\\fb\\b\"\r\n    },\r\n"
              "    {\r\n      \"original\": \"b\\\"q\\\"\",\r\n      \"translated\": \"B\\u0001\"\r\n    }"
              "\r\n  ]\r\n}");
}

TEST_F(TranslateCacheTest, EscapedBytesSurviveSaveAndLoad) {
    // The Big5 value is the hard one: bytes B3 5C 22 must be written as B3 5C 5C 5C 22. If the
    // trail byte 5C were left single, the scanner would pair it with the wrong neighbour and
    // misjudge where the string ends.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"ends in a backslash\\", "x\\"},
        {"big5 " + kBig5Backslash, kBig5Backslash + "\"" + kBig5Backslash},
        {std::string("control \x01\x1f\x7f"), std::string("\x02")},
        {"quote\" and \\\" both", "\\\\"},
        {"\xA4\xA4\xA4\xE5", "\xE9\x80\x9A"},
    };
    {
        TranslateCacheManager cache(4, 100);
        for (const auto& [source, translated] : entries) cache.Put(source, translated);
    }
    EXPECT_NE(FileBytes().find("\\u0001\\u001f\x7f"), std::string::npos) << "0x01 and 0x1f as \\u, 0x7f as is";
    // A second cache on the same index has nothing in memory but what it read from the file, so
    // each Get below checks the scanner and not the first cache.
    TranslateCacheManager again(4, 100);
    EXPECT_EQ(again.count(), static_cast<int>(entries.size()));
    for (const auto& [source, translated] : entries) EXPECT_EQ(again.Get(source), translated) << ts::Hex(source);
}

// Python's json module reads the file (as latin-1, one code point a byte) and gives back every
// stored byte, the backslash trail bytes of Big5 characters included.
TEST_F(TranslateCacheTest, PythonJsonReadsTheFileAndGivesBackTheBytes) {
    if (!ts::HaveTool("python3")) GTEST_SKIP() << "python3 missing";
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"hello", "hola"},
        {kBig5Backslash + "\xA4\x48", "T:" + kBig5Backslash},
        {"tab\there\x01", "line\r\nend\\"},
        {"q\"", "\xFF\x80"},
    };
    {
        TranslateCacheManager cache(4, 100);
        for (const auto& [source, translated] : entries) cache.Put(source, translated);
    }
    std::string out;
    // A failed assert in the script gives a non-zero exit code and so fails this check. json.loads
    // also rejects raw control characters inside strings, so the tab, the line break and 0x01 pass
    // only if they were written as escapes.
    ASSERT_EQ(ts::RunTool({"python3", "-c",
                           "import json, sys\n"
                           "raw = open(sys.argv[1], 'rb').read()\n"
                           "assert not raw.endswith(b'\\n')\n"
                           "doc = json.loads(raw.decode('latin-1'))\n"
                           "assert list(doc) == ['translations']\n"
                           "for e in doc['translations']:\n"
                           "    assert sorted(e) == ['original', 'translated']\n"
                           "    print(e['original'].encode('latin-1').hex(), e['translated'].encode('latin-1').hex())\n",
                           dir_ / "save/data/TranslateCache_4.json"},
                          &out),
              0)
        << out;
    std::vector<std::string> expected;
    for (const auto& [source, translated] : entries) expected.push_back(ts::Hex(source) + " " + ts::Hex(translated));
    // Both lists are sorted because the file follows key order, not the order of the Puts.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> got;
    // Python's print ends every line with a newline, so cutting at each newline loses nothing; a
    // rest without one would be dropped.
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) got.push_back(out.substr(at, end - at));
    std::sort(got.begin(), got.end());
    std::string lower;
    // Folding the case after the sort does not disturb the order, since hex digits 0 to 9 come
    // before the letters in either case.
    for (std::string& line : expected) std::transform(line.begin(), line.end(), line.begin(), ::tolower);
    for (std::string& line : got) std::transform(line.begin(), line.end(), line.begin(), ::tolower);
    EXPECT_EQ(got, expected);
}

TEST_F(TranslateCacheTest, HandWrittenFilesLoadTolerantly) {
    struct Case {
        const char* name;
        std::string file;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"u escapes: up to 0x7F a byte, above it six characters",
         "{\"translations\":[{\"original\":\"\\u0041\\u00e9\\u007F\",\"translated\":\"\\u0001x\"}]}",
         {{"A\\u00e9\x7f", "\x01x"}}},
        {"the third entry lacks its translation: two entries",
         "{\r\n \"translations\": [\r\n"
         "  {\"original\": \"one\", \"translated\": \"1\"},\r\n"
         "  {\"original\": \"two\", \"translated\": \"2\"},\r\n"
         "  {\"original\": \"three\"},\r\n"
         "  {\"original\": \"four\", \"translated\": \"4\"}\r\n ]\r\n}",
         {{"one", "1"}, {"two", "2"}}},
        {"an unknown escape keeps its backslash; a slash escape too",
         "{\"translations\": [{\"original\": \"a\\/b\\q\", \"translated\": \"\\u12\"}]}",
         {{"a\\/b\\q", "\\u12"}}},
        {"the first entry of a key stays; empty texts are skipped; other keys and blanks are passed over",
         "{\"version\": 2, \"translations\" :\t[ x {\"note\": \"}\", \"original\": \"k\", \"translated\": \"first\"},"
         "{\"original\": \"k\", \"translated\": \"second\"}, {\"original\": \"\", \"translated\": \"e\"},"
         "{\"original\": \"m\", \"translated\": \"M\"}]",
         {{"k", "first"}, {"m", "M"}}},
        {"no translations key", "{\"original\": \"k\", \"translated\": \"v\"}", {}},
        {"a value without its closing quote", "{\"translations\": [{\"original\": \"k\", \"translated\": \"v\\\"}]}", {}},
        {"an empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCacheFile(c.file);
        TranslateCacheManager cache(4, 100);
        // The count catches entries loaded beyond the expected ones, which the lookups below would
        // not notice.
        EXPECT_EQ(cache.count(), static_cast<int>(c.expected.size()));
        for (const auto& [key, value] : c.expected) EXPECT_EQ(cache.Get(key), value) << key;
        EXPECT_EQ(FileBytes(), c.file) << "loading writes nothing";
    }
}

TEST_F(TranslateCacheTest, LoadingPastTheMaximumKeepsAllAndTheNextPutEvicts) {
    std::string file = "{\"translations\": [";
    // Every entry, the last included, is followed by a comma. That is not strict JSON, but the
    // scanner accepts it.
    for (int i = 0; i < 20; ++i) file += "{\"original\": \"k" + std::to_string(i) + "\", \"translated\": \"v\"},";
    WriteCacheFile(file + "]}");
    TranslateCacheManager cache(4, 10);
    EXPECT_EQ(cache.count(), 20);
    cache.Put("new", "N");
    // The share is taken from the entries present, not from the maximum: 30 percent of 20 is 6,
    // where 30 percent of 10 would be 3. The 15 entries left are still above the maximum, so one
    // Put does not bring an overfull cache back under it.
    EXPECT_EQ(cache.count(), 20 - 6 + 1);
}

TEST_F(TranslateCacheTest, EvictionTakesThirtyPercentByLastUse) {
    TranslateCacheManager cache(4, 10);
    for (int i = 0; i < 10; ++i) {
        cache.Put("key" + std::to_string(i), "v" + std::to_string(i));
        // Each entry gets its own last-use time; with equal times the test could not say which
        // entries are evicted.
        clock_.Advance(1);
    }
    // key0 (the oldest) is read just before: it survives, and key1, key2 and key3 go.
    EXPECT_EQ(cache.Get("key0"), "v0");
    clock_.Advance(1);
    // The cache is full at 10, so 3 entries go before the new one is stored: 10 - 3 + 1 = 8.
    cache.Put("key10", "v10");
    EXPECT_EQ(cache.count(), 8);
    for (int i = 0; i <= 10; ++i) {
        const bool gone = i >= 1 && i <= 3;
        EXPECT_EQ(cache.Get("key" + std::to_string(i)), gone ? "" : "v" + std::to_string(i)) << i;
    }
    // The file holds the entries left (eviction itself writes nothing; the new entry did).
    TranslateCacheManager reread(4, 10);
    EXPECT_EQ(reread.count(), 8);
    EXPECT_EQ(reread.Get("key2"), "");
    // A cache of one entry evicts that one.
    TranslateCacheManager one(3, 1, false);
    one.Put("a", "A");
    // 30 percent of one entry rounds down to 0, so at least one must be evicted or the cache would
    // grow past its maximum.
    one.Put("b", "B");
    EXPECT_EQ(one.count(), 1);
    EXPECT_EQ(one.Get("a"), "");
    EXPECT_EQ(one.Get("b"), "B");
}

TEST_F(TranslateCacheTest, LanguageIndexNamesTheFileAndTheCode) {
    struct Case {
        int index;
        const char* file;
        const char* code;
    };
    for (const Case& c : {Case{0, "TranslateCache_1.json", "zh-TW"}, Case{6, "TranslateCache_1.json", "zh-TW"},
                          Case{-3, "TranslateCache_1.json", "zh-TW"}, Case{1, "TranslateCache_1.json", "zh-TW"},
                          Case{2, "TranslateCache_2.json", "zh-CN"}, Case{3, "TranslateCache_3.json", "ja"},
                          Case{4, "TranslateCache_4.json", "en"}, Case{5, "TranslateCache_5.json", "zh-TW"}}) {
        SCOPED_TRACE(c.index);
        TranslateCacheManager cache(c.index, 10);
        EXPECT_EQ(cache.GetFilePath(), std::string("save/data/") + c.file);
        EXPECT_STREQ(cache.languageCode(), c.code);
        // Several cases share TranslateCache_1.json, so the key carries the index: finding "k-3"
        // proves that this case wrote the file, not an earlier one.
        cache.Put("k" + std::to_string(c.index), "v");
        EXPECT_NE(ts::ReadFile(dir_ / ("save/data/" + std::string(c.file))).find("\"k" + std::to_string(c.index) + "\""),
                  std::string::npos);
    }
}

// A reference of the same rules without a trie: entries by key with their last use.
struct ReferenceCache {
    struct Entry {
        std::string translated;
        uint64_t lastUse;
    };
    std::map<std::string, Entry> entries;
    size_t maximum;
    // Ticks on every hit and every Put, so no two entries share a last use; a miss leaves it
    // alone.
    uint64_t now = 0;
    std::string Get(const std::string& key) {
        auto it = entries.find(key);
        if (it == entries.end()) return "";
        it->second.lastUse = ++now;
        return it->second.translated;
    }
    void Put(const std::string& key, const std::string& translated) {
        // The check comes before the key is looked up, so replacing an existing key in a full
        // cache evicts as well.
        if (entries.size() >= maximum) {
            std::vector<std::pair<uint64_t, std::string>> byUse;
            for (const auto& [k, e] : entries) byUse.emplace_back(e.lastUse, k);
            std::sort(byUse.begin(), byUse.end());
            // Rounded down, with a minimum of one: 10,000 entries give 3,000, a single entry gives
            // 1.
            const size_t k = std::max<size_t>(1, size_t(double(byUse.size()) * 0.3));
            for (size_t i = 0; i < k; ++i) entries.erase(byUse[i].second);
        }
        entries[key] = Entry{translated, ++now};
    }
};

// 200,000 keys (sharing prefixes in many ways) through a cache of 10,000: the nodes stay within
// twice the live entries, and every answer is the reference's.
TEST_F(TranslateCacheTest, NodesStayInProportionToTheLiveEntries) {
    // Without this, Puts of new keys would keep rewriting a file of up to 10,000 entries. It also
    // means the cache must go on working when it cannot save.
    ts::WriteFile(dir_ / "save", "a file where the folder would be: nothing is saved");
    constexpr int kMaximum = 10000, kKeys = 200000;
    TranslateCacheManager cache(4, kMaximum);
    ReferenceCache reference{{}, kMaximum};
    uint32_t seed = 12345;
    // Unsigned arithmetic wraps, and the seed is fixed, so every run uses the same keys in the
    // same order.
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    size_t mostNodes = 0;
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) {
        // Decimal numbers: keys that are prefixes of others, long shared prefixes, short ones.
        std::string key = std::to_string(next() % 1000003u);
        if (i % 3 == 0) key = "p" + key;
        keys.push_back(key);
        // The clock moves before every use, as the reference's counter does, so both caches rank
        // entries by last use in the same order.
        clock_.Advance(1);
        cache.Put(key, "t" + key);
        reference.Put(key, "t" + key);
        if (i % 7 == 0) {
            // The key may have been evicted already, so misses are compared too; a hit renews its
            // last use in both caches and changes what goes next.
            const std::string& earlier = keys[next() % keys.size()];
            clock_.Advance(1);
            ASSERT_EQ(cache.Get(earlier), reference.Get(earlier)) << earlier;
        }
        // Sampled after each Put, because the peak can lie in the middle of the run and be gone by
        // the end.
        mostNodes = std::max(mostNodes, cache.nodeCount());
        ASSERT_EQ(cache.count(), static_cast<int>(reference.entries.size()));
    }
    // In a trie where every node below the root either ends a key or branches, n keys need at most
    // n ending nodes and n - 1 branching ones, plus the root. For 10,000 entries the limit checked
    // is 20,001.
    EXPECT_LE(cache.nodeCount(), 2u * size_t(cache.count()) + 1);
    EXPECT_LE(mostNodes, 2u * size_t(kMaximum) + 1);
    int live = 0;
    for (int i = 0; i < kKeys; i += 13) {
        clock_.Advance(1);
        const std::string answer = cache.Get(keys[size_t(i)]);
        EXPECT_EQ(answer, reference.Get(keys[size_t(i)])) << keys[size_t(i)];
        // Counts real answers: if both caches returned "" for everything, the comparisons above
        // would still pass.
        live += !answer.empty();
    }
    EXPECT_GT(live, 0);
}

// A key of 1 MB loads, saves and goes with the cache (an explicit work list, no recursion).
TEST_F(TranslateCacheTest, OneMegabyteKey) {
    std::string key(1 << 20, 'k');
    // Only lower-case letters are used, so the key stands in the hand-written file exactly as it
    // is in memory, with no escapes.
    for (size_t i = 0; i < key.size(); i += 97) key[i] = char('a' + i % 26);
    const std::string file = "{\r\n  \"translations\": [\r\n    {\r\n      \"original\": \"" + key +
                             "\",\r\n      \"translated\": \"long\"\r\n    }\r\n  ]\r\n}";
    WriteCacheFile(file);
    {
        TranslateCacheManager cache(4, 10);
        EXPECT_EQ(cache.Get(key), "long");
        EXPECT_EQ(cache.Get(key.substr(0, key.size() - 1)), "");
        ASSERT_TRUE(cache.Save());
        // One new key extends the stored one by a byte and the next is a prefix of it, so the long
        // path is both lengthened and divided before it is saved and read again.
        cache.Put(key + "x", "longer");
        cache.Put(key.substr(0, 5000), "shorter");
        EXPECT_EQ(cache.Get(key + "x"), "longer");
    }
    TranslateCacheManager again(4, 10);
    EXPECT_EQ(again.count(), 3);
    EXPECT_EQ(again.Get(key), "long");
    EXPECT_EQ(again.Get(key.substr(0, 5000)), "shorter");
}

TEST(JsonUnescapeText, Cases) {
    struct Case {
        const char* in;
        std::string out;
    };
    for (const Case& c : {Case{"\\\"\\\\\\b\\f\\n\\r\\t", "\"\\\b\f\n\r\t"}, Case{"\\u0041\\u007f", "A\x7f"},
                          Case{"\\u0080", "\\u0080"}, Case{"\\u00G1", "\\u00G1"}, Case{"\\u004", "\\u004"},
                          Case{"end\\", "end\\"}, Case{"\\/", "\\/"}, Case{"\\\\u0041", "\\u0041"},
                          Case{"\\u0000x", std::string("\0x", 2)}}) {
        EXPECT_EQ(JsonUnescapeText(c.in), c.out) << c.in;
    }
}

}  // namespace
