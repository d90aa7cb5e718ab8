// Whole DPL jobs of small labels for each DPL driver, byte for byte against
// the files of tests/data/dpl; the PCX and BMP graphics they download read
// back by Pillow and ImageMagick; a 20-row job of the system-driver variant
// through a private cupsd raw queue (three spooler documents) and to a file
// (one file).
//
// MX_UPDATE_GOLDEN=1 rewrites the files from what the drivers write now.
#include "drivers/dpl/dpl.h"

#include "dpl_support.h"
#include "model/drawshapes.h"
#include "model/mxapp.h"
#include "support/cupsd_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace dpltest;

// The resident faces of a DPL language in the font catalogue.
struct Faces {
    const char* font;
    const char* scalable;
};
Faces FacesOf(int language)
{
    switch (language) {
    case LanguageDplFormat: return {"BY Font 2", "BY Scalable"};
    case LanguageDplArgox: return {"Argox Font 2", "Argox Scalable"};
    default: return {"Datamax Font 2", "Datamax Scalable"};
    }
}

CDrawText* Text(CMXDoc& doc, const CRect& r, const char* face, int size, const std::string& data, int rotation = 0)
{
    CDrawText* t = AddTextObject(doc, data, r, face, size);
    t->m_nRotation = rotation;
    t->Refresh();
    return t;
}

CDrawBarcode* Bars(CMXDoc& doc, const CPoint& at, int symbology, const std::string& data, int rotation = 0,
                   int placement = PlacementDefault)
{
    CDrawBarcode* b = AddBarcodeObject(doc, symbology, data, CRect(at.x, at.y, at.x + 1000, at.y + 1000), placement);
    b->m_nBarHeight = 800;
    b->m_nRotation = rotation;
    b->Refresh();
    return b;
}

// The settings each driver reads, with worked numbers of the language: a start
// offset of 2540 micrometres (O0120 on id 4, a row offset on id 2), a tear
// offset of -0.5 mm (-2), a top offset of 2 mm (O0118).
void Settings(CMXDoc& doc)
{
    CLabelFormat& f = doc.GetLabelFormat();
    switch (f.m_nPrinterLanguage) {
    case LanguageDplFormat:
        f.m_nAfterPrint = 2;
        f.m_nTearOffset = -50;
        f.m_nLabelSensor = 2;
        f.m_nSpeed = 40;
        f.m_nDarkness = 18;
        f.m_nTopOffset = 100;
        break;
    case LanguageDplArgox:
        f.m_nAfterPrint = 1;
        f.m_nTearOffset = 300;
        f.m_nLabelSensor = 1;
        f.m_nSpeed = 30;
        f.m_nDarkness = 10;
        f.m_nTopOffset = 200;
        f.m_nFormatFlags = 1 | (2 << 2);
        break;
    default: {
        DevModeBlock dm = DplDevMode(0x401);
        dm.SetByte(1380 + 0, 'E');
        dm.SetByte(1380 + 1, 'G');
        dm.SetByte(1380 + 2, 'C');
        dm.SetByte(1380 + 3, 'G');
        dm.SetDword(1380 + 12, 2540);
        dm.SetDword(1380 + 20, 5080);
        dm.SetDword(1380 + 24, 5);
        dm.SetDword(1380 + 28, 14);
        dm.SetDword(1380 + 32, (2 << 16) | (1 << 5) | 0x400 | 1);
        f.SetDevMode(dm);
        break;
    }
    }
}

struct LabelCase {
    const char* name;
    std::function<void(CMXDoc&, const Faces&)> build;
};

