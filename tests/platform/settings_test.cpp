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
