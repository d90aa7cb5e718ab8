// Whole labels built as documents (text and barcode objects with their
// variables) and printed by the ZPL driver through the print job: byte for
// byte against the files of tests/data/zpl, rendered by an independent ZPL
// renderer with every barcode read back by zxing-cpp and every text found
// where the label puts it, and the same labels through a private cupsd raw
// queue.
//
// MX_UPDATE_GOLDEN=1 rewrites the files from what the driver writes now.
#include "drivers/zpl/zpl.h"

#include "model/fontcatalog.h"
#include "support/cupsd_fixture.h"
#include "support/qt_text_renderer.h"
#include "support/zxing_decode.h"
#include "zpl_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace Sym = barcode::SymbologyId;
using namespace zpltest;

constexpr const char* kPrinter = "zpl";
constexpr int kDpi = 203;  // 8 dots a millimetre

// A document being built on the ZPL printer; barcodes print their text in a
// resident face.
class LabelBuilder : public drivertest::LabelBuilder {
public:
    explicit LabelBuilder(CMXDoc& doc) : drivertest::LabelBuilder(doc, "Zebra Font A") {}

    // A label of the ZPL printer, width x height in 0.01 mm; the document
    // then takes the printer's fonts and driver.
    void Format(int width, int height, int columns, int copies, int quantity)
    {
        drivertest::LabelBuilder::Format(kPrinter, LanguageZpl, kDpi, width, height, columns, copies, quantity);
    }
};

// One small label: its name (and golden file), its size for the renderer,
// and how it is built.
struct LabelCase {
    const char* name;
    double widthMm, heightMm;  // of one row of the label, for the renderer
    std::function<void(LabelBuilder&)> build;
};

const LabelCase kLabels[] = {
    {"label_text", 50, 30,
     [](LabelBuilder& b) {
         b.Format(5000, 3000, 1, 1, 2);
         b.Text(CRect(300, 200, 3000, 600), "Zebra Font F", 1000, "Shelf 12");
         b.Text(CRect(300, 800, 3000, 1300), "Zebra Scalable", 1400, "Fresh ^ daily");  // under ^FH
         b.Text(CRect(4000, 300, 4600, 2500), "Zebra Scalable", 1200, "Side", TextSingleLine, 1);
         CDrawText* lines = b.Text(CRect(300, 1500, 3200, 2800), "Zebra Font B", 800, "ALPHA BETA GAMMA DELTA",
                                   TextMultiLine);
         lines->m_nLineGapKind = LineGapHalfLine;
         lines->Refresh();
     }},
    {"label_ean_upc", 100, 50,
     [](LabelBuilder& b) {
         b.Format(10000, 5000, 1, 1, 1);
         b.Barcode(CPoint(500, 500), Sym::Ean13, "4006381333931");  // the printer adds the check digit
         b.Barcode(CPoint(5500, 500), Sym::UpcA, "036000291452");
         b.Barcode(CPoint(500, 2700), Sym::Ean8, "96385074");
         b.Barcode(CPoint(5500, 2700), Sym::UpcE, "01234565");
     }},
    {"label_code39_128", 100, 50,
     [](LabelBuilder& b) {
         b.Format(10000, 5000, 1, 1, 1);
         b.Barcode(CPoint(500, 400), Sym::Code39, "MX-39");
         b.Barcode(CPoint(500, 2600), Sym::Code128, "A>B~_12", PlacementBelow);  // its text as a field of its own
     }},
    {"label_2of5_93_codabar", 100, 50,
     [](LabelBuilder& b) {
         b.Format(10000, 5000, 1, 1, 1);
         b.Barcode(CPoint(500, 400), Sym::Interleaved2of5, "12345670");
         b.Barcode(CPoint(5500, 400), Sym::Code93, "CODE93");
         b.Barcode(CPoint(500, 2700), Sym::Codabar, "A40156B");
     }},
    {"label_serial", 50, 30,
     [](LabelBuilder& b) {
         b.Format(5000, 3000, 1, 1, 5);
         CVariable* serial = b.Serial("1000");
         b.Linked(b.Text(CRect(300, 200, 3000, 600), "Zebra Font F", 1000, "SN"), serial);
         b.Linked(b.Barcode(CPoint(300, 1000), Sym::Code128, ""), serial);
     }},
    {"label_columns", 102, 30,
     [](LabelBuilder& b) {
         // Two columns, seven labels: three rows and one label; a cutter
         // that cuts every 5 labels (the system driver's settings, layout A).
         b.Format(5000, 3000, 2, 1, 7);
         b.Text(CRect(300, 200, 3000, 600), "Zebra Font F", 1000, "Bin 7");
         b.Barcode(CPoint(300, 1000), Sym::Code39, "B7");
         b.Doc().GetLabelFormat().SetDevMode(CutterEveryFiveLabels());
     }},
    {"label_mirrored_columns", 154, 30,
     [](LabelBuilder& b) {
         // Three columns filled from the right, four labels: a row of three,
         // then one label in the rightmost place; a left margin of 2 mm.
         b.Format(5000, 3000, 3, 1, 4);
         b.Doc().GetLabelFormat().m_nFillOrder = 1;
         b.Doc().GetLabelFormat().m_nLeftMargin = 200;
         b.Text(CRect(300, 200, 3000, 600), "Zebra Font F", 1000, "Row");
     }},
    {"label_qr_addon", 60, 40,
     [](LabelBuilder& b) {
         // Kinds the printer does not draw: a QR code as a graphic sent once
         // before the first format, an EAN-13 with an add-on as a graphic
         // with its digits in the printer's font.
         b.Format(6000, 4000, 1, 1, 2);
         b.Barcode(CPoint(300, 300), Sym::QrCode, "https://example.com/mx/42", PlacementNone);
         CDrawBarcode* addOn = b.Barcode(CPoint(2500, 300), Sym::Ean13, "590123412345712", PlacementBelow);
         addOn->m_nAddOnKind = barcode::EanAddOnKind::TwoDigits;
         addOn->Refresh();
         b.Text(CRect(300, 3000, 3000, 3500), "Zebra Font B", 1000, "QR 42");
     }},
};

