// Whole ZPL jobs of small labels, byte for byte against the files of
// tests/data/zpl; each job rendered by an independent ZPL renderer with its
// barcodes read back by zxing-cpp and its text found where the label puts
// it; and the same jobs through a private cupsd raw queue.
//
// MX_UPDATE_GOLDEN=1 rewrites the files from what the driver writes now.
#include "drivers/zpl/zpl.h"

#include "model/drawshapes.h"
#include "model/fontcatalog.h"
#include "platform/numbers.h"
#include "print/settingblock.h"
#include "support/cupsd_fixture.h"
#include "support/zxing_decode.h"
#include "zpl_support.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace zpltest;

// One small label: its document and, when it has one, its stored DEVMODE.
struct LabelCase {
    const char* name;
    std::function<void(CMXDoc&)> build;
};

// A 50 x 30 mm label of the ZPL printer at 203 dpi, a 3 mm gap below and
// 2 mm beside.
void BaseLabel(CMXDoc& doc, int columns, int copies, int quantity)
{
    drivertest::SetLabelFormat(doc.GetLabelFormat(), "zpl", LanguageZpl, 203, 5000, 3000, 300, 200, columns, copies,
                               quantity);
    doc.SetTitle("Shelf");
}

CDrawRect* AddBox(CMXDoc& doc, const CRect& r, int thickness)
{
    return drivertest::LabelBuilder(doc).Box(r, thickness);
}

CDrawLine* AddLine(CMXDoc& doc, const CRect& r, int direction, int thickness)
{
    return drivertest::LabelBuilder(doc).Line(r, direction, thickness);
}

const LabelCase kLabels[] = {
    {"lines_boxes",
     [](CMXDoc& doc) {
         BaseLabel(doc, 1, 1, 3);
         AddBox(doc, CRect(300, 300, 4700, 2700), 50);
         AddLine(doc, CRect(500, 1500, 4500, 1530), LineHorizontal, 30);  // as high as it is thick
         AddLine(doc, CRect(2500, 400, 2540, 1400), LineVertical, 40);
     }},
    {"graphic",
     [](CMXDoc& doc) {
         BaseLabel(doc, 1, 1, 2);
         AddLine(doc, CRect(500, 500, 1500, 1500), LineFalling, 40);  // a bitmap: the printer draws no slants
         AddBox(doc, CRect(2000, 500, 4000, 2500), 30);
     }},
    {"rows_columns",
     [](CMXDoc& doc) {
         BaseLabel(doc, 2, 1, 5);  // two full rows of two, then one label
         AddBox(doc, CRect(200, 200, 4800, 2800), 40);
     }},
    {"cutter_count",
     [](CMXDoc& doc) {
         BaseLabel(doc, 2, 1, 8);
         AddBox(doc, CRect(200, 200, 4800, 2800), 40);
         AddLine(doc, CRect(1000, 1000, 2000, 2000), LineRising, 30);
         doc.GetLabelFormat().SetDevMode(CutterEveryFiveLabels());
     }},
    {"cut_end",
     [](CMXDoc& doc) {
         BaseLabel(doc, 1, 2, 2);
         AddLine(doc, CRect(500, 1500, 4500, 1560), LineHorizontal, 60);
         // Layout B read from 0x564: cutter, one cut at the end of the job.
         DevModeBlock dm = MakeDevMode(Layout::B401);
         const size_t at = 0x564;
         dm.SetDword(at + 0x00, 1);
         dm.SetDword(at + 0x04, 0);
         dm.SetDword(at + 0x08, 101600);
         dm.SetDword(at + 0x0C, 101600);
         dm.SetDword(at + 0x10, 50800);
         dm.SetDword(at + 0x18, 5);        // no backfeed command
         dm.SetDword(at + 0x20, 10);
         dm.SetDword(at + 0x28, 3);        // cutter
         dm.SetDword(at + 0x30, 0);
         dm.SetDword(at + 0x34, 1);
         dm.SetDword(at + 0x3C, 1);        // cut at the end
         dm.SetByte(at + 0x48, 0x18);      // top and tear-off are the printer's
         doc.GetLabelFormat().SetDevMode(dm);
     }},
};

