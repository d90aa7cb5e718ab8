// Classification and emission of barcode and text objects: what a driver is
// asked to send for one label by each output method.
#include "print/prndriver.h"

#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/variable.h"
#include "platform/numbers.h"
#include "print/channel.h"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace Sym = barcode::SymbologyId;

// Stands in for a printer driver by writing each emission request as one text line into a memory
// channel, so a test can compare the exact calls, their order and their coordinates as one string.
class EmitDriver : public CPrnDriver {
public:
    explicit EmitDriver(CMXDoc* doc) : CPrnDriver(doc) {}
    int GetCapability(int capability, int kind) override
    {
        // An answer set by a test wins. A capability without one falls through to the base driver,
        // so a test overrides just the question it is about.
        auto it = answers.find(capability);
        return it != answers.end() ? it->second : CPrnDriver::GetCapability(capability, kind);
    }
    // The shift of 1000 per column is large enough to show in the expected strings: column 1 turns
    // r.left into r.left + 1000, column 0 leaves it alone.
    void ToPrinterPoint(CPoint& p, int column) override { p.x += 1000 * column; }
    // The anchor stays at the left top corner whatever the rotation, so expected coordinates come
    // straight from the layout rectangles. The rotation asked for is noted separately, as it would
    // otherwise leave no trace in the output.
    CPoint& GetAnchorPoint(CPoint& out, int left, int top, int, int, int rotation) override
    {
        out = CPoint(left, top);
        rotations.push_back(rotation);
        return out;
    }
    int EmitBarcode(CPrnChannel* ch, CDrawBarcode*, int x, int y, CDrawObj*, PrintPosition*, int mode) override
    {
        ch->WriteText(MxFormat("barcode %d,%d mode %d\n", x, y, mode));
        return 1;
    }
    int EmitText(CPrnChannel* ch, int x, int y, CDrawObj*, std::string text, int mode) override
    {
        ch->WriteText(MxFormat("text %d,%d [%s] mode %d\n", x, y, text.c_str(), mode));
        return 1;
    }
    int EmitGraphic(CPrnChannel* ch, CDrawObj*, int x, int y, std::string name) override
    {
        ch->WriteText(MxFormat("graphic %s %d,%d\n", name.c_str(), x, y));
        return 1;
    }
    std::string Emit(CDrawObj* obj, int column = 0, int rowMode = RowComputed)
    {
        // Filling the object list by hand replaces BeginPrint here: no classification runs, so the
        // output method a test has set on the object is the one that counts.
        m_objects = {obj};
        auto ch = CPrnChannel::MakeMemory();
        EXPECT_EQ(ch->Open(), PrnOpenOk);
        PrintPosition pos(0, 0, 0);
        EmitLabelObjects(ch.get(), &pos, column, rowMode);
        return ch->GetBytes();
    }
    // One label's download of the object's picture (a null one: none).
    void Download(CDrawObj* obj, const MonoBitmap& bitmap, int labelIndex)
    {
        auto ch = CPrnChannel::MakeMemory();
        EXPECT_EQ(ch->Open(), PrnOpenOk);
        // The bytes go away with the channel. What outlasts the call is the driver's record of
        // downloaded names, which decides whether a later Emit on the same driver recalls the
        // graphic.
        SendGraphic(ch.get(), *obj, bitmap, labelIndex);
    }
    std::map<int, int> answers;
    // Grows over successive Emit calls in the order the anchors were asked for, so a test clears
    // it just before the call it wants to check.
    std::vector<int> rotations;
};

class ObjectEmission : public ::testing::Test {
protected:
    void SetUp() override
    {
        CLabelFormat& f = m_doc.GetLabelFormat();
        f.m_nPrinterLanguage = 1;
        f.m_nResolutionX = f.m_nResolutionY = 203;
        f.m_nLabelWidth = 8000;
        f.m_nLabelHeight = 5000;
        f.m_nColumns = 2;
        // Device fonts have to be in the catalog before a face name is read. The name is taken
        // from the last entry, and the text and barcode helpers use it so that their objects
        // qualify for native output.
        ASSERT_GT(m_doc.GetFontCatalog().AddDeviceFonts(1, 203, ""), 0);
        m_deviceFace = m_doc.GetFontCatalog().GetAt(m_doc.GetFontCatalog().GetCount() - 1)->GetFaceName();
        ASSERT_FALSE(m_deviceFace.empty());
    }
    CVariable* Data(CDrawObj* obj, const std::string& text)
    {
        auto* v = new CVariable(text);
        m_doc.AddVariable(v);
        obj->LinkVariable(v);
        return v;
    }
    CDrawText* Text(const std::string& data)
    {
        auto* t = new CDrawText(CRect(200, 300, 3000, 800));
        m_doc.AddObject(t);
        t->m_strFace = m_deviceFace;
        Data(t, data);
        // Refresh comes last, once the face and the linked data are in place.
        t->Refresh();
        return t;
    }
    CDrawBarcode* Barcode(int symbology, int placement)
    {
        auto* b = new CDrawBarcode(CRect(500, 1000, 4000, 3000));
        m_doc.AddObject(b);
        b->m_nSymbology = symbology;
        b->m_nPlacement = placement;
        b->m_strFace = m_deviceFace;
        Data(b, "12345678");
        b->Refresh();
        return b;
    }
    CMXDoc m_doc;
    std::string m_deviceFace;
};