// The tests on the ZPL printer, alone or beside the private spooler.
template <class Base = ::testing::Test>
class OnZplPrinter : public drivertest::OnePrinterTest<Base> {
protected:
    OnZplPrinter() : drivertest::OnePrinterTest<Base>(kPrinter, LanguageZpl, kDpi) {}
};

class ZplLabels : public OnZplPrinter<> {
protected:
    // The label's job through the document's own driver: begin, the job into
    // memory, end.
    static std::string Job(const LabelCase& c)
    {
        CMXDoc doc;
        LabelBuilder b(doc);
        c.build(b);
        return RunDocumentJob(doc);
    }
    static std::string RunDocumentJob(CMXDoc& doc)
    {
        auto* driver = dynamic_cast<CPrnDriverZpl*>(doc.m_pDriver.get());
        if (!driver)
            return "(no ZPL driver)";
        return drivertest::RunDriverJob(*driver, &doc.GetLabelFormat().GetDevMode());
    }
};

// Where the first label of a row stands on the printer, in dots.
CPoint FirstLabelOrigin(const CLabelFormat& f)
{
    CPoint p(0, 0);
    PlacePrinterPoint(p, f.m_nFillOrder == 1 ? f.SafeColumns() - 1 : 0, f, PlaceByOffsetAndMargin);
    return p;
}

QRect ToQRect(const CRect& r, const CPoint& origin, int margin)
{
    return QRect(r.left + origin.x - margin, r.top + origin.y - margin, r.Width() + 2 * margin,
                 r.Height() + 2 * margin);
}

// The renderer counts no serials: its copy of a job has the start value of
// each printer counter as plain field data, as the first label prints it.
std::string StartValuesForRenderer(const std::string& job)
{
    std::string out;
    size_t at = 0;
    for (size_t sn = job.find("^SN"); sn != std::string::npos; sn = job.find("^SN", at)) {
        const size_t comma = job.find(',', sn);
        const size_t end = comma == std::string::npos ? std::string::npos : job.find("^FS", comma);
        if (end == std::string::npos)
            break;
        out += job.substr(at, sn - at) + "^FD" + job.substr(sn + 3, comma - sn - 3);
        at = end;
    }
    return out + job.substr(at);
}

