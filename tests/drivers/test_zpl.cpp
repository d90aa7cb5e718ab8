// The ZPL driver's commands: printer settings from both private DEVMODE
// layouts, the set-up format, quantities and cuts, graphic text, field data
// escapes, Code 128 invocation codes, and the text, barcode, line, box and
// graphic fields.
#include "drivers/zpl/zpl.h"

#include "model/fontcatalog.h"
#include "platform/numbers.h"
#include "print/settingblock.h"
#include "zpl_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

namespace S = ZplSetting;
namespace Sym = barcode::SymbologyId;
using namespace zpltest;

// Field data as the printer reads it under "^FH" (the ZPL II reference: the
// indicator '_' and two hexadecimal digits stand for one byte); the field's
// text between "^FD" and "^FS".
std::string DecodeFieldHex(const std::string& field)
{
    const size_t fd = field.find("^FD");
    const size_t fs = field.rfind("^FS");
    if (fd == std::string::npos || fs == std::string::npos || fs < fd)
        return "(no field)";
    const std::string data = field.substr(fd + 3, fs - fd - 3);
    if (field.compare(0, 3, "^FH") != 0)
        return data;
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '_') {
            out += data[i];
            continue;
        }
        if (i + 2 >= data.size() || !std::isxdigit(static_cast<unsigned char>(data[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(data[i + 2])))
            return "(bad escape)";
        out += char(std::stoi(data.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

class ZplDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLabelFormat& f = m_doc.GetLabelFormat();
        f.m_nPrinterLanguage = 1;
        f.m_nResolutionX = f.m_nResolutionY = 203;
        f.m_nLabelWidth = 5000;
        f.m_nLabelHeight = 3000;
        f.m_nVGap = 300;
        f.m_nColumns = 1;
        f.m_nCopies = 1;
        f.m_nQuantity = 1;
        f.m_nLeftMargin = 0;
        f.m_nOffsetX = f.m_nOffsetY = 0;
        m_doc.GetFontCatalog().AddDeviceFonts(1, 203, "");
        m_driver = std::make_unique<CPrnDriverZpl>(&m_doc);
        m_channel = CPrnChannel::MakeMemory();
        m_channel->Open();
    }
    std::string Take()
    {
        std::string bytes = m_channel->GetBytes();
        m_channel = CPrnChannel::MakeMemory();
        m_channel->Open();
        return bytes;
    }
    CPrnSettingBlock& Block() { return m_driver->GetPrinterSettings(); }
    std::string Header()
    {
        m_driver->WriteJobHeader(m_channel.get());
        return Take();
    }

    CMXDoc m_doc;
    std::unique_ptr<CPrnDriverZpl> m_driver;
    std::unique_ptr<CPrnChannel> m_channel;
};

// ---- Settings ----

TEST_F(ZplDriver, PrinterDefaultsSendOnlyTheFrame)
{
    // No DEVMODE, a queue's synthesised one without private bytes, an unknown
    // layout: the printer's own settings apply.
    const DevModeBlock queue = DevModeBlock::Create("labels");
    DevModeBlock unknown = MakeDevMode(Layout::A);
    unknown.SetSpecVersion(0x300);
    for (const DevModeBlock* dm : std::vector<const DevModeBlock*>{nullptr, &queue, &unknown}) {
        m_driver->m_pJobDevMode = dm;
        EXPECT_EQ(m_driver->LoadPrinterSettings(0), 1);
        EXPECT_EQ(Header(), "^XA^SZ2^MCY^PMN^PON^JMA^LH0,0^LRN^XZ\n");
    }
    m_driver->m_pJobDevMode = nullptr;
}

TEST_F(ZplDriver, SetupFormatFromTheBlock)
{
    CPrnSettingBlock& b = Block();
    b.Clear();
    b.Set(S::SpeedsDefault, 0);
    b.Set(S::PrintSpeed, 4);
    b.Set(S::SlewSpeed, 6);
    b.Set(S::BackfeedSpeed, 2);
    b.Set(S::DarknessDefault, 0);
    b.Set(S::DarknessRelative, 1);
    b.Set(S::RelativeDarkness, -3);
    b.Set(S::MethodDefault, 0);
    b.Set(S::Method, 1);
    b.Set(S::MediaDefault, 0);
    b.Set(S::Media, 0);
    b.Set(S::AfterPrint, 2);
    b.Set(S::LabelTopDefault, 0);
    b.Set(S::LabelTop, -12);
    b.Set(S::TearOffDefault, 0);
    b.Set(S::TearOff, 8);
    b.Set(S::BackfeedSequence, 4);
    b.Set(S::BackfeedPercent, 60);
    b.Set(S::FeedDefault, 0);
    b.Set(S::PowerUpFeed, 3);
    b.Set(S::HeadCloseFeed, 1);
    b.Set(S::ReprintAfterError, 1);
    // Label length: (3000 + 300) x 203 / 2540.2 = 263.7 dots.
    EXPECT_EQ(Header(), "^XA^SZ2^MCY^MTT~TA8~JS60^MD-3^LT-12^MMP^MFC,N^JZN^MNN^LL264^PR4,6,2"
                        "^PMN^PON^JMA^LH0,0^LRN^XZ\n");

    struct Case {
        int index, value;
        const char* fragment;
    };
    // Values the header writes one way or not at all.
    const Case cases[] = {
        {S::Media, 1, "^MNW"}, {S::Media, 2, "^MNM"}, {S::Method, 0, "^MTD"},
        {S::BackfeedSequence, 0, "~JSN"}, {S::BackfeedSequence, 1, "~JSB"}, {S::BackfeedSequence, 2, "~JSA"},
        {S::BackfeedSequence, 3, "~JSO"}, {S::AfterPrint, 1, "^MMT"}, {S::AfterPrint, 3, "^MMR"},
        {S::AfterPrint, 4, "^MMC"}, {S::ReprintAfterError, 0, "^JZY"}, {S::PowerUpFeed, 0, "^MFF,N"},
        {S::PowerUpFeed, 2, "^MFL,N"},
    };
    for (const Case& c : cases) {
        const int kept = b.Get(c.index);
        b.Set(c.index, c.value);
        EXPECT_NE(Header().find(c.fragment), std::string::npos) << c.fragment;
        b.Set(c.index, kept);
    }
    b.Set(S::DarknessRelative, 0);
    b.Set(S::AbsoluteDarkness, 22);
    EXPECT_NE(Header().find("~JS60^SD22^MD0^LT"), std::string::npos);
    // Out of range: nothing for the setting.
    b.Set(S::BackfeedSequence, 9);
    b.Set(S::PowerUpFeed, 7);
    b.Set(S::ReprintAfterError, 5);
    b.Set(S::Method, 3);
    b.Set(S::Media, 4);
    EXPECT_EQ(Header(), "^XA^SZ2^MCY~TA8^SD22^MD0^LT-12^MMP^PR4,6,2^PMN^PON^JMA^LH0,0^LRN^XZ\n");
}

TEST_F(ZplDriver, LayoutAFromTheSystemDriver)
{
    DevModeBlock dm = MakeDevMode(Layout::A);
    dm.SetShort(0x564, 1);            // thermal transfer
    dm.SetShort(0x566, 3);            // black mark
    dm.SetDword(0x568, 2);            // backfeed sequence
    dm.SetDword(0x570, 101600);       // 4 ips
    dm.SetDword(0x574, 152400);
    dm.SetDword(0x578, 50800);
    dm.SetDword(0x57C, 2540);         // 2.54 mm
    dm.SetDword(0x580, 1270);
    dm.SetDword(0x584, 5);
    dm.SetDword(0x588, 25);
    dm.SetShort(0x58C, 3);            // cutter
    dm.SetShort(0x590, 2);            // cut after a count
    dm.SetShort(0x592, 0);
    dm.SetShort(0x594, 5);
    dm.SetDword(0x598, 0x1F);         // counting, top, tear, speeds, darkness (relative)
    CPrnSettingBlock b;
    ReadZplDevMode(&dm, 203, b);
    EXPECT_EQ(b.Get(S::MethodDefault), 0);
    EXPECT_EQ(b.Get(S::Method), 1);
    EXPECT_EQ(b.Get(S::Media), 2);
    EXPECT_EQ(b.Get(S::BackfeedSequence), 2);
    EXPECT_EQ(b.Get(S::PrintSpeed), 4);
    EXPECT_EQ(b.Get(S::SlewSpeed), 6);
    EXPECT_EQ(b.Get(S::BackfeedSpeed), 2);
    EXPECT_EQ(b.Get(S::LabelTop), 20);  // 2540 um at 203 dpi
    EXPECT_EQ(b.Get(S::TearOff), 10);
    EXPECT_EQ(b.Get(S::RelativeDarkness), 5);
    EXPECT_EQ(b.Get(S::DarknessRelative), 1);
    EXPECT_EQ(b.Get(S::AfterPrint), 4);
    EXPECT_EQ(b.Get(S::CutMode), 3);
    EXPECT_EQ(b.Get(S::CutCount), 5);
    EXPECT_EQ(b.Get(S::CountingOn), 1);
    EXPECT_EQ(b.Get(S::CompressedGraphics), 1);

    m_driver->m_pJobDevMode = &dm;
    m_driver->LoadPrinterSettings(0);
    m_driver->m_pJobDevMode = nullptr;
    EXPECT_EQ(Header(), "^XA^SZ2^MCY^MTT~TA10~JSA^MD5^LT20^MMC^MNM^PR4,6,2^PMN^PON^JMA^LH0,0^LRN^XZ\n");

    // Absolute darkness; flags cleared: the printer's own top, tear-off, speeds and darkness.
    dm.SetDword(0x598, 0x30);
    ReadZplDevMode(&dm, 203, b);
    EXPECT_EQ(b.Get(S::DarknessRelative), 0);
    EXPECT_EQ(b.Get(S::AbsoluteDarkness), 25);
    dm.SetDword(0x598, 0);
    ReadZplDevMode(&dm, 203, b);
    EXPECT_EQ(b.Get(S::LabelTopDefault), 1);
    EXPECT_EQ(b.Get(S::TearOffDefault), 1);
    EXPECT_EQ(b.Get(S::SpeedsDefault), 1);
    EXPECT_EQ(b.Get(S::DarknessDefault), 1);
    EXPECT_EQ(b.Get(S::CountingOn), 0);

    // Cut and pause modes.
    struct Mode {
        int cut, pause;
        int cutMode, pauseMode, cutCount, pauseCount;
    };
    const Mode modes[] = {
        {1, 0, 0, 0, 0, 0}, {3, 1, 1, 1, 0, 0}, {4, 2, 2, 3, 0, 5}, {2, 3, 3, 4, 5, 0}, {1, 4, 0, 2, 0, 0},
    };
    for (const Mode& m : modes) {
        dm.SetShort(0x590, int16_t(m.cut));
        dm.SetShort(0x592, int16_t(m.pause));
        ReadZplDevMode(&dm, 203, b);
        EXPECT_EQ(b.Get(S::CutMode), m.cutMode) << m.cut;
        EXPECT_EQ(b.Get(S::PauseMode), m.pauseMode) << m.pause;
        EXPECT_EQ(b.Get(S::CutCount), m.cutCount) << m.cut;
        EXPECT_EQ(b.Get(S::PauseCount), m.pauseCount) << m.pause;
    }
    // After-print and method defaults.
    dm.SetShort(0x58C, -1);
    dm.SetShort(0x564, -1);
    dm.SetShort(0x566, 1);  // leaves the block
    ReadZplDevMode(&dm, 203, b);
    EXPECT_EQ(b.Get(S::AfterPrint), 0);
    EXPECT_EQ(b.Get(S::MethodDefault), 1);
    EXPECT_EQ(b.Get(S::MediaDefault), 1);
}

TEST_F(ZplDriver, LayoutBAtEitherStart)
{
    for (Layout layout : {Layout::B400, Layout::B401}) {
        DevModeBlock dm = MakeDevMode(layout);
        const size_t at = layout == Layout::B400 ? 0x4F8 : 0x564;
        dm.SetDword(at + 0x00, 0);        // direct thermal
        dm.SetDword(at + 0x04, 2);        // gap
        dm.SetDword(at + 0x08, 76200);    // 3 ips
        dm.SetDword(at + 0x0C, 127000);
        dm.SetDword(at + 0x10, 25400);
        dm.SetDword(at + 0x14, 12);       // tear-off dots
        dm.SetDword(at + 0x18, 4);
        dm.SetDword(at + 0x1C, 80);
        dm.SetDword(at + 0x20, 7);
        dm.SetDword(at + 0x24, -4);       // label top dots
        dm.SetDword(at + 0x28, 0);        // tear off
        dm.SetDword(at + 0x30, 2);
        dm.SetDword(at + 0x34, 3);
        dm.SetDword(at + 0x38, 6);
        dm.SetDword(at + 0x3C, 2);        // cut after a count
        dm.SetDword(at + 0x40, 3);        // pause after a count
        dm.SetDword(at + 0x44, 1);
        dm.SetByte(at + 0x48, 0x05);      // reprint after error, counting
        m_driver->m_pJobDevMode = &dm;
        m_driver->LoadPrinterSettings(0);
        m_driver->m_pJobDevMode = nullptr;
        const CPrnSettingBlock& b = Block();
        EXPECT_EQ(b.Get(S::CutMode), 3);
        EXPECT_EQ(b.Get(S::CutCount), 6);
        EXPECT_EQ(b.Get(S::PauseMode), 3);
        EXPECT_EQ(b.Get(S::PauseCount), 6);
        EXPECT_EQ(b.Get(S::CompressedGraphics), 1);
        EXPECT_EQ(b.Get(S::CountingOn), 1);
        EXPECT_EQ(Header(), "^XA^SZ2^MCY^MTD~TA12~JS80^MD7^LT-4^MMT^MFL,C^JZY^MNW^PR3,5,1^PMN^PON^JMA^LH0,0^LRN^XZ\n")
            << (at == 0x4F8 ? "0x400" : "0x401");

        // Default flags for top and tear-off; no reprint flag.
        dm.SetByte(at + 0x48, 0x18);
        ReadZplDevMode(&dm, 203, Block());
        EXPECT_EQ(Header(), "^XA^SZ2^MCY^MTD~JS80^MD7^MMT^MFL,C^JZN^MNW^PR3,5,1^PMN^PON^JMA^LH0,0^LRN^XZ\n");
    }
}

TEST_F(ZplDriver, ShortOrDamagedBlocksNeverReadPastTheirBytes)
{
    // A layout B block cut after its speeds: the rest is the printer's own.
    DevModeBlock dm = DevModeBlock::Create("ZDesigner", uint16_t(0x564 + 0x14 - DevModeBlock::kPublicSize));
    dm.SetDriverVersion(0x600);
    dm.SetDword(0x564, 1);
    dm.SetDword(0x568, 0);
    dm.SetDword(0x56C, 50800);
    dm.SetDword(0x570, 50800);
    dm.SetDword(0x574, 50800);
    CPrnSettingBlock b;
    ReadZplDevMode(&dm, 203, b);
    m_driver->GetPrinterSettings() = b;
    EXPECT_EQ(Header(), "^XA^SZ2^MCY^MTT^MNN^LL264^PR2,2,2^PMN^PON^JMA^LH0,0^LRN^XZ\n");

    // Header fields that claim what is not there.
    DevModeBlock damaged = MakeDevMode(Layout::A);
    damaged.SetWord(DevModeOffset::dmDriverExtra, 0xFFFF);
    damaged.SetWord(DevModeOffset::dmSize, 0xFFFF);
    ReadZplDevMode(&damaged, 203, b);
    CPrnSettingBlock defaults;
    SetZplPrinterDefaults(defaults);
    EXPECT_EQ(b, defaults);
}

// ---- Rows, quantities, cuts ----

TEST_F(ZplDriver, QuantityByCutAndPauseMode)
{
    CLabelFormat& f = m_doc.GetLabelFormat();
    f.m_nColumns = 2;
    f.m_nCopies = 6;
    CPrnSettingBlock& b = Block();
    struct Case {
        int afterPrint, cutMode, pauseMode, counting, cutCount, pauseCount;
        const char* expected;  // for 7 formats, counters stepping every 3
    };
    const Case cases[] = {
        {4, 0, 0, 0, 0, 0, "^PQ7,1,3,Y\n^XZ"},
        {4, 1, 0, 1, 0, 0, "^PQ7,3,3,N\n^XZ"},   // copies 6 over 2 columns
        {4, 2, 0, 0, 0, 0, "^PQ7,0,3,Y\n^XZ"},
        {4, 3, 0, 0, 5, 0, "^PQ7,2,3,Y\n^XZ"},   // a cut every 5 labels on 2 columns
        {4, 3, 0, 0, 1, 0, "^PQ7,1,3,Y\n^XZ"},
        {4, 9, 0, 1, 0, 0, "^PQ7,0,3,Y\n^XZ"},   // no such cut mode: still a closed format
        {1, 0, 0, 0, 0, 0, "^PQ7,0,3,Y\n^XZ"},
        {1, 0, 2, 0, 0, 0, "^PQ7,0,3,Y\n^XZ"},
        {2, 0, 1, 0, 0, 0, "^PQ7,1,3,N\n^XZ"},
        {0, 0, 3, 0, 0, 9, "^PQ7,4,3,N\n^XZ"},
        {0, 0, 3, 0, 0, 1, "^PQ7,1,3,N\n^XZ"},
        {0, 0, 4, 0, 0, 0, "^PQ7,3,3,N\n^XZ"},
        {0, 0, 7, 0, 0, 0, "^PQ7,0,3,Y\n^XZ"},   // no such pause mode
    };
    for (const Case& c : cases) {
        b.Clear();
        b.Set(S::AfterPrint, c.afterPrint);
        b.Set(S::CutMode, c.cutMode);
        b.Set(S::PauseMode, c.pauseMode);
        b.Set(S::CountingOn, c.counting);
        b.Set(S::CutCount, c.cutCount);
        b.Set(S::PauseCount, c.pauseCount);
        EXPECT_EQ(m_driver->FormatQuantity(7, 3), c.expected)
            << c.afterPrint << "/" << c.cutMode << "/" << c.pauseMode;
    }
    // Fewer copies than columns: a set of copies is one format.
    f.m_nCopies = 1;
    b.Clear();
    b.Set(S::AfterPrint, 4);
    b.Set(S::CutMode, 1);
    EXPECT_EQ(m_driver->FormatQuantity(2, 1), "^PQ2,1,1,Y\n^XZ");

    // The end of the job cuts the batch only for cut mode 2 of the cutter.
    b.Set(S::CutMode, 2);
    m_driver->EndJob(m_channel.get());
    EXPECT_EQ(Take(), "^XA^MMC^PH^XZ");
    for (auto [after, cut] : {std::pair{4, 0}, std::pair{1, 2}}) {
        b.Set(S::AfterPrint, after);
        b.Set(S::CutMode, cut);
        m_driver->EndJob(m_channel.get());
        EXPECT_EQ(Take(), "");
    }
}

// ---- Graphics ----

MonoBitmap Picture(int width, const std::vector<std::string>& rows)
{
    MonoBitmap b(width, int(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (int x = 0; x < width && x < int(rows[y].size()); ++x)
            b.setDark(x, int(y), rows[y][size_t(x)] == '#');
    return b;
}

TEST_F(ZplDriver, GraphicTextPlainAndCompressed)
{
    // 12 pixels wide: two bytes a row, the four bits beyond the width cleared.
    const MonoBitmap b = Picture(12, {"#.#.#.#.####", "#.#.#.#.####", "............", "########...."});
    EXPECT_EQ(EncodeZplGraphic(b, false), "8,2,AAF0AAF00000FF00");
    std::string text;
    EXPECT_EQ(m_driver->EncodeGraphicText(text, b, 0), "8,2,AAF0AAF00000FF00");
    // Rows: "AAF0" -> runs A2 F1 0-last; the repeat ":"; white ","; "FF00" -> F2 then ",".
    EXPECT_EQ(EncodeZplGraphic(b, true).substr(0, 4), "8,2,");
    EXPECT_EQ(EncodeZplGraphic(b, true), "8,2,HAGF,:,HF,");
    EXPECT_EQ(CompressZplHexRow("00FF"), "H0!");
    EXPECT_EQ(CompressZplHexRow("FFFF"), "!");
    EXPECT_EQ(CompressZplHexRow("0000"), ",");
    EXPECT_EQ(CompressZplHexRow("A"), "GA");
    EXPECT_EQ(CompressZplHexRow(std::string(45, '3') + "F0"), "hK3GF,");
    EXPECT_EQ(EncodeZplGraphic(MonoBitmap(), true), "");

    struct Count {
        int n;
        const char* letters;
    };
    const Count counts[] = {{1, "G"}, {19, "Y"}, {20, "g"}, {21, "gG"}, {39, "gY"}, {40, "h"},
                            {380, "y"}, {399, "yY"}, {400, "z"}, {401, "zG"}, {820, "zzg"}};
    for (const Count& c : counts)
        EXPECT_EQ(ZplRunCount(c.n), c.letters) << c.n;

    // Download and recall.
    m_driver->DownloadGraphic(m_channel.get(), "GRAPHIC1", b);
    EXPECT_EQ(Take(), "~DGGRAPHIC1,8,2,AAF0AAF00000FF00");
    Block().Set(S::CompressedGraphics, 1);
    m_driver->DownloadGraphic(m_channel.get(), "GRAPHIC1", b);
    EXPECT_EQ(Take(), "~DGGRAPHIC1,8,2,HAGF,:,HF,");
    m_driver->EmitGraphic(m_channel.get(), nullptr, 30, 40, "GRAPHIC1");
    EXPECT_EQ(Take(), "\x0F^FO30,40^XGGRAPHIC1");
    // No picture: no download at all.
    m_driver->DownloadGraphic(m_channel.get(), "GRAPHIC2", MonoBitmap());
    EXPECT_EQ(Take(), "");

    // 20 pixels: three bytes a row of a four-byte stride; the padding is not sent.
    const MonoBitmap wide = Picture(20, {"####################", "#..................#"});
    EXPECT_EQ(EncodeZplGraphic(wide, false), "6,3,FFFFF0800010");
    EXPECT_EQ(EncodeZplGraphic(wide, true), "6,3,KF,G8I0G1,");
}

// ---- Lines and boxes ----

TEST_F(ZplDriver, LinesAndBoxes)
{
    m_driver->EmitLine(m_channel.get(), 10, 20, 300, 4, 1);
    EXPECT_EQ(Take(), "\x0F^FO10,20^GB300,0,4");
    m_driver->EmitLine(m_channel.get(), 10, 20, 3, 200, 0);
    EXPECT_EQ(Take(), "\x0F^FO10,20^GB0,200,3");
    // Thickness 0.5 mm at 203 dpi is 4 dots.
    m_driver->EmitBox(m_channel.get(), 5, 6, 100, 50, 50);
    EXPECT_EQ(Take(), "\x0F^FO5,6^GB100,50,4");
}

// ---- Field data ----

TEST_F(ZplDriver, FieldDataEscapesPrinterPrefixes)
{
    struct Case {
        const char* data;
        const char* field;
        const char* serial;
    };
    const Case cases[] = {
        {"ABC 123", "^FDABC 123^FS", "^SNABC 123,1,Y^FS"},
        {"", "^FD^FS", "^SN,1,Y^FS"},
        {"A^XZ", "^FH^FDA_5EXZ^FS", "^FH^SNA_5EXZ,1,Y^FS"},
        {"~JR", "^FH^FD_7EJR^FS", "^FH^SN_7EJR,1,Y^FS"},
        {"a_b", "^FH^FDa_5Fb^FS", "^FH^SNa_5Fb,1,Y^FS"},
        {">0<", "^FD>0<^FS", "^SN>0<,1,Y^FS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZplFieldData(c.data), c.field) << c.data;
        EXPECT_EQ(ZplSerialData(c.data, 1), c.serial) << c.data;
    }

    // Bytes of any value, taken by length: NUL and the other control bytes
    // (the field separator 0x0F, the prefixes' stand-ins 0x10, 0x1E, 0x1F)
    // are data under "^FH", never syntax and never the end of the data.
    using namespace std::string_literals;
    const struct {
        std::string data, field;
    } bytes[] = {
        {"AB\0CD"s, "^FH^FDAB_00CD^FS"},
        {"\0"s, "^FH^FD_00^FS"},
        {"x\x0F^FO1,1"s, "^FH^FDx_0F_5EFO1,1^FS"},
        {"\x10\x1E\x1F\t\r\n"s, "^FH^FD_10_1E_1F_09_0D_0A^FS"},
        {"_00"s, "^FH^FD_5F00^FS"},
        {"\xC4\x7F"s, "^FD\xC4\x7F^FS"},
    };
    for (const auto& c : bytes) {
        EXPECT_EQ(EncodeCommandNotation(ZplFieldData(c.data)), EncodeCommandNotation(c.field));
        EXPECT_EQ(DecodeFieldHex(c.field), c.data) << EncodeCommandNotation(c.field);
    }
    EXPECT_EQ(EncodeCommandNotation(ZplSerialData("1\0"s, 2)), "^FH^SN1_00,2,Y^FS");
}

// Label data holding a NUL goes out whole: the text field under "^FH", the
// rest of the job after it. A Code 128 field cannot carry the byte through
// the printer's notation: the job is refused with that reason, never sent cut.
TEST_F(ZplDriver, DataWithANulByteIsSentWhole)
{
    using namespace std::string_literals;
    m_doc.GetLabelFormat().m_nQuantity = 1;
    AddTextObject(m_doc, "AB\0CD"s, CRect(100, 100, 3000, 600), "Zebra Font B", 1000);
    AddBarcodeObject(m_doc, Sym::Code39, "TAIL", CRect(100, 2000, 3000, 2900));
    const std::string job = RunJobToMemory(m_doc);
    const size_t field = job.find("^FH^FDAB_00CD^FS");
    ASSERT_NE(field, std::string::npos) << EncodeCommandNotation(job);
    EXPECT_EQ(job.find('\0'), std::string::npos);
    EXPECT_NE(job.find("^FDTAIL^FS^PQ1,0,1,Y\n^XZ", field), std::string::npos) << EncodeCommandNotation(job);
}

TEST_F(ZplDriver, Code128DataWithANulByteRefusesTheJob)
{
    using namespace std::string_literals;
    m_doc.GetLabelFormat().m_nQuantity = 1;
    AddBarcodeObject(m_doc, Sym::Code128, "12\0X"s, CRect(100, 1000, 3000, 2000));
    CPrnDriverZpl driver(&m_doc);
    ASSERT_TRUE(driver.BeginPrint(1));
    auto channel = CPrnChannel::MakeMemory();
    channel->Open();
    driver.LoadPrinterSettings(0);
    driver.WriteJobHeader(channel.get());
    driver.PrintByMode(channel.get());
    driver.EndJob(channel.get());
    channel->Close();
    driver.EndPrint(1);
    EXPECT_TRUE(channel->HasFailed());
    EXPECT_NE(channel->GetError().find("NUL"), std::string::npos) << channel->GetError();
    EXPECT_EQ(channel->GetBytes().find("^BC"), std::string::npos);
    EXPECT_EQ(channel->GetBytes().find("^FD12"), std::string::npos) << "nothing of the cut data is sent";
}

TEST_F(ZplDriver, Code128InvocationCodes)
{
    struct Case {
        const char* data;
        int charset;
        const char* expected;
    };
    const Case cases[] = {
        {"ABC", 102, ">:ABC"},
        {"A>B", 102, ">:A>0B"},         // a literal '>'
        {"a~b", 102, ">:a>=b"},         // '~' is value 94 of subset B
        {"a_b", 102, ">:a_b"},          // '_' is an ordinary subset B character
        {"a^^b", 102, ">:a><b"},        // the caret escape of the data
        {"123456", 103, ">;123456"},
        {"", 100, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(m_driver->TranslateCode128(out, c.data, c.charset), c.expected) << c.data;
    }
    std::string out;
    m_driver->TranslateCode128(out, nullptr, 100);
    EXPECT_EQ(out, "");
    // EAN-128 starts with FNC1.
    m_driver->TranslateCode128(out, "0101234567890128", 113);
    EXPECT_EQ(out.substr(0, 5), ">;>80");
}

// ---- Text and barcode fields ----

TEST_F(ZplDriver, TextFieldsInResidentFonts)
{
    CDrawText* text = AddTextObject(m_doc, "Hello", CRect(0, 0, 1000, 300), "Zebra Font B", 1000);
    const CSize cellB = m_doc.GetFontCatalog().FindFont("Zebra Font B")->GetDeviceCellSize(0, 1000, &m_doc);
    ASSERT_GT(cellB.cy, 0);
    EXPECT_EQ(m_driver->EmitText(m_channel.get(), 40, 50, text, "Hello", RowIdentical), 1);
    EXPECT_EQ(Take(), MxFormat("\x0F^FO40,50^ABN,%d,%d^FDHello^FS", int(cellB.cy), int(cellB.cx)));

    // The scalable font's origin moves by the rotation.
    text->m_strFace = "Zebra Scalable";
    text->m_nSize = 1200;
    const CSize cell0 = m_doc.GetFontCatalog().FindFont("Zebra Scalable")->GetDeviceCellSize(0, 1200, &m_doc);
    const int h = cell0.cy, w = cell0.cx;
    const struct {
        int rotation;
        int x, y;
        char letter;
    } turns[] = {{0, 100, 200 + h / 6, 'N'}, {1, 100 + h / 6, 200, 'B'}, {2, 100, 200 - h / 15, 'I'},
                 {3, 100 - h / 15, 200, 'R'}};
    for (const auto& t : turns) {
        text->m_nRotation = t.rotation;
        m_driver->EmitText(m_channel.get(), 100, 200, text, "A_1", RowIdentical);
        EXPECT_EQ(Take(), MxFormat("\x0F^FO%d,%d^A0%c,%d,%d^FH^FDA_5F1^FS", t.x, t.y, t.letter, h, w)) << t.rotation;
    }
    text->m_nRotation = 0;

    // The human-readable text of a barcode is written in the barcode's text font.
    CDrawBarcode* code = AddBarcodeObject(m_doc, Sym::Code128, "42", CRect(0, 0, 3000, 1000), PlacementBelow);
    code->m_strFace = "Zebra Font B";
    code->m_nSize = 1000;
    EXPECT_EQ(m_driver->EmitText(m_channel.get(), 40, 50, code, "42", RowIdentical), 1);
    EXPECT_EQ(Take(), MxFormat("\x0F^FO40,50^ABN,%d,%d^FD42^FS", int(cellB.cy), int(cellB.cx)));

    // Not a resident font, no font at all, an object with no text font: nothing written.
    text->m_strFace = "No Such Face";
    EXPECT_EQ(m_driver->EmitText(m_channel.get(), 0, 0, text, "x", 0), 0);
    text->m_strFace.clear();
    EXPECT_EQ(m_driver->EmitText(m_channel.get(), 0, 0, text, "x", 0), 0);
    CDrawObj shape(CRect(0, 0, 100, 100));
    EXPECT_EQ(m_driver->EmitText(m_channel.get(), 0, 0, &shape, "x", 0), 0);
    EXPECT_EQ(m_driver->EmitText(m_channel.get(), 0, 0, nullptr, "x", 0), 0);
    EXPECT_EQ(Take(), "");
}

TEST_F(ZplDriver, PrinterCountersTakeTheLastVariablesIncrement)
{
    CLabelFormat& f = m_doc.GetLabelFormat();
    f.m_nColumns = 2;
    f.m_nCopies = 1;
    f.m_nQuantity = 10;
    CDrawText* text = AddTextObject(m_doc, "LOT-", CRect(0, 0, 1000, 300), "Zebra Font A", 900);
    auto* serial = new CVariable(int(SourceSerial));
    serial->m_strValue = "0001";
    serial->m_nStep = 5;
    m_doc.AddVariable(serial);
    text->LinkVariable(serial);
    text->m_nDataVariation = DataPrinterSerial;
    m_driver->m_nCounterStep = 1;
    const int increment = serial->GetPrinterIncrement(1);
    EXPECT_EQ(increment, 10);  // two columns of step 5
    m_driver->EmitText(m_channel.get(), 1, 2, text, "LOT-0001", RowCounters);
    EXPECT_NE(Take().find("^SNLOT-0001,10,Y^FS"), std::string::npos);
    // Outside counter rows the text is plain data.
    m_driver->EmitText(m_channel.get(), 1, 2, text, "LOT-0001", RowComputed);
    EXPECT_NE(Take().find("^FDLOT-0001^FS"), std::string::npos);
}

TEST_F(ZplDriver, NativeBarcodeFields)
{
    // Module 10 mil at 203 dpi: 2 dots; bar height 10 mm: 80 dots.
    struct Case {
        int symbology;
        const char* data;
        int placement;
        int rotation;
        const char* expected;
    };
    const Case cases[] = {
        {Sym::Code39, "CODE39", 0, 0, "\x0F^FO10,20^BY2,3.0^B3N,N,80,Y,N^FDCODE39^FS"},
        {Sym::Code128, "Ab>1", 1, 1, "\x0F^FO10,20^BY2,3.0^BCB,80,N^FD>:Ab>01^FS"},
        {Sym::Interleaved2of5, "123456", 2, 2, "\x0F^FO10,20^BY2,3.0^B2I,80,N,N,N^FD123456^FS"},
        {Sym::Code93, "CODE93", 3, 3, "\x0F^FO10,20^BY2,3.0^BAR,80,N,N,N^FDCODE93^FS"},
        {Sym::Codabar, "A1234B", 0, 0, "\x0F^FO10,20^BY2,3.0^BKN,N,80,Y,N^FDA1234B^FS"},
        // EAN/UPC: digits below take 9 x 2 dots off the bars; the origin
        // moves 9 modules for the leading digit; the data loses its check digit.
        {Sym::Ean13, "4006381333931", 0, 0, "\x0F^FO28,20^BY2^BEN,62,Y^FD400638133393^FS"},
        {Sym::Ean13, "4006381333931", 1, 1, "\x0F^FO10,38^BY2^BEB,80,N^FD400638133393^FS"},
        {Sym::UpcA, "036000291452", 0, 2, "\x0F^FO28,38^BY2^BUI,62,Y^FD03600029145^FS"},
        {Sym::Ean8, "96385074", 0, 3, "\x0F^FO28,38^BY2^B8R,62,Y^FD9638507^FS"},
        // UPC-E: the manufacturer and product codes of its UPC-A number.
        {Sym::UpcE, "01234565", 1, 0, "\x0F^FO28,20^BY2^B9N,80,N^FD1234500006^FS"},
    };
    for (const Case& c : cases) {
        CDrawBarcode* bc = AddBarcodeObject(m_doc, c.symbology, c.data, CRect(0, 0, 3000, 1000), c.placement);
        bc->m_nCodeSet = 2;  // subset B for Code 128
        bc->m_nRotation = c.rotation;
        PrintPosition pos;
        EXPECT_EQ(m_driver->EmitBarcode(m_channel.get(), nullptr, 10, 20, bc, &pos, RowIdentical), 1) << c.data;
        EXPECT_EQ(Take(), c.expected) << c.symbology << " " << c.data;
    }

    // Digit heights by module; ratio tenths; kinds the printer does not draw.
    CDrawBarcode* bc = AddBarcodeObject(m_doc, Sym::Ean13, "590123412345", CRect(0, 0, 3000, 1000));
    const struct {
        int moduleWidth, module, height;
    } sizes[] = {{500, 1, 66}, {1500, 3, 53}, {2500, 5, 53}};
    for (const auto& z : sizes) {
        bc->m_nModuleWidth = z.moduleWidth;
        PrintPosition pos;
        m_driver->EmitBarcode(m_channel.get(), nullptr, 0, 0, bc, &pos, RowIdentical);
        EXPECT_EQ(Take(), MxFormat("\x0F^FO%d,0^BY%d^BEN,%d,Y^FD590123412345^FS", 9 * z.module, z.module, z.height))
            << z.moduleWidth;
    }
    bc->m_nSymbology = Sym::Code39;
    bc->m_nModuleWidth = 1000;
    bc->m_nRatio = 250;
    PrintPosition pos;
    m_driver->EmitBarcode(m_channel.get(), nullptr, 0, 0, bc, &pos, RowIdentical);
    EXPECT_NE(Take().find("^BY2,2.5^B3"), std::string::npos);
    for (int kind : {Sym::QrCode, Sym::Pdf417, Sym::DataMatrix, 0, 99}) {
        bc->m_nSymbology = kind;
        EXPECT_EQ(m_driver->EmitBarcode(m_channel.get(), nullptr, 0, 0, bc, &pos, RowIdentical), 0) << kind;
    }
    // An EAN-13 with an add-on is not the printer's kind either.
    bc->m_nSymbology = Sym::Ean13;
    bc->m_nAddOnKind = barcode::EanAddOnKind::FiveDigits;
    EXPECT_EQ(m_driver->EmitBarcode(m_channel.get(), bc, 0, 0, bc, &pos, RowIdentical), 0);
    // Neither a barcode given nor a barcode as the data object.
    CDrawObj shape(CRect(0, 0, 100, 100));
    EXPECT_EQ(m_driver->EmitBarcode(m_channel.get(), nullptr, 0, 0, &shape, &pos, RowIdentical), 0);
    EXPECT_EQ(m_driver->EmitBarcode(m_channel.get(), nullptr, 0, 0, nullptr, &pos, RowIdentical), 0);
    EXPECT_EQ(Take(), "");
    // The print engine hands the barcode itself as the first object.
    bc->m_nAddOnKind = 0;
    bc->m_nModuleWidth = 1000;
    EXPECT_EQ(m_driver->EmitBarcode(m_channel.get(), bc, 0, 0, bc, &pos, RowIdentical), 1);
    EXPECT_EQ(Take(), "\x0F^FO18,0^BY2^BEN,62,Y^FD590123412345^FS");
    // Data of another object that still holds the check digit loses it all the same.
    auto* raw = new CDrawObj(CRect(0, 0, 100, 100));
    m_doc.AddObject(raw);
    LinkFixedData(m_doc, raw, "4006381333931");
    EXPECT_EQ(m_driver->EmitBarcode(m_channel.get(), bc, 0, 0, raw, &pos, RowIdentical), 1);
    EXPECT_EQ(Take(), "\x0F^FO18,0^BY2^BEN,62,Y^FD400638133393^FS");
}

TEST_F(ZplDriver, CapabilitiesAndPlacement)
{
    EXPECT_EQ(m_driver->GetCapability(CapMaxNativeModule, Sym::Code128), 10);
    EXPECT_EQ(m_driver->GetCapability(CapMaxNativeModule, Sym::QrCode), 10);
    EXPECT_EQ(m_driver->GetCapability(CapNativeBarcode, Sym::QrCode), 0);
    EXPECT_EQ(m_driver->GetCapability(CapNativeBarcode, Sym::Ean13), 1);
    EXPECT_EQ(m_driver->GetCapability(CapNativeBarcode, kKindEanWithAddOn), 0);
    EXPECT_EQ(m_driver->GetCapability(CapKeepsGraphics, 0), 1);
    EXPECT_EQ(m_driver->GetCapability(CapGraphicNameLength, 0), 8);
    for (int none : {CapReverseText, CapColours, CapShapes, CapStoredForms, CapObliqueLines, CapPrinterClock})
        EXPECT_EQ(m_driver->GetCapability(none, 0), 0) << none;

    CLabelFormat& f = m_doc.GetLabelFormat();
    f.m_nLeftMargin = 2540;
    f.m_nOffsetX = 0;
    f.m_nOffsetY = 127;
    f.m_nHGap = 200;
    CPoint p(5, 5);
    m_driver->ToPrinterPoint(p, 1);
    EXPECT_EQ(p, CPoint(5 + LengthToDots(2540 + 5000 + 200, 203), 5 + 10));
    CPoint out;
    EXPECT_EQ(m_driver->GetAnchorPoint(out, 1, 2, 3, 4, 2), CPoint(1, 2));
    CPoint len(25402, 12701);
    m_driver->LengthToCommandUnits(len);
    EXPECT_EQ(len, CPoint(2030, 1015));
    EXPECT_EQ(CPrnDriverZpl::MapRotation(7), 'N');
}

}  // namespace