const LabelCase kLabels[] = {
    // Text in a resident and the scalable font, every native bar code, each rotation.
    {"fields",
     [](CMXDoc& doc, const Faces& faces) {
         doc.GetLabelFormat().m_nLabelWidth = 12000;
         doc.GetLabelFormat().m_nLabelHeight = 10000;
         Text(doc, CRect(300, 200, 3000, 600), faces.font, 1000, "Shelf 12");
         Text(doc, CRect(9500, 3000, 11500, 3600), faces.scalable, 2000, "Fresh", 1);
         Text(doc, CRect(3500, 200, 6000, 700), faces.scalable, 1200, "Side", 2);
         CDrawText* inverse = Text(doc, CRect(6500, 200, 9000, 700), faces.font, 1000, "NEW", 3);
         inverse->m_nStyle |= TextStyleWhiteOnBlack;
         Bars(doc, CPoint(300, 1600), Sym::Code39, "MX-39");
         Bars(doc, CPoint(3300, 1600), Sym::Code128, "R&D-12", 1);
         CDrawBarcode* below = Bars(doc, CPoint(6300, 1600), Sym::Code128, "A12", 0, PlacementBelow);
         below->m_strFace = faces.font;
         below->m_nSize = 1000;
         below->Refresh();
         Bars(doc, CPoint(300, 3000), Sym::Interleaved2of5, "12345670", 2);
         Bars(doc, CPoint(3300, 3000), Sym::Code93, "CODE93", 3);
         Bars(doc, CPoint(6300, 3000), Sym::Codabar, "A40156B");
         // 25.4 mm bars of 13 mil modules: the height field 092 (089 on id 4).
         CDrawBarcode* ean = Bars(doc, CPoint(300, 3800), Sym::Ean13, "4006381333931");
         ean->m_nModuleWidth = 1300;
         ean->m_nBarHeight = 2540;
         ean->m_bTransparent = 0;
         ean->Refresh();
         Bars(doc, CPoint(3300, 6900), Sym::UpcA, "036000291452", 0, PlacementNone);
         Bars(doc, CPoint(5300, 6900), Sym::Ean8, "96385074");
         Bars(doc, CPoint(7300, 6900), Sym::UpcE, "01234565");
     }},
    // Lines, a box and a slanted line the printer cannot draw (a downloaded
    // graphic), two columns, three labels.
    {"shapes",
     [](CMXDoc& doc, const Faces&) {
         CLabelFormat& f = doc.GetLabelFormat();
         f.m_nColumns = 2;
         f.m_nQuantity = 3;
         f.m_nOffsetX = 100;
         auto* box = new CDrawRect(CRect(300, 300, 4700, 2700));
         box->m_nThickness = 50;
         doc.AddObject(box);
         auto* line = new CDrawLine(CRect(500, 1500, 4500, 1530));
         line->m_nDirection = LineHorizontal;
         doc.AddObject(line);
         auto* slant = new CDrawLine(CRect(600, 600, 1800, 1200));
         slant->m_nDirection = LineFalling;
         slant->m_nThickness = 40;
         doc.AddObject(slant);
     }},
    // A serial the printer counts: text and Code 128 with counter records, five labels.
    {"counter",
     [](CMXDoc& doc, const Faces& faces) {
         doc.GetLabelFormat().m_nQuantity = 5;
         auto* serial = new CVariable(int(SourceSerial));
         serial->m_strValue = "1000";
         doc.AddVariable(serial);
         CDrawText* t = Text(doc, CRect(300, 200, 3000, 600), faces.font, 1000, "");
         t->LinkVariable(serial);
         t->Refresh();
         CDrawBarcode* code = Bars(doc, CPoint(300, 1000), Sym::Code128, "");
         code->LinkVariable(serial);
         code->Refresh();
     }},
};

const int kLanguages[] = {LanguageDplDevice4, LanguageDplDevice, LanguageDplFormat, LanguageDplArgox};

std::string LanguageName(int language)
{
    switch (language) {
    case LanguageDplDevice: return "dev2";
    case LanguageDplDevice4: return "dev4";
    case LanguageDplFormat: return "fmt";
    default: return "argox";
    }
}

void BuildLabel(CMXDoc& doc, int language, const LabelCase& c)
{
    DplLabel(doc, language);
    Settings(doc);
    c.build(doc, FacesOf(language));
}

std::string Job(int language, const LabelCase& c)
{
    CMXDoc doc;
    BuildLabel(doc, language, c);
    return RunDplJob(doc, &doc.GetLabelFormat().GetDevMode())->GetBytes();
}

// A label of the table in one of the languages, by the name of its golden file.
struct LanguageLabel {
    std::string name;
    int language;
    const LabelCase* label;
};

std::vector<LanguageLabel> LabelsOfEveryLanguage()
{
    std::vector<LanguageLabel> labels;
    for (int language : kLanguages)
        for (const LabelCase& c : kLabels)
            labels.push_back({LanguageName(language) + "_" + c.name, language, &c});
    return labels;
}