// zxing-cpp's name of a symbology the renderer draws bars for; empty for the
// kinds whose bars it leaves out (only the field's text line is drawn then).
std::string ReadableFormat(int symbology)
{
    switch (symbology) {
    case Sym::Code39: return "Code39";
    case Sym::Code128: return "Code128";
    case Sym::Interleaved2of5: return "ITF";
    case Sym::Ean13: return "EAN-13";
    case Sym::QrCode: return "QRCode";
    default: return std::string();
    }
}

TEST_F(ZplLabels, GoldenJobs)
{
    ExpectGoldenJobs(kLabels, kGolden, Job, [](const LabelCase&, const std::string& job) { ExpectFramedFields(job); });
}

TEST_F(ZplLabels, FragmentsTheJobsStandOn)
{
    auto job = [](const char* name) {
        for (const LabelCase& c : kLabels)
            if (std::string(c.name) == name)
                return Job(c);
        return std::string();
    };
    // A graphic is downloaded before the first format that recalls it.
    const std::string qr = job("label_qr_addon");
    EXPECT_LT(qr.find("~DGGRAPHIC1,"), qr.find("^XA\x0F"));
    EXPECT_NE(qr.find("^XGGRAPHIC1\x0F"), std::string::npos);
    // A cut count of 5 on two columns: a cut every 2 formats.
    const std::string columns = job("label_columns");
    EXPECT_NE(columns.find("^PQ3,2,1,Y\n^XZ"), std::string::npos);
    EXPECT_NE(columns.find("^PQ1,2,1,Y\n^XZ"), std::string::npos);
    // Code 128: a literal '>' is ">0".
    EXPECT_NE(job("label_code39_128").find("^FD>:A>0B>=_5F12^FS"), std::string::npos);
    // EAN-13 data cut to 12 digits.
    EXPECT_NE(job("label_ean_upc").find("^BEN,46,Y^FD400638133393^FS"), std::string::npos);
    // A serial the printer counts: ^SN with the start value, five formats in one.
    const std::string serial = job("label_serial");
    EXPECT_NE(serial.find("^SNSN1000,1,Y^FS"), std::string::npos);
    EXPECT_NE(serial.find("^SN>;1000,1,Y^FS^PQ5,0,1,Y"), std::string::npos);
}

TEST_F(ZplLabels, RenderedBarcodesReadBackAndTextsStandInPlace)
{
    if (!HaveNode())
        GTEST_SKIP() << "node is not installed";
    int decoded = 0, texts = 0;
    for (const LabelCase& c : kLabels) {
        SCOPED_TRACE(c.name);
        CMXDoc doc;
        LabelBuilder b(doc);
        c.build(b);
        const std::string job = RunDocumentJob(doc);
        const std::vector<QImage> pictures = Render(StartValuesForRenderer(job), c.widthMm, c.heightMm, 8);
        ASSERT_FALSE(pictures.empty());
        const QImage& first = pictures.front();
        const CPoint origin = FirstLabelOrigin(doc.GetLabelFormat());
        const PrintPosition pos;
        for (CDrawObj* obj : doc.m_objects) {
            CRect r;
            obj->GetDeviceRect(nullptr, pos, r);
            if (auto* code = dynamic_cast<CDrawBarcode*>(obj)) {
                const std::string format = ReadableFormat(code->GetEffectiveSymbology());
                // Something is drawn where the field stands (for every kind).
                const QRect ink = DarkBounds(first, ToQRect(r, origin, 24));
                EXPECT_FALSE(ink.isEmpty()) << code->m_nSymbology;
                if (format.empty())
                    continue;
                mxtest::DecodeOptions o;
                o.format = format;
                const mxtest::DecodeResult read = mxtest::DecodeImage(first.copy(ToQRect(r, origin, 24)), o);
                EXPECT_TRUE(read.ok) << format << ": " << read.error;
                // The symbol holds the object's data (EAN-13 with the check
                // digit that the printer adds).
                EXPECT_EQ(read.text, code->CDrawObj::GetDataTextAt(pos, 0)) << format;
                ++decoded;
            } else if (auto* text = dynamic_cast<CDrawText*>(obj)) {
                // Ink within the text's rectangle (a few dots of slack for the
                // renderer's own glyphs) over a good part of its length and height.
                const QRect area = ToQRect(r, origin, 0);
                const QRect ink = DarkBounds(first, area.adjusted(-6, -6, 6, 6));
                ASSERT_FALSE(ink.isEmpty()) << text->GetDataTextAt(pos, 0);
                EXPECT_GE(ink.width(), area.width() / 2) << text->GetDataTextAt(pos, 0);
                EXPECT_GE(ink.height(), area.height() / 2) << text->GetDataTextAt(pos, 0);
                ++texts;
            }
        }
    }
    EXPECT_EQ(decoded, 7);
    EXPECT_GE(texts, 8);
}

