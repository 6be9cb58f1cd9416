// The cookie store file in the object archive layout.
#include "store_fixture.h"

#include "store/cookie_archive.h"
#include "store/store_file.h"

#include <string>
#include <vector>

namespace {

// The class header of the first object: new-class tag, schema 1, name length 7, "CCookie".
const std::string kClassHeader = "ffff 0100 0700 43436f6f6b6965";
// \store\c1.coo, /, a.b, A, persistent.
const std::string kFirstFields = "fffeff0d 5c00 7300 7400 6f00 7200 6500 5c00 6300 3100 2e00 "
                                 "6300 6f00 6f00"
                                 "fffeff01 2f00"
                                 "fffeff03 6100 2e00 6200"
                                 "fffeff01 4100"
                                 "01000000";
// \store\c2.coo, empty path, .b, Name, persistent.
const std::string kSecondFields = "fffeff0d 5c00 7300 7400 6f00 7200 6500 5c00 6300 3200 2e00 "
                                  "6300 6f00 6f00"
                                  "fffeff00"
                                  "fffeff02 2e00 6200"
                                  "fffeff04 4e00 6100 6d00 6500"
                                  "01000000";
// Two cookies; the second names the class by its map index 1.
const std::string kTwoCookies = "0200" + kClassHeader + kFirstFields + "0180" + kSecondFields;

using CookieArray = std::vector<std::unique_ptr<CCookie>>;

// Feeds hex through the parser with the usual count cap. Nothing of the parser's own outcome is
// looked at, so tests judge a load by which cookies reached the array.
CookieArray Parse(const std::string& hex) {
    CookieArray cookies;
    ParseCookieArchive(Hex(hex), cookies, kMaxCookieCount);
    return cookies;
}

// Captures what WriteArchiveString emits in an in-memory writer, so the prefix tests need no store
// file.
std::string StringBytes(std::u16string_view text) {
    CStoreWriter writer;
    WriteArchiveString(writer, text);
    return writer.Bytes();
}

class CookieArchiveTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        CreateCookieStore();
    }
};

TEST_F(CookieArchiveTest, AHandMadeStoreFileLoadsAndSavesByteForByte) {
    // The store file carries the records alone; the text to send lies in each cookie's own file,
    // so c1.coo and c2.coo must exist before a header is built.
    WriteStore("vorna.coo", Hex(kTwoCookies));
    WriteStore("c1.coo", "A=1");
    WriteStore("c2.coo", "x");
    LoadCookies();
    ASSERT_EQ(GetCookieCount(), 2);
    const CCookie& a = *GetCookies()[0];
    EXPECT_EQ(a.m_strFile, u"\\store\\c1.coo");
    EXPECT_EQ(a.m_strPath, u"/");
    EXPECT_EQ(a.m_strDomain, u"a.b");
    EXPECT_EQ(a.m_strName, u"A");
    EXPECT_EQ(a.m_bPersistent, 1u);
    const CCookie& b = *GetCookies()[1];
    EXPECT_EQ(b.m_strFile, u"\\store\\c2.coo");
    EXPECT_EQ(b.m_strPath, u"");
    EXPECT_EQ(b.m_strDomain, u".b");
    EXPECT_EQ(b.m_strName, u"Name");

    std::string header;
    // Host a.b equals the first domain and ends with the second, .b. Path / covers /x, and an
    // empty path covers any. The second cookie is sent as its file's text, "x", although its
    // record is called Name.
    EXPECT_TRUE(BuildCookieHeader(u"http://a.b/x", header));
    EXPECT_EQ(header, "A=1; x");

    // With the hand-made file gone, the bytes compared next can come from nowhere but SaveCookies.
    std::filesystem::remove(HostFile("vorna.coo"));
    SaveCookies();
    EXPECT_EQ(ReadStore("vorna.coo"), Hex(kTwoCookies));
}

