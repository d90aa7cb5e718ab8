#include "platform/codepage.h"

#include "platform/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

TEST(CodePage, FromLocaleName)
{
    EXPECT_EQ(CodePageFromLocale("zh_CN.UTF-8"), 936);
    EXPECT_EQ(CodePageFromLocale("zh_TW.UTF-8"), 950);
    EXPECT_EQ(CodePageFromLocale("zh_HK"), 950);
    EXPECT_EQ(CodePageFromLocale("ja_JP.eucJP"), 932);
    EXPECT_EQ(CodePageFromLocale("ko_KR.UTF-8"), 949);
    EXPECT_EQ(CodePageFromLocale("ru_RU.UTF-8"), 1251);
    EXPECT_EQ(CodePageFromLocale("uk_UA"), 1251);
    EXPECT_EQ(CodePageFromLocale("bg_BG"), 1251);
    for (const char* l : {"cs_CZ", "hu_HU", "pl_PL.UTF-8", "sk_SK", "sl_SI", "hr_HR", "ro_RO"})
        EXPECT_EQ(CodePageFromLocale(l), 1250) << l;
    EXPECT_EQ(CodePageFromLocale("el_GR.UTF-8"), 1253);
    EXPECT_EQ(CodePageFromLocale("tr_TR.UTF-8"), 1254);
    EXPECT_EQ(CodePageFromLocale("de_DE.UTF-8"), 1252);
    EXPECT_EQ(CodePageFromLocale("C"), 1252);
    EXPECT_EQ(CodePageFromLocale(""), 1252);
}

TEST(CodePage, LeadBytes)
{
    EXPECT_TRUE(IsDBCSLeadByteEx(936, 0x81));
    EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xFE));
    EXPECT_FALSE(IsDBCSLeadByteEx(936, 0x80));
    EXPECT_FALSE(IsDBCSLeadByteEx(936, 0xFF));
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x9F));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));  // half-width katakana is one byte
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xFD));
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x81));
}

TEST(CodePage, MultiByteAwareSearch)
{
    // GBK "\x81\x5C" holds a backslash as its trail byte.
    const std::string s = "a\\b\x81\x5c";
    EXPECT_EQ(FindLastOfMb(s, "\\", 936), 1u);
    EXPECT_EQ(FindLastOfMb(s, "\\", 1252), 4u);
    EXPECT_EQ(FindFirstOfMb("\x81\x5c\\", "\\", 0, 936), 2u);
}

TEST(CodePage, ConversionsRoundTrip)
{
    const std::string gbk = "\xD6\xD0\xCE\xC4";  // 中文
    EXPECT_EQ(CodePageToUtf8(gbk, 936), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(Utf8ToCodePage("\xE4\xB8\xAD\xE6\x96\x87", 936), gbk);
    EXPECT_EQ(CodePageToUtf8("caf\xE9", 1252), "caf\xC3\xA9");
    EXPECT_EQ(Utf8ToCodePage("\xE4\xB8\xAD", 1252), "?");
    EXPECT_EQ(CodePageToQString("\x80", 1252), QString(QChar(0x20AC)));
    EXPECT_EQ(QStringToCodePage(QString(QChar(0x20AC)), 1252), "\x80");
    // A lead byte at the end and a bad UTF-8 byte do not stop the conversion.
    EXPECT_EQ(CodePageToUtf8("a\x81", 936), "a\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToCodePage("a\xFFz", 1252), "a?z");
}

TEST(CodePage, DefaultFromLocaleThenSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CSettingsStore::Instance().SetFileName((dir.path() + "/s.ini").toStdString());
    const char* old = std::getenv("LC_ALL");
    const std::string saved = old ? old : "";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(InitSystemCodePage(), 932);
    EXPECT_EQ(GetSystemCodePage(), 932);
    WriteProfileInt("settings", "CodePage", 1251);
    EXPECT_EQ(InitSystemCodePage(), 1251);
    WriteProfileInt("Settings", "CodePage", 12345);  // not a code page: the locale holds
    EXPECT_EQ(InitSystemCodePage(), 932);
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    SetSystemCodePage(1252);
    CSettingsStore::Instance().ResetFileName();
}

// Descriptors are kept per thread and direction: a conversion that ended on a
// broken sequence leaves nothing behind for the next one, and threads
// converting at the same time do not disturb each other.
TEST(CodePage, ReusedConvertersKeepNoState)
{
    EXPECT_EQ(CodePageToUtf8("\x82\xA0\x82", 932), "\xE3\x81\x82\xEF\xBF\xBD");
    EXPECT_EQ(CodePageToUtf8("\xB1", 932), "\xEF\xBD\xB1");  // a single-byte katakana, not a trail byte
    EXPECT_EQ(Utf8ToCodePage("x\xE4\xB8", 936), "x?");
    EXPECT_EQ(Utf8ToCodePage("\xAD", 936), "?");
    EXPECT_EQ(Utf8ToCodePage("\xE4\xB8\xAD", 936), "\xD6\xD0");

    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    const std::pair<int, std::string> cases[] = {
        {932, "\x93\xFA\x96\x7B"}, {936, "\xD6\xD0\xCE\xC4"}, {1251, "\xCF\xF0\xE8"}, {1252, "caf\xE9"}};
    for (const auto& [cp, text] : cases)
        threads.emplace_back([&bad, cp = cp, text = text] {
            const std::string utf8 = CodePageToUtf8(text, cp);
            for (int i = 0; i < 2000; ++i)
                if (CodePageToUtf8(text, cp) != utf8 || Utf8ToCodePage(utf8, cp) != text)
                    ++bad;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}