// Barcodes and texts the printer cannot draw with its own fonts: a text in
// an outline face goes as a graphic, a barcode with its text in an outline
// face as the printer's barcode with the text as a graphic.
TEST_F(ZplLabels, OutlineFacesGoAsGraphicsBesideNativeBarcodes)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(6000, 4000, 1, 1, 1);
    FontFaceReport face;
    face.logFont.SetFaceName("Liberation Sans");
    face.script = "Western";
    doc.GetFontCatalog().AddEnumeratedFace(face);
    CDrawText* text = b.Text(CRect(300, 200, 3000, 700), "Liberation Sans", 1200, "Outline");
    CDrawBarcode* code = b.Barcode(CPoint(300, 1200), Sym::Code128, "MX128", PlacementBelow, "Liberation Sans");
    CDrawBarcode* resident = b.Barcode(CPoint(300, 2600), Sym::Code39, "R39", PlacementBelow);
    const std::string job = RunDocumentJob(doc);
    EXPECT_EQ(text->m_nOutputMethod, OutputBitmap);
    EXPECT_EQ(code->m_nOutputMethod, OutputNativeBarcodeBitmapText);
    EXPECT_EQ(resident->m_nOutputMethod, OutputNative);

    const PrintPosition pos;
    CRect t, o, s, h;
    text->GetDeviceRect(nullptr, pos, t);
    code->CalcLayout(nullptr, pos, o, s, h, 0);
    const size_t format = job.find("^XA\x0F");
    ASSERT_NE(format, std::string::npos);
    // Both graphics before the format; the text recalled at its place, the
    // barcode's text at its own, the symbol as the printer's Code 128 without
    // its interpretation line.
    EXPECT_LT(job.find("~DGGRAPHIC1,"), format);
    EXPECT_LT(job.find("~DGGRAPHIC2,"), format);
    EXPECT_NE(job.find(MxFormat("\x0F^FO%d,%d^XGGRAPHIC1", t.left, t.top)), std::string::npos);
    EXPECT_NE(job.find(MxFormat("\x0F^FO%d,%d^XGGRAPHIC2", h.left, h.top)), std::string::npos);
    EXPECT_NE(job.find(MxFormat("\x0F^FO%d,%d^BY2,3.0^BCN,64,N^FD", s.left, s.top)), std::string::npos);
    // The resident text of the Code 39 is the printer's own text field.
    EXPECT_NE(job.find("^FDR39^FS\x0F^FO"), std::string::npos);
    EXPECT_NE(job.find("^AAN,"), std::string::npos);

    if (!HaveNode())
        return;
    const std::vector<QImage> pictures = Render(job, 60, 40, 8);
    ASSERT_EQ(pictures.size(), 1u);
    mxtest::DecodeOptions opt;
    opt.format = "Code128";
    const mxtest::DecodeResult read = mxtest::DecodeImage(pictures[0].copy(ToQRect(s, CPoint(), 24)), opt);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.text, "MX128");
    EXPECT_FALSE(DarkBounds(pictures[0], ToQRect(t, CPoint(), 0)).isEmpty());
    EXPECT_FALSE(DarkBounds(pictures[0], ToQRect(h, CPoint(), 0)).isEmpty());
}

// ---- UPC-E ----

// The field data of every field of a command in the job ("^B9" gives the
// data of each UPC-E field), in order.
std::vector<std::string> FieldDataOf(const std::string& job, const std::string& command)
{
    std::vector<std::string> out;
    for (size_t at = job.find(command); at != std::string::npos; at = job.find(command, at + 1)) {
        const size_t fd = job.find("^FD", at);
        const size_t fs = fd == std::string::npos ? fd : job.find("^FS", fd);
        if (fs == std::string::npos)
            break;
        out.push_back(job.substr(fd + 3, fs - fd - 3));
    }
    return out;
}