class ZplJobs : public ::testing::Test {
protected:
    static std::string Job(const LabelCase& c)
    {
        CMXDoc doc;
        c.build(doc);
        return RunJobToMemory(doc, &doc.GetLabelFormat().GetDevMode());
    }
};

TEST_F(ZplJobs, GoldenLabels)
{
    ExpectGoldenJobs(kLabels, kGolden, Job, [](const LabelCase&, const std::string& job) { ExpectFramedFields(job); });
    // Fragments the jobs stand on.
    const std::string graphic = Job(kLabels[1]);
    EXPECT_LT(graphic.find("~DGGRAPHIC1,"), graphic.find("^XA\x0F"));
    EXPECT_NE(graphic.find("^XGGRAPHIC1"), std::string::npos);
    const std::string rows = Job(kLabels[2]);
    EXPECT_NE(rows.find("^PQ2,0,1,Y\n^XZ^XA"), std::string::npos);
    EXPECT_EQ(rows.substr(rows.size() - 14), "^PQ1,0,1,Y\n^XZ");
    const std::string cutter = Job(kLabels[3]);
    EXPECT_NE(cutter.find("^PQ4,2,1,Y\n^XZ"), std::string::npos);  // a cut count of 5 on 2 columns
    EXPECT_NE(cutter.find("^MMC^MNW^PMN"), std::string::npos);
    const std::string end = Job(kLabels[4]);
    EXPECT_EQ(end.substr(end.size() - 13), "^XA^MMC^PH^XZ");
    EXPECT_NE(end.find("^PQ4,0,1,Y\n^XZ"), std::string::npos);
}

// Text and barcode fields, written through the field operations themselves.
struct FieldJob {
    std::string bytes;
    struct Symbol {
        std::string format;  // zxing-cpp's name
        std::string text;    // what a reader returns
    };
    std::vector<Symbol> symbols;  // one per format, in order
    std::vector<std::function<void(CPrnDriverZpl&, CPrnChannel*)>> fields;
};

// A label of text and barcode objects, and formats written with
// the driver's field operations into memory or into a channel.
struct FieldLabels {
    FieldLabels()
    {
        BaseLabel(m_doc, 1, 1, 1);
        m_doc.GetLabelFormat().m_nLabelWidth = 6000;
        m_doc.GetFontCatalog().AddDeviceFonts(1, 203, "");
    }
    // The set-up format, then one format per object.
    using Field = std::function<void(CPrnDriverZpl&, CPrnChannel*)>;
    std::string Formats(const std::vector<Field>& fields, int quantity = 1)
    {
        auto ch = CPrnChannel::MakeMemory();
        ch->Open();
        WriteFormats(ch.get(), fields, quantity);
        ch->Close();
        return ch->GetBytes();
    }
    void WriteFormats(CPrnChannel* ch, const std::vector<Field>& fields, int quantity = 1)
    {
        CPrnDriverZpl d(&m_doc);
        d.m_nCounterStep = 1;
        d.LoadPrinterSettings(0);
        d.WriteJobHeader(ch);
        for (const auto& field : fields) {
            ch->WriteString("^XA");
            field(d, ch);
            ch->WriteText(d.FormatQuantity(quantity, 1));
        }
        d.EndJob(ch);
    }
    CDrawBarcode* Barcode(int symbology, const std::string& data, int placement = PlacementDefault)
    {
        return AddBarcodeObject(m_doc, symbology, data, CRect(0, 0, 4000, 1500), placement);
    }
    FieldJob BarcodeJob()
    {
        struct Kind {
            int symbology;
            const char* data;
            const char* format;
            const char* read;  // null: the renderer draws only the text line of this kind
        };
        const Kind kinds[] = {
            {Sym::Code39, "MX-39", "Code39", "MX-39"},
            {Sym::Code128, "Ab>~_12", "Code128", "Ab>~_12"},
            {Sym::Interleaved2of5, "12345670", "ITF", "12345670"},
            {Sym::Code93, "CODE-93", "Code93", nullptr},
            {Sym::Codabar, "40156", "Codabar", nullptr},
            {Sym::Ean13, "4006381333931", "EAN-13", "4006381333931"},
            {Sym::UpcA, "036000291452", "UPC-A", nullptr},
            {Sym::Ean8, "96385074", "EAN-8", nullptr},
            {Sym::UpcE, "01234565", "UPC-E", nullptr},
        };
        FieldJob job;
        std::vector<std::function<void(CPrnDriverZpl&, CPrnChannel*)>> fields;
        for (const Kind& k : kinds) {
            CDrawObj* obj = Barcode(k.symbology, k.data);
            fields.push_back([obj](CPrnDriverZpl& d, CPrnChannel* ch) {
                PrintPosition pos;
                d.EmitBarcode(ch, nullptr, 40, 30, obj, &pos, RowIdentical);
            });
            job.symbols.push_back({k.format, k.read ? k.read : ""});
        }
        job.fields = fields;
        job.bytes = Formats(fields);
        return job;
    }