TEST_F(CookieArchiveTest, SavingDropsSessionCookiesAndLaterObjectsReferToTheClass) {
    g_settings.AcceptAlways = 1;
    const std::u16string url = u"http://h.example/p";
    // No expires attribute, so this is a session cookie: four are stored, and the save brings the
    // count down to three.
    StoreCookie(url, "s=1; path=/");
    StoreCookie(url, "p1=1; expires=x; path=/");
    StoreCookie(url, "p2=2; expires=x; path=/");
    StoreCookie(url, "p3=3; expires=x; path=/");
    SaveCookies();
    ASSERT_EQ(GetCookieCount(), 3);
    std::string bytes = ReadStore("vorna.coo");
    // count 3, the class header once, then two class-index tags.
    EXPECT_EQ(bytes.substr(0, 2), Hex("0300"));
    // The header is 13 bytes: tag 2, schema 2, name length 2 and the 7 letters of the name. It
    // starts at offset 2, behind the 16-bit count.
    EXPECT_EQ(bytes.substr(2, 13), Hex(kClassHeader));
    std::size_t tags = 0;
    // Records vary in length, so the scan moves on a byte at a time. Three objects need two index
    // tags, as the first one carries the full class header.
    for (std::size_t at = bytes.find(Hex("0180")); at != std::string::npos;
         at = bytes.find(Hex("0180"), at + 1))
        ++tags;
    EXPECT_EQ(tags, 2u);

    CookieArray loaded;
    ParseCookieArchive(bytes, loaded, kMaxCookieCount);
    ASSERT_EQ(loaded.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The save leaves the lasting cookies in memory in file order, so index i names the same
        // cookie on both sides.
        const CCookie& want = *GetCookies()[i];
        EXPECT_EQ(loaded[i]->m_strFile, want.m_strFile);
        EXPECT_EQ(loaded[i]->m_strPath, u"/");
        EXPECT_EQ(loaded[i]->m_strDomain, u"h.example");
        EXPECT_EQ(loaded[i]->m_strName, std::u16string(u"p") + char16_t(u'1' + i));
        EXPECT_EQ(loaded[i]->m_bPersistent, 1u);
    }
}