// The UPC-E number (number system 0, six digits) that a printer builds from
// the ten digits of "^B9" by the rules of the ZPL II reference: a
// manufacturer code ending in 000, 100 or 200 takes products 0-999, one
// ending in 300-900 products 0-99, one ending in 0 products 0-9, any other
// products 5-9. Empty for digits that break the rules.
std::string UpcEFromB9Data(const std::string& d)
{
    if (d.size() != 10 || d.find_first_not_of("0123456789") != std::string::npos)
        return {};
    const std::string maker = d.substr(0, 5), item = d.substr(5);
    const int product = std::stoi(item);
    const std::string last3 = maker.substr(2);
    if (last3 == "000" || last3 == "100" || last3 == "200")
        return product <= 999 ? "0" + maker.substr(0, 2) + item.substr(2) + maker[2] : std::string();
    if (maker.substr(3) == "00")
        return product <= 99 ? "0" + maker.substr(0, 3) + item.substr(3) + "3" : std::string();
    if (maker[4] == '0')
        return product <= 9 ? "0" + maker.substr(0, 4) + item.substr(4) + "4" : std::string();
    return product >= 5 && product <= 9 ? "0" + maker + item.substr(4) : std::string();
}

// UPC-E numbers of each zero-suppression form go to "^B9" as the ten digits
// of the reference; the printer's symbol from those digits (the renderer
// draws no UPC-E bars, so they are encoded again here by the reference's
// rules) reads back as the full UPC-E with its check digit. A number that is
// not the form the printer builds goes as the symbol's picture.
TEST_F(ZplLabels, UpcEGoesAsManufacturerAndProductCodes)
{
    struct Case {
        const char* data;
        const char* b9;    // the reference's form: five-digit manufacturer, five-digit product
        const char* read;  // the full UPC-E with its check digit
    };
    const Case cases[] = {
        {"0123456", "1234500006", "01234565"},  // last digit 5-9: the product is that digit
        {"0123401", "1210000340", "01234019"},  // 0-2: the third digit of the manufacturer code
        {"0123453", "1230000045", "01234531"},  // 3: the reference's own example
        {"0123414", "1234000001", "01234145"},  // 4: a manufacturer code ending in 0
    };
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(10000, 5000, 1, 1, 1);
    int x = 300;
    for (const Case& c : cases) {
        b.Barcode(CPoint(x, 500), Sym::UpcE, c.data);
        x += 2400;
    }
    // A last digit 3 after a third digit 0: the printer would build 0120450.
    CDrawBarcode* other = b.Barcode(CPoint(300, 2500), Sym::UpcE, "0120453");
    const std::string job = RunDocumentJob(doc);

    const std::vector<std::string> sent = FieldDataOf(job, "^B9");
    ASSERT_EQ(sent.size(), std::size(cases)) << EncodeCommandNotation(job);
    for (size_t i = 0; i < sent.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.data);
        EXPECT_EQ(sent[i], c.b9);
        const std::string upcE = UpcEFromB9Data(sent[i]);
        EXPECT_EQ(upcE, c.data);
        const MonoBitmap symbol = barcode::MakeLinearBitmap(Sym::UpcE, upcE.c_str(), 2, 0, 6, 80, 0, 0, 0, nullptr);
        mxtest::DecodeOptions o;
        o.format = "UPC-E";
        const mxtest::DecodeResult read = mxtest::DecodeBitmap(symbol, o);
        EXPECT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.text, c.read);
    }
    // The fifth: a graphic field of its own picture where the symbol stands.
    const PrintPosition pos;
    CRect o, s, t;
    other->CalcLayout(nullptr, pos, o, s, t, 0);
    EXPECT_NE(job.find(MxFormat("\x0F^FO%d,%d^GFA,", o.left, o.top)), std::string::npos);
    EXPECT_EQ(job.find("^XG"), std::string::npos);
    if (!HaveNode())
        return;
    // Plain and run-length coded rows (the system driver's layout A asks for those).
    DevModeBlock layoutA = MakeDevMode(Layout::A);
    layoutA.SetDword(0x598, 0);
    doc.GetLabelFormat().SetDevMode(layoutA);
    const std::string compressed = RunDocumentJob(doc);
    EXPECT_LT(compressed.size(), job.size());
    for (const std::string* sent : {&job, &compressed}) {
        const std::vector<QImage> pictures = Render(*sent, 100, 50, 8);
        ASSERT_EQ(pictures.size(), 1u);
        mxtest::DecodeOptions opt;
        opt.format = "UPC-E";
        const mxtest::DecodeResult read = mxtest::DecodeImage(pictures[0].copy(ToQRect(o, CPoint(), 24)), opt);
        EXPECT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.text, "01204534");
    }
}