TEST_F(ObjectEmission, ClassifiedFromTheObjects)
{
    EmitDriver d(&m_doc);
    // Native barcodes depend on this driver answer. It stays in force for the whole test, so the
    // QR code below becomes a bitmap in spite of it.
    d.answers[CapMaxNativeModule] = 10;
    CDrawText* t = Text("ABC");
    EXPECT_EQ(d.ClassifyObject(t), DataSameOnEveryLabel);
    EXPECT_EQ(t->m_nOutputMethod, OutputNative);
    t->m_strFace = "No Such Face";
    d.ClassifyObject(t);
    EXPECT_EQ(t->m_nOutputMethod, OutputBitmap);
    // The known face is put back first, so that the mirror flag alone can be the cause of the
    // second bitmap result.
    t->m_strFace = m_deviceFace;
    t->m_nFlags |= 1 << DrawObjMirrorShift;
    d.ClassifyObject(t);
    EXPECT_EQ(t->m_nOutputMethod, OutputBitmap);

    CDrawBarcode* below = Barcode(Sym::Code128, PlacementBelow);
    d.ClassifyObject(below);
    EXPECT_EQ(below->m_nOutputMethod, OutputNative);
    CDrawBarcode* qr = Barcode(Sym::QrCode, PlacementNone);
    d.ClassifyObject(qr);
    EXPECT_EQ(qr->m_nOutputMethod, OutputBitmap);
    below->m_nStyle |= 4;  // white on black
    d.ClassifyObject(below);
    EXPECT_EQ(below->m_nOutputMethod, OutputBitmap);
}

TEST_F(ObjectEmission, NativeTextAndBarcodes)
{
    EmitDriver d(&m_doc);
    CDrawText* t = Text("ABC");
    t->m_nOutputMethod = OutputNative;
    CRect r;
    t->GetDeviceRect(nullptr, PrintPosition(), r);
    EXPECT_EQ(d.Emit(t), MxFormat("text %d,%d [ABC] mode 2\n", r.left, r.top));
    EXPECT_EQ(d.Emit(t, 1), MxFormat("text %d,%d [ABC] mode 2\n", r.left + 1000, r.top));
    // Text on a circle has no native form: even with the native method forced, nothing is sent.
    t->m_nLayoutMode = TextCircle;
    EXPECT_EQ(d.Emit(t), "");

    // Empty data sends nothing, whatever the method.
    CDrawText* empty = Text("");
    for (int method : {0, 1, 2, 3}) {
        empty->m_nOutputMethod = method;
        EXPECT_EQ(d.Emit(empty), "") << method;
    }

    CDrawBarcode* b = Barcode(Sym::Code128, PlacementBelow);
    b->m_nRotation = 1;
    CRect o, s, h;
    // The three rectangles are the object's, the symbol's and the readable text's. They must be
    // computed after rotation and placement are set, and again after each change of placement, or
    // the expected strings would use old positions.
    b->CalcLayout(nullptr, PrintPosition(), o, s, h, 0);
    const std::string hr = b->GetHumanReadableTextAt(PrintPosition(), 0);
    b->m_nOutputMethod = OutputNative;
    d.rotations.clear();
    EXPECT_EQ(d.Emit(b), MxFormat("barcode %d,%d mode 2\ntext %d,%d [%s] mode 2\n", s.left, s.top, h.left, h.top,
                                  hr.c_str()));
    EXPECT_EQ(d.rotations, (std::vector<int>{1, 1}));

    // Default placement: the symbol placed by the object's rectangle; the text
    // only from drivers that send it separately.
    b->m_nPlacement = PlacementDefault;
    b->CalcLayout(nullptr, PrintPosition(), o, s, h, 0);
    EXPECT_EQ(d.Emit(b), MxFormat("barcode %d,%d mode 2\n", o.left, o.top));
    d.answers[CapSeparateHumanReadable] = 1;
    EXPECT_EQ(d.Emit(b), MxFormat("barcode %d,%d mode 2\ntext %d,%d [%s] mode 2\n", o.left, o.top, h.left, h.top,
                                  b->GetHumanReadableTextAt(PrintPosition(), 0).c_str()));
}