    CMXDoc m_doc;
};

class ZplFields : public ::testing::Test, protected FieldLabels {};

TEST_F(ZplFields, GoldenBarcodesTextAndCounters)
{
    ExpectGolden("barcodes", BarcodeJob().bytes);

    CDrawText* text = AddTextObject(m_doc, "Batch 42", CRect(0, 0, 3000, 500), "Zebra Scalable", 1400);
    CDrawText* fixed = AddTextObject(m_doc, "Net ^ 5 ~ kg", CRect(0, 0, 3000, 500), "Zebra Font F", 1000);
    ExpectGolden("text", Formats({[&](CPrnDriverZpl& d, CPrnChannel* ch) {
        d.EmitText(ch, 40, 40, text, "Batch 42", RowIdentical);
        d.EmitText(ch, 40, 140, fixed, "Net ^ 5 ~ kg", RowIdentical);
    }}));

    // A serial the printer counts: text and Code 128 with ^SN, five formats.
    m_doc.GetLabelFormat().m_nQuantity = 5;
    auto* serial = new CVariable(int(SourceSerial));
    serial->m_strValue = "1000";
    m_doc.AddVariable(serial);
    CDrawText* counted = AddTextObject(m_doc, "", CRect(0, 0, 3000, 500), "Zebra Font F", 1000);
    counted->LinkVariable(serial);
    counted->m_nDataVariation = DataPrinterSerial;
    CDrawBarcode* code = Barcode(Sym::Code128, "");
    code->LinkVariable(serial);
    code->m_nDataVariation = DataPrinterSerial;
    const std::string counters = Formats({[&](CPrnDriverZpl& d, CPrnChannel* ch) {
                                             d.EmitText(ch, 40, 20, counted, "SN1000", RowCounters);
                                             PrintPosition pos;
                                             d.EmitBarcode(ch, nullptr, 40, 80, code, &pos, RowCounters);
                                         }},
                                         5);
    ExpectGolden("serial", counters);
    EXPECT_NE(counters.find("^SNSN1000,1,Y^FS"), std::string::npos);
    EXPECT_NE(counters.find("^SN>;1000,1,Y^FS"), std::string::npos);
    EXPECT_NE(counters.find("^PQ5,0,1,Y\n^XZ"), std::string::npos);
}

// ---- The independent renderer ----