TEST_F(CookieArchiveTest, StringLengthPrefixes) {
    struct Case {
        std::size_t length;
        const char* prefix;
    };
    // The mark fffeff is the escape byte ff followed by 0xFFFE, low byte first. The length then
    // takes one byte up to 254, ff and 16 bits up to 0xFFFD, and a further ffff and 32 bits from
    // there. 0xFFFE has to take the long form because in the 16-bit place it would read as the
    // mark.
    const Case cases[] = {
        {0, "fffeff00"},
        {1, "fffeff01"},
        {254, "fffefffe"},
        {255, "fffeffff ff00"},
        {0xFFFD, "fffeffff fdff"},
        {0xFFFE, "fffeffff ffff feff0000"},
        {0x12345, "fffeffff ffff 45230100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::u16string text(c.length, u'\u00e9');
        std::string bytes = StringBytes(text);
        std::string prefix = Hex(c.prefix);
        // Lengths count UTF-16 units, two bytes each: 255 of them give a 6-byte prefix and 510
        // bytes of text, 516 in all.
        ASSERT_EQ(bytes.size(), prefix.size() + 2 * c.length);
        EXPECT_EQ(bytes.substr(0, prefix.size()), prefix);
        if (c.length > 0) {
            EXPECT_EQ(bytes.substr(prefix.size(), 2), Hex("e900"));
        }
        CStoreReader reader(bytes);
        std::u16string back;
        ASSERT_TRUE(ReadArchiveString(reader, back));
        EXPECT_EQ(back, text);
        // The reader must stop exactly at the string's end, since in a record the next field
        // starts there.
        EXPECT_EQ(reader.Remaining(), 0u);
    }
}

TEST_F(CookieArchiveTest, EightBitStringsAreReadToo) {
    struct Case {
        const char* hex;
        std::u16string text;
    };
    // Without the fffeff mark the length counts bytes, not characters: in the fourth row two
    // bytes, c3 a9, are read as UTF-8 and give the single character U+00E9.
    const Case cases[] = {
        {"03 414243", u"ABC"},
        {"00", u""},
        {"ff 0300 78797a", u"xyz"},
        {"ff ffff 02000000 c3a9", u"\u00e9"},
        {"fffeff ff 0200 4100 4200", u"AB"}, // a UTF-16 length in the 16-bit form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        std::string bytes = Hex(c.hex);
        CStoreReader reader(bytes);
        std::u16string text;
        ASSERT_TRUE(ReadArchiveString(reader, text));
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(CookieArchiveTest, CountsEscapeTo32BitsAtFFFF) {
    struct Case {
        uint32_t count;
        const char* hex;
    };
    // Counts have no string mark to be confused with, so 0xFFFE still fits the 16-bit form, and
    // the escape starts at 0xFFFF, the escape value itself.
    const Case cases[] = {
        {0, "0000"}, {0xFFFE, "feff"}, {0xFFFF, "ffff ffff0000"}, {0x10000, "ffff 00000100"}};
    for (const Case& c : cases) {
        CStoreWriter writer;
        WriteArchiveCount(writer, c.count);
        EXPECT_EQ(writer.Bytes(), Hex(c.hex));
        CStoreReader reader(writer.Bytes());
        uint32_t back = 0;
        ASSERT_TRUE(ReadArchiveCount(reader, back));
        EXPECT_EQ(back, c.count);
    }
}

TEST_F(CookieArchiveTest, BadRecordsEndTheLoadAndKeepWhatCameBefore) {
    const std::string first = kClassHeader + kFirstFields;
    struct Case {
        const char* name;
        std::string hex;
        std::size_t kept;
    };
    // Classes and objects share one map: the class takes index 1 and the first cookie 2. A tag
    // with its top bit set names a class, so 0180 is class 1, while 0280 points at a cookie and
    // 0200 refers back to an object; both end the load. The big form is ff7f and 32 bits, again
    // with the top bit for a class. Cutting 8 hex digits drops the 4-byte persistent flag, and a
    // cookie lacking it is not kept.
    const Case cases[] = {
        {"empty file", "", 0},
        {"no cookies", "0000", 0},
        {"count larger than the content", "0500" + first + "0180" + kSecondFields, 2},
        {"32-bit count", "ffff 02000000" + first + "0180" + kSecondFields, 2},
        {"unknown class", "0100 ffff 0100 0700 43436f6f6b6958" + kFirstFields, 0},
        {"another schema", "0100 ffff 0200 0700 43436f6f6b6965" + kFirstFields, 0},
        {"class name cut short", "0100 ffff 0100 0700 4343", 0},
        {"a second class that is unknown",
         "0200" + first + "ffff 0100 0400 434f626a" + kSecondFields, 1},
        {"the class described again", "0200" + first + kClassHeader + kSecondFields, 2},
        {"null object", "0200" + first + "0000" + kSecondFields, 1},
        {"reference to an object", "0200" + first + "0200" + kSecondFields, 1},
        {"class index naming an object", "0200" + first + "0280" + kSecondFields, 1},
        {"class index past the map", "0200" + first + "0980" + kSecondFields, 1},
        {"big class tag", "0200" + first + "ff7f 01000080" + kSecondFields, 2},
        {"big tag naming an object", "0200" + first + "ff7f 02000000" + kSecondFields, 1},
        {"object cut in a string", "0200" + first + "0180 fffeff0d 5c00", 1},
        {"object without its flag",
         "0200" + first + "0180" + kSecondFields.substr(0, kSecondFields.size() - 8), 1},
        {"string length beyond the file", "0200" + first + "0180 fffeffff ffff ffffff7f", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CookieArray cookies = Parse(c.hex);
        ASSERT_EQ(cookies.size(), c.kept);
        if (c.kept > 0) {
            EXPECT_EQ(cookies[0]->m_strName, u"A");
        }
    }
}

TEST_F(CookieArchiveTest, LoadingTakesAtMostTheCountersRange) {
    CookieArray cookies;
    // The file holds two good records, so the cap of 1 is what ends this load.
    ParseCookieArchive(Hex(kTwoCookies), cookies, 1);
    EXPECT_EQ(cookies.size(), 1u);
}

TEST_F(CookieArchiveTest, AMissingOrDamagedStoreFileStartsEmptyOrKeepsTheGoodPart) {
    LoadCookies();
    EXPECT_EQ(GetCookieCount(), 0);
    // The count promises three cookies, but after the first there is just half of a 16-bit tag.
    WriteStore("vorna.coo", Hex("0300" + kClassHeader + kFirstFields + "01"));
    LoadCookies();
    EXPECT_EQ(GetCookieCount(), 1);
}

} // namespace