TEST_F(ObjectEmission, MixedMethodsAndGraphicNames)
{
    EmitDriver d(&m_doc);
    CDrawBarcode* b = Barcode(Sym::Code128, PlacementAbove);
    b->m_nRotation = 2;
    CRect o, s, h;
    b->CalcLayout(nullptr, PrintPosition(), o, s, h, 0);
    const std::string hr = b->GetHumanReadableTextAt(PrintPosition(), 0);

    // Native barcode, text as a graphic (placed unturned). A graphic the job
    // has not downloaded is never recalled: the printer may hold another
    // picture under its name.
    b->m_nOutputMethod = OutputNativeBarcodeBitmapText;
    // With data that differs per label, the graphic's name depends on the label, which the two row
    // modes below bring out: GRAPHIC1 for computed rows, GRAPHIC2 for whole copies.
    b->m_nDataVariation = DataPerLabel;
    EXPECT_EQ(d.Emit(b, 1), MxFormat("barcode %d,%d mode 2\n", s.left + 1000, s.top));
    // Both names count as downloaded, so a wrong choice between them would appear in the output
    // instead of being dropped.
    d.m_downloadedGraphics = {"GRAPHIC1", "GRAPHIC2"};
    d.rotations.clear();
    EXPECT_EQ(d.Emit(b, 1), MxFormat("graphic GRAPHIC1 %d,%d\nbarcode %d,%d mode 2\n", h.left + 1000, h.top,
                                     s.left + 1000, s.top));
    EXPECT_EQ(d.rotations, (std::vector<int>{0, 2}));
    // Whole rows of copies name the graphic for label index 0.
    EXPECT_EQ(d.Emit(b, 1, RowWholeCopies),
              MxFormat("graphic GRAPHIC2 %d,%d\nbarcode %d,%d mode 3\n", h.left + 1000, h.top, s.left + 1000, s.top));
    // Without readable text there is no graphic to recall, although its name is still in the
    // downloaded set.
    b->m_nPlacement = PlacementNone;
    b->CalcLayout(nullptr, PrintPosition(), o, s, h, 0);
    EXPECT_EQ(d.Emit(b, 1), MxFormat("barcode %d,%d mode 2\n", s.left + 1000, s.top));

    // Bitmap barcode, native text.
    b->m_nPlacement = PlacementBelow;
    b->CalcLayout(nullptr, PrintPosition(), o, s, h, 0);
    // In both mixed methods the text part goes out ahead of the symbol, whereas the pure native
    // method sends the barcode first. Again the graphic part is anchored with rotation 0 and the
    // native part with the object's own.
    b->m_nOutputMethod = OutputBitmapBarcodeNativeText;
    b->m_nDataVariation = DataSameOnEveryLabel;
    d.rotations.clear();
    EXPECT_EQ(d.Emit(b, 1), MxFormat("text %d,%d [%s] mode 2\ngraphic GRAPHIC2 %d,%d\n", h.left + 1000, h.top,
                                     hr.c_str(), s.left + 1000, s.top));
    EXPECT_EQ(d.rotations, (std::vector<int>{2, 0}));

    // A method beyond 3 sends nothing.
    b->m_nOutputMethod = 4;
    EXPECT_EQ(d.Emit(b), "");
}

// A graphic is recalled after its download in the job, and no more once a
// later label of the column had no picture to download under its name.
TEST_F(ObjectEmission, ARecallFollowsThisJobsDownloads)
{
    EmitDriver d(&m_doc);
    CDrawBarcode* b = Barcode(Sym::Code128, PlacementNone);
    b->m_nOutputMethod = OutputBitmap;
    b->m_nDataVariation = DataPerLabel;
    CRect r;
    b->GetDeviceRect(nullptr, PrintPosition(), r);
    const std::string recall = MxFormat("graphic GRAPHIC1 %d,%d\n", r.left + 1000, r.top);
    // Nothing has been downloaded on this driver yet, so the bitmap barcode leaves no output at
    // all.
    EXPECT_EQ(d.Emit(b, 1), "");
    d.Download(b, MonoBitmap(8, 8, true), 1);
    EXPECT_EQ(d.Emit(b, 1), recall);
    // A null picture withdraws the name recorded by the download before it, and the next real
    // picture brings it back.
    d.Download(b, MonoBitmap(), 1);
    EXPECT_EQ(d.Emit(b, 1), "");
    d.Download(b, MonoBitmap(8, 8, true), 1);
    EXPECT_EQ(d.Emit(b, 1), recall);
}

}  // namespace