TEST_F(ZplFields, RenderedBarcodesReadBackAndTextStandsInPlace)
{
    if (!HaveNode())
        GTEST_SKIP() << "node is not installed";
    // 203 dpi is 8 dots a millimetre.
    const FieldJob job = BarcodeJob();
    const std::vector<QImage> pictures = Render(job.bytes, 60, 30, 8);
    ASSERT_EQ(pictures.size(), job.symbols.size());
    int read = 0;
    for (size_t i = 0; i < job.symbols.size(); ++i) {
        // The symbol starts at its field origin (the EAN/UPC guard bars 9 modules on).
        const QRect ink = DarkBounds(pictures[i], QRect(0, 0, 480, 240));
        EXPECT_GE(ink.left(), 38) << job.symbols[i].format;
        EXPECT_GE(ink.top(), 30) << job.symbols[i].format;
        if (job.symbols[i].text.empty())
            continue;
        ++read;
        mxtest::DecodeOptions o;
        o.format = job.symbols[i].format;
        o.codabarStartStop = true;
        const mxtest::DecodeResult r = mxtest::DecodeImage(pictures[i], o);
        EXPECT_TRUE(r.ok) << job.symbols[i].format << ": " << r.error;
        EXPECT_EQ(r.text, job.symbols[i].text) << job.symbols[i].format;
    }
    EXPECT_EQ(read, 4);

    // Text: dark pixels only in the field's cell rows, from its origin on.
    CDrawText* text = AddTextObject(m_doc, "HELLO", CRect(0, 0, 3000, 500), "Zebra Font F", 1000);
    const CSize cell = m_doc.GetFontCatalog().FindFont("Zebra Font F")->GetDeviceCellSize(0, 1000, &m_doc);
    const std::string bytes = Formats({[&](CPrnDriverZpl& d, CPrnChannel* ch) {
        d.EmitText(ch, 100, 60, text, "HELLO", RowIdentical);
    }});
    const std::vector<QImage> textPictures = Render(bytes, 60, 30, 8);
    ASSERT_EQ(textPictures.size(), 1u);
    const QRect ink = DarkBounds(textPictures[0], textPictures[0].rect());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 100);
    EXPECT_GE(ink.top(), 60);
    EXPECT_LE(ink.bottom(), 60 + int(cell.cy));
    EXPECT_LE(ink.right(), 100 + 5 * int(cell.cx) + 5 * 3);
    EXPECT_GT(ink.width(), 4 * int(cell.cx) / 2);
}

TEST_F(ZplJobs, RenderedShapesAndGraphicStandWhereTheLabelPutsThem)
{
    if (!HaveNode())
        GTEST_SKIP() << "node is not installed";
    const std::vector<QImage> boxes = Render(Job(kLabels[0]), 50, 30, 8);
    ASSERT_EQ(boxes.size(), 1u);
    // The frame: 3 mm to 47 mm across, 3 mm to 27 mm down.
    const QRect frame = DarkBounds(boxes[0], boxes[0].rect());
    EXPECT_NEAR(frame.left(), LengthToDots(300, 203), 1);
    EXPECT_NEAR(frame.top(), LengthToDots(300, 203), 1);
    EXPECT_NEAR(frame.right() + 1, LengthToDots(4700, 203), 2);
    EXPECT_NEAR(frame.bottom() + 1, LengthToDots(2700, 203), 2);

    // The slanted line arrives as a downloaded graphic and is recalled in its place.
    const std::vector<QImage> graphic = Render(Job(kLabels[1]), 50, 30, 8);
    ASSERT_EQ(graphic.size(), 1u);
    const QRect slant = DarkBounds(graphic[0], QRect(0, 0, LengthToDots(1900, 203), 240));
    ASSERT_FALSE(slant.isEmpty());
    EXPECT_NEAR(slant.left(), LengthToDots(500, 203), 3);
    EXPECT_NEAR(slant.top(), LengthToDots(500, 203), 3);
    EXPECT_NEAR(slant.right(), LengthToDots(1500, 203), 3);
}

// ---- Through a spooler queue ----

class ZplSpooler : public CupsdTest {};

TEST_F(ZplSpooler, JobsArriveByteForByte)
{
    ASSERT_TRUE(Server()->DeleteAllQueues());
    const int oldTimeout = SetJobConfirmTimeout(20000);
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue("zpl", sink.Uri()));
    size_t jobs = 0;
    for (const LabelCase& c : kLabels) {
        SCOPED_TRACE(c.name);
        CMXDoc doc;
        c.build(doc);
        CPrnDriverZpl d(&doc);
        ASSERT_NO_FATAL_FAILURE(ExpectSpooledGolden(&d, "zpl", sink, jobs, GoldenPath(c.name)));
    }
    // The barcode formats, written by the driver straight into a raw job of the queue.
    {
        FieldLabels labels;
        const FieldJob job = labels.BarcodeJob();
        CPrnChannel channel("zpl", "Barcodes");
        ASSERT_EQ(channel.Open(), PrnOpenOk);
        labels.WriteFormats(&channel, job.fields);
        EXPECT_EQ(channel.Close(), 1);
        ASSERT_TRUE(sink.WaitForDocuments(++jobs));
        EXPECT_EQ(EncodeCommandNotation(sink.Documents().back()), EncodeCommandNotation(ReadFile(GoldenPath("barcodes"))));
    }
    SetJobConfirmTimeout(oldTimeout);
}

}  // namespace