TEST(DplJobs, GoldenLabelsOfEveryDriver)
{
    ExpectGoldenJobs(LabelsOfEveryLanguage(), kGolden,
                     [](const LanguageLabel& l) { return Job(l.language, *l.label); });
    // Fragments the jobs stand on, worked out by hand.
    const std::string dev4 = Job(LanguageDplDevice4, kLabels[0]);
    EXPECT_EQ(dev4.rfind("\x02ySW1\x02n\x02O0120\x02V1\x02" "f130\x02" "c0000\x02" "e\x02SG\x02" "d\x01" "D\x02qA", 0), 0u);
    EXPECT_NE(dev4.find("\x02L\r\nD11\nPE\npC\nSG\nA2\r\nH14\n:0005\n"), std::string::npos);
    EXPECT_NE(dev4.find("A3\r\n1F93089"), std::string::npos);
    EXPECT_NE(dev4.find("R&&D"), std::string::npos);
    const std::string dev2 = Job(LanguageDplDevice, kLabels[0]);
    EXPECT_NE(dev2.find("\x02L\r\nR0100\nD11\n"), std::string::npos);
    EXPECT_EQ(dev2.substr(dev2.size() - 6), "\x02qC\x02zC");
    const std::string fmt = Job(LanguageDplFormat, kLabels[0]);
    EXPECT_EQ(fmt.rfind("\x02ySW1\x02n\x02M0500\x02J\x02Kf-2\x02" "c0000\x02" "e\x02SG\x01" "D\x02qA", 0), 0u);
    EXPECT_NE(fmt.find("\x02L\rD11\rC0000\rR0004\rPG\rpG\rSG\rA2\rH18\r"), std::string::npos);
    EXPECT_NE(fmt.find("1F93092"), std::string::npos);
    EXPECT_NE(fmt.find("4922P10"), std::string::npos);  // 20 pt: size 10 twice
    const std::string argox = Job(LanguageDplArgox, kLabels[0]);
    EXPECT_EQ(argox.rfind("\x02n\x02M0500\x02O0118\x02KI1\x02V0\x02" "f012\x02" "c0405\x02SG\x01" "D\x02qA", 0), 0u);
    EXPECT_NE(argox.find("4922003"), std::string::npos);  // 20 pt: size number 3 (10 pt) twice
    EXPECT_EQ(argox.substr(argox.size() - 8), "Q0001\nE\n");

    const std::string shapes = Job(LanguageDplFormat, kLabels[1]);
    EXPECT_LT(shapes.find("\x02IAB"), shapes.find("\x02L\r"));
    EXPECT_NE(shapes.find("Q0001\rE\r\x02L\r"), std::string::npos);  // a row of two, then one label
    const std::string counter = Job(LanguageDplDevice4, kLabels[2]);
    EXPECT_NE(counter.find("\r\n+01\r\n"), std::string::npos);
    EXPECT_NE(counter.find("Q0005\rE\r"), std::string::npos);
}

// ---- Graphics read back by independent decoders ----

std::string TempDir()
{
    char dir[] = "/tmp/mx_dpl_XXXXXX";
    return mkdtemp(dir) ? std::string(dir) : std::string();
}

std::string RunOutput(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// "W H" then one line of 0 (dark) and 1 (light) per row, as Pillow reads the file.
std::string PillowRows(const std::string& path)
{
    const std::string script =
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('L')\nw, h = im.size\n"
        "print(w, h)\nfor y in range(h):\n    print(''.join('1' if im.getpixel((x, y)) > 127 else '0' for x in "
        "range(w)))\n";
    return RunOutput("/usr/bin/python3 -c \"" + script + "\" '" + path + "' 2>&1");
}

// The same text from ImageMagick's plain PBM (1 is dark there).
std::string MagickRows(const std::string& path)
{
    std::istringstream in(RunOutput("/usr/bin/convert-im6.q16 '" + path + "' -compress none pbm:- 2>&1"));
    std::string magic;
    int w = 0, h = 0;
    in >> magic >> w >> h;
    if (magic != "P1")
        return "not a PBM: " + magic;
    std::string out = MxFormat("%d %d\n", w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int v = 0;
            in >> v;
            out += v ? '0' : '1';
        }
        out += '\n';
    }
    return out;
}

std::string BitmapRows(const MonoBitmap& b)
{
    std::string out = MxFormat("%d %d\n", b.width(), b.height());
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x)
            out += b.isDark(x, y) ? '0' : '1';
        out += '\n';
    }
    return out;
}

// A picture with runs, single pixels and a width that fills no byte.
MonoBitmap Pattern(int w, int h)
{
    MonoBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 7 + y * 3) % 11 < 4 || x == y || y == 0 || x == w - 1)
                b.setDark(x, y);
    return b;
}