// A UPC-E on a counter is sent label by label: the printer would count its
// ten digits, not the UPC-E number.
TEST_F(ZplLabels, UpcECountsOnTheHost)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(5000, 3000, 1, 1, 2);
    CVariable* serial = b.Serial("0123456");
    CDrawBarcode* code = b.Barcode(CPoint(300, 500), Sym::UpcE, "");
    code->LinkVariable(serial);
    code->Refresh();
    const std::string job = RunDocumentJob(doc);
    EXPECT_EQ(job.find("^SN"), std::string::npos);
    EXPECT_EQ(FieldDataOf(job, "^B9"), (std::vector<std::string>{"1234500006", "1234500007"}));
}

// ---- Graphics a field recalls ----

// An EAN-13 with its digits Below and no face of its own: the design view
// draws the digits under the bars, as the printer's own interpretation line
// does; nothing is recalled that the job did not download (a Code 128 placed
// the same way has no text to download).
TEST_F(ZplLabels, DigitsWithoutAFaceAreThePrintersAndNoGraphicIsRecalledUnsent)
{
    CMXDoc doc;
    LabelBuilder b(doc);
    b.Format(6000, 4000, 1, 1, 1);
    CDrawBarcode* ean = b.Barcode(CPoint(300, 300), Sym::Ean13, "590123412345", PlacementBelow, "");
    CDrawBarcode* code = b.Barcode(CPoint(300, 2200), Sym::Code128, "MX128", PlacementBelow, "");
    const std::string job = RunDocumentJob(doc);
    EXPECT_EQ(ean->m_nOutputMethod, OutputNative);
    EXPECT_EQ(job.find("~DG"), std::string::npos);
    EXPECT_EQ(job.find("^XG"), std::string::npos) << EncodeCommandNotation(job);
    const PrintPosition pos;
    CRect o, s, t;
    ean->CalcLayout(nullptr, pos, o, s, t, 0);
    // The printer's digits: 18 dots off the 64-dot bars for them, the origin
    // 9 modules in for the leading digit.
    EXPECT_NE(job.find(MxFormat("\x0F^FO%d,%d^BY2^BEN,46,Y^FD590123412345^FS", o.left + 18, o.top)),
              std::string::npos)
        << EncodeCommandNotation(job);
    EXPECT_NE(job.find("^BCN,64,N^FD>:MX128^FS"), std::string::npos) << EncodeCommandNotation(job);

    if (!HaveNode())
        return;
    const std::vector<QImage> pictures = Render(job, 60, 40, 8);
    ASSERT_EQ(pictures.size(), 1u);
    mxtest::DecodeOptions opt;
    opt.format = "EAN-13";
    const mxtest::DecodeResult read = mxtest::DecodeImage(pictures[0].copy(ToQRect(o, CPoint(), 24)), opt);
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.text, "5901234123457");
    // Digits under the bars, within the symbol's rectangle as the view has it.
    const QRect below(o.left, o.bottom - 14, o.Width(), 14);
    EXPECT_FALSE(DarkBounds(pictures[0], below).isEmpty());
    (void)code;
}

// ---- Through a spooler queue ----

class ZplLabelSpooler : public OnZplPrinter<CupsdTest> {};

TEST_F(ZplLabelSpooler, LabelsArriveByteForByte)
{
    ASSERT_TRUE(Server()->DeleteAllQueues());
    const int oldTimeout = SetJobConfirmTimeout(20000);
    ByteSink sink;
    ASSERT_TRUE(Server()->AddRawQueue(kPrinter, sink.Uri()));
    size_t jobs = 0;
    for (const LabelCase& c : kLabels) {
        SCOPED_TRACE(c.name);
        CMXDoc doc;
        LabelBuilder b(doc);
        c.build(b);
        ASSERT_NO_FATAL_FAILURE(ExpectSpooledGolden(dynamic_cast<CPrnDriverZpl*>(GetPrnDriver(doc)), kPrinter, sink,
                                                    jobs, GoldenPath(c.name)));
    }
    SetJobConfirmTimeout(oldTimeout);
}

}  // namespace
