#include "platform/settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = (dir.path() + "/mervantix.ini").toStdString();
        CSettingsStore::Instance().SetFileName(path);
    }
    void TearDown() override { CSettingsStore::Instance().ResetFileName(); }
    QTemporaryDir dir;
    std::string path;
};
}  // namespace

TEST_F(SettingsTest, DefaultsWhenAbsent)
{
    EXPECT_EQ(GetProfileInt("Settings", "Unit", 7), 7);
    EXPECT_EQ(GetProfileString("Settings", "LastLabel", "none"), "none");
}

TEST_F(SettingsTest, WriteAndReadBack)
{
    EXPECT_TRUE(WriteProfileInt("Settings", "Unit", 1));
    EXPECT_TRUE(WriteProfileString("Settings", "LastLabel", "A4=0,9,210,297"));
    EXPECT_EQ(GetProfileInt("Settings", "Unit", 0), 1);
    EXPECT_EQ(GetProfileString("Settings", "LastLabel"), "A4=0,9,210,297");
    // A second store object over the same file sees the values (they are on disk).
    CSettingsStore::Instance().SetFileName(path);
    EXPECT_EQ(GetProfileInt("Settings", "Unit", 0), 1);
}

TEST_F(SettingsTest, SectionNamesMatchWithoutCase)
{
    WriteProfileInt("Settings", "AutoSetPage", 0);
    EXPECT_EQ(GetProfileInt("settings", "AutoSetPage", 1), 0);
    WriteProfileInt("settings", "ExportDriverDpi", 300);
    EXPECT_EQ(GetProfileInt("SETTINGS", "exportdriverdpi", 600), 300);
    CSettingsStore::Instance().Flush();
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_EQ(text.count("[Settings]"), 1) << text.constData();
    EXPECT_EQ(text.count("[settings]"), 0) << text.constData();
}

TEST_F(SettingsTest, ReadsAHandWrittenFile)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[settings]\nUnit=1\nOutFileName=/tmp/out.prn\n[Printers]\nepl=11,Intermec,203\n");
    f.close();
    CSettingsStore::Instance().SetFileName(path);
    EXPECT_EQ(GetProfileInt("Settings", "Unit", 0), 1);
    EXPECT_EQ(GetProfileString("Settings", "OutFileName"), "/tmp/out.prn");
    EXPECT_EQ(GetProfileString("Printers", "epl"), "11,Intermec,203");  // commas and all
    EXPECT_TRUE(CSettingsStore::Instance().RemoveEntry("SETTINGS", "unit"));
    EXPECT_EQ(GetProfileInt("Settings", "Unit", 5), 5);
}

TEST_F(SettingsTest, StringsAreCodePageBytes)
{
    const std::string text = "caf\xE9";  // code page 1252
    WriteProfileString("Printers", "Queue 1", text);
    EXPECT_EQ(GetProfileString("Printers", "Queue 1"), text);
    auto entries = CSettingsStore::Instance().GetEntries("printers");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], "Queue 1");
}

namespace {
void WriteText(const std::string& path, const QByteArray& text)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

QByteArray ReadText(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// A [Printers] entry as a user types it: with or without quotes, with or
// without blanks after the commas, in a section of any case.
TEST_F(SettingsTest, HandTypedPrinterEntriesReadAsTheirText)
{
    struct Case {
        const char* line;
        const char* parts[3];
    } cases[] = {
        {"LabelZPL=1,Zebra,203", {"1", "Zebra", "203"}},
        {"LabelZPL = 1, Zebra, 203", {"1", "Zebra", "203"}},
        {"LabelZPL=\"1,Zebra,203\"", {"1", "Zebra", "203"}},
        {"LabelZPL=\"1, Zebra, 203\"", {"1", " Zebra", " 203"}},
        {"LabelZPL=7", {"7", nullptr, nullptr}},
        {"LabelZPL=3,TSC", {"3", "TSC", nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteText(path, QByteArray("[printers]\n") + c.line + "\n");
        CSettingsStore::Instance().SetFileName(path);
        std::string expected = c.parts[0];
        for (int i = 1; i < 3 && c.parts[i]; ++i)
            expected += std::string(",") + c.parts[i];
        EXPECT_EQ(GetProfileString("Printers", "LabelZPL"), expected);
    }
}

// Writing other settings leaves the hand-typed [Printers] section byte for
// byte as the user wrote it, wherever it stands in the file.
TEST_F(SettingsTest, WritesElsewhereKeepThePrintersSectionAsTyped)
{
    const QByteArray printers = "[Printers]\nLabelZPL=1,Zebra,203\nOther = 3, TSC\n";
    for (const QByteArray& text : {QByteArray("[Settings]\nUnit=1\n\n") + printers,
                                   printers + "\n[Settings]\nUnit=1\n"}) {
        SCOPED_TRACE(text.constData());
        WriteText(path, text);
        CSettingsStore::Instance().SetFileName(path);
        ASSERT_TRUE(WriteProfileString("Settings", "LastLabel", "A4=0,9,210,297"));
        ASSERT_TRUE(WriteProfileInt("Settings", "Unit", 2));
        ASSERT_TRUE(CSettingsStore::Instance().RemoveEntry("Settings", "Unit"));
        const QByteArray after = ReadText(path);
        EXPECT_TRUE(after.contains(printers)) << after.constData();
        EXPECT_EQ(GetProfileString("Printers", "LabelZPL"), "1,Zebra,203");
        EXPECT_EQ(GetProfileString("Settings", "LastLabel"), "A4=0,9,210,297");
    }
}