// The payload of a download: the bytes after its store command, up to the
// end the driver gives them.
std::string Payload(const std::string& job, const std::string& store, size_t trailer)
{
    const size_t at = job.find(store);
    if (at == std::string::npos)
        return std::string();
    const size_t begin = job.find('\r', at) + 1;
    return job.substr(begin, job.size() - begin - trailer);
}

TEST(DplGraphics, PcxAndBmpPayloadsReadBackAsTheBitmaps)
{
    const bool pillow = std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    const bool magick = access("/usr/bin/convert-im6.q16", X_OK) == 0;
    if (!pillow || !magick)
        GTEST_SKIP() << "Pillow or ImageMagick is not installed";
    const std::string dir = TempDir();
    ASSERT_FALSE(dir.empty());
    for (const MonoBitmap& bitmap : {Pattern(37, 23), Pattern(16, 5), Pattern(1, 1), Pattern(200, 9)}) {
        SCOPED_TRACE(MxFormat("%dx%d", bitmap.width(), bitmap.height()));
        for (int language : {LanguageDplDevice4, LanguageDplDevice, LanguageDplFormat}) {
            CMXDoc doc;
            DplLabel(doc, language);
            auto d = MakeDplDriver(doc);
            auto ch = OpenMemory();
            d->DownloadGraphic(ch.get(), "LOGO", bitmap);
            const std::string job = ch->GetBytes();
            const bool bmp = language == LanguageDplFormat;
            const std::string payload = Payload(job, bmp ? "\x02IABLOGO\r" : "P" "LOGO\r", bmp ? 0 : 1);
            ASSERT_FALSE(payload.empty());
            const std::string path = dir + (bmp ? "/g.bmp" : "/g.pcx");
            WriteFile(path, payload);
            EXPECT_EQ(PillowRows(path), BitmapRows(bitmap)) << LanguageName(language);
            if (bmp)
                EXPECT_EQ(MagickRows(path), BitmapRows(bitmap));
        }
    }

    // The slanted line of a whole job: the graphic has the line's size in
    // dots and is dark along its diagonal.
    for (int language : {LanguageDplDevice4, LanguageDplFormat}) {
        const std::string job = Job(language, kLabels[1]);
        const bool bmp = language == LanguageDplFormat;
        const size_t at = job.find(bmp ? "\x02IAB" : "\x02IAP");
        ASSERT_NE(at, std::string::npos);
        const size_t begin = job.find('\r', at) + 1;
        const size_t end = job.find(bmp ? "\x02L\r" : "\r\x02L\r\n", begin);
        const std::string path = dir + (bmp ? "/j.bmp" : "/j.pcx");
        WriteFile(path, job.substr(begin, end - begin));
        std::istringstream rows(PillowRows(path));
        int w = 0, h = 0;
        rows >> w >> h;
        EXPECT_NEAR(w, LengthToDots(1200, 203), 2);
        EXPECT_NEAR(h, LengthToDots(600, 203), 2);
        std::vector<std::string> lines(size_t(std::max(h, 0)));
        for (std::string& l : lines)
            rows >> l;
        ASSERT_EQ(int(lines.size()), h);
        for (int y = 2; y < h - 2; y += 4) {
            const int x = y * w / h;
            bool dark = false;
            for (int dx = -4; dx <= 4; ++dx)
                if (x + dx >= 0 && x + dx < w && lines[size_t(y)][size_t(x + dx)] == '0')
                    dark = true;
            EXPECT_TRUE(dark) << "row " << y;
        }
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// ---- Twenty rows: three spooler documents, one file ----

// A label of id 2 whose text the host computes for each label (a serial of
// letters and digits): twenty label formats.
void TwentyRows(CMXDoc& doc)
{
    DplLabel(doc, LanguageDplDevice, 1, 20);
    Settings(doc);
    auto* serial = new CVariable(int(SourceSerial));
    serial->m_strValue = "A100";
    serial->m_nSerialCharset = SerialDigitsAndLetters;
    doc.AddVariable(serial);
    CDrawText* t = Text(doc, CRect(300, 200, 3000, 600), "Datamax Font 2", 1000, "");
    t->LinkVariable(serial);
    t->Refresh();
    auto* box = new CDrawRect(CRect(100, 100, 4900, 2900));
    doc.AddObject(box);
}

TEST(DplJobs, TwentyRowsMakeThreeDocuments)
{
    CMXDoc doc;
    TwentyRows(doc);
    auto ch = RunDplJob(doc, &doc.GetLabelFormat().GetDevMode());
    const std::vector<std::string>& parts = ch->GetDocuments();
    ASSERT_EQ(parts.size(), 3u);
    for (size_t i = 0; i < parts.size(); ++i)
        ExpectGolden(MxFormat("dev2_twenty_%zu", i + 1), parts[i]);
    auto count = [](const std::string& s) {
        int n = 0;
        for (size_t at = s.find("\x02L\r\n"); at != std::string::npos; at = s.find("\x02L\r\n", at + 1))
            ++n;
        return n;
    };
    // Formats 1-7, 8-15, 16-20; the header in the first, the job end in the last.
    EXPECT_EQ(count(parts[0]), 7);
    EXPECT_EQ(count(parts[1]), 8);
    EXPECT_EQ(count(parts[2]), 5);
    EXPECT_EQ(parts[0].rfind("\x02ySW1\x02n", 0), 0u);
    EXPECT_EQ(parts[2].substr(parts[2].size() - 6), "\x02qC\x02zC");
    EXPECT_EQ(parts[1].rfind("\x02L\r\n", 0), 0u);
}

// The twenty rows printed by the system-driver variant on the queue "dpl",
// or to a file.
void PrintTwentyRows(int toFile)
{
    CMXDoc doc;
    TwentyRows(doc);
    CPrnDriverDplDev d(&doc, LanguageDplDevice);
    ASSERT_EQ(d.BeginPrint(1), 1);
    EXPECT_EQ(d.RunJob("dpl", toFile), RunJobDone);
    d.EndPrint(1);
}

class DplSpooler : public CupsdTest {};

TEST_F(DplSpooler, TwentyRowsArriveAsThreeJobsAndAsOneFile)
{
    ASSERT_TRUE(Server()->DeleteAllQueues());
    const int oldTimeout = SetJobConfirmTimeout(20000);
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("dpl", sink.Uri()));
    std::string golden;
    ASSERT_NO_FATAL_FAILURE(PrintTwentyRows(0));
    ASSERT_TRUE(sink.WaitForDocuments(3));
    const std::vector<std::string> docs = sink.Documents();
    ASSERT_EQ(docs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string part = ReadFile(GoldenPath(MxFormat("dev2_twenty_%zu", i + 1)));
        EXPECT_EQ(EncodeCommandNotation(docs[i]), EncodeCommandNotation(part)) << i;
        golden += part;
    }

    // The documents are spooler jobs of their own, named after the title.
    {
        CMXDoc doc;
        TwentyRows(doc);
        CPrnDriverDplDev d(&doc, LanguageDplDevice);
        ASSERT_EQ(d.BeginPrint(1), 1);
        CPrnChannel channel("dpl", "Shelf");
        ASSERT_EQ(channel.Open(), PrnOpenOk);
        d.m_pJobDevMode = &doc.GetLabelFormat().GetDevMode();
        d.LoadPrinterSettings(0);
        d.WriteJobHeader(&channel);
        d.PrintByMode(&channel);
        d.EndJob(&channel);
        EXPECT_EQ(channel.GetJobIds().size(), 3u);
        EXPECT_EQ(channel.GetCurrentDocumentName(), "Shelf_3");
        EXPECT_EQ(channel.Close(), 1);
        d.m_pJobDevMode = nullptr;
        d.EndPrint(1);
        ASSERT_TRUE(sink.WaitForDocuments(6));
        const std::vector<std::string> again = sink.Documents();
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(EncodeCommandNotation(again[3 + i]), EncodeCommandNotation(docs[i])) << i;
    }

    // To a file the job continues in one file.
    const std::string dir = TempDir();
    const std::string path = dir + "/job.dpl";
    const int oldAsk = MxApp().m_bSetOutFileOnPrint;
    MxApp().m_bSetOutFileOnPrint = 1;
    OutputFileDialog old = SetOutputFileDialog([&](const OutputFileRequest&, std::string& chosen) {
        chosen = path;
        return true;
    });
    ASSERT_NO_FATAL_FAILURE(PrintTwentyRows(1));
    SetOutputFileDialog(old);
    MxApp().m_bSetOutFileOnPrint = oldAsk;
    EXPECT_EQ(EncodeCommandNotation(ReadFile(path)), EncodeCommandNotation(golden));
    std::system(("rm -rf '" + dir + "'").c_str());
    SetJobConfirmTimeout(oldTimeout);
}

}  // namespace
