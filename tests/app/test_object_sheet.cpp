// The object property sheet run through its undo action on real documents:
// each page's controls change the object, the document saved through the
// archive holds the new fields, and Undo / Redo give back the exact bytes.
#include "app/action_dialogs.h"
#include "app/language.h"
#include "app_support.h"
#include "dialogs/barcodepage.h"
#include "dialogs/datasourcepage.h"
#include "dialogs/varcontrols.h"
#include "dialogs/fontpage.h"
#include "dialogs/generalpage.h"
#include "dialogs/picturepage.h"
#include "dialogs/previewpicturedlg.h"
#include "dialogs/objectsheet.h"
#include "dialogs/pagehelpers.h"
#include "dialogs/fontcontrols.h"
#include "dialogs/rectpage.h"
#include "dialogs/textpage.h"
#include "model/fontcatalog.h"
#include "model/drawbarcode.h"
#include "model/drawpicture.h"
#include "model/drawtext.h"
#include "model/mxapp.h"
#include "print/docprinting.h"
#include "test_action_support.h"
#include "support/zxing_decode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace actiontest;
namespace C = UndoActionCodes;

namespace {

// Routes the property action's request for a sheet to the application's real sheet code, so the
// tests drive the same dialog a user gets. The view argument is ignored. The leading :: is needed
// because inside the class the plain name finds this two-argument member and hides the free
// function.
class SheetDialogs : public ActionDialogs {
public:
    bool RunObjectSheet(CDrawObj& o, DocumentView*) override { return ::RunObjectSheet(o); }
};

// A label of one printer language and resolution with its driver.
struct SheetDoc {
    // Builds a document ready for the sheet: language and resolution go into the label format
    // first, then the driver and the printer's fonts are added for the same values. The defaults
    // give a native label at 203 dpi, the tests pass language 0 for the system driver, and
    // withDriver = false gives a label whose driver capabilities read 0.
    explicit SheetDoc(int language = 1, int dpi = 203, bool withDriver = true)
    {
        mxapptest::EnsureApplication();
        // The comma expression in a static initialiser makes the installation run once per
        // process, with the first SheetDoc, and after the application object exists.
        static bool installed = (InstallDocumentPrinting(), true);
        (void)installed;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_nPrinterLanguage = language;
        f.m_nResolutionX = f.m_nResolutionY = dpi;
        if (withDriver)
            doc.CreatePrinterDriver();
        doc.GetFontCatalog().EnumerateFonts();
        doc.GetFontCatalog().AddDeviceFonts(language, dpi, "");
        // Actions ask the installed ActionDialogs for their dialogs, so the fixture puts its own
        // in place and remembers the one before. Two fixtures may live in one scope, because they
        // are destroyed in reverse order and each gives back what it found.
        previous = SetActionDialogs(&dialogs);
    }
    ~SheetDoc()
    {
        // This must happen before the members go, since the installed pointer refers to the
        // dialogs member of this object. After a finished Edit oldRunner is empty, so the next
        // line then installs an empty runner.
        SetActionDialogs(previous);
        SetModalDialogRunner(oldRunner);
    }
    CUndoManager& undo() { return doc.GetUndoManager(); }

    // Opens the sheet on the object at the position through the property
    // action; `answer` works the sheet, then OK (or Cancel) is pressed.
    bool Edit(int position, const std::function<void(CObjectSheet&)>& answer, bool ok = true)
    {
        // The action works on the view's selection, so the object is selected by its position
        // before the action is made. The return value tells whether an undo step was left: it is
        // false after Cancel and also after OK when nothing in the document differs.
        view.Select({position});
        oldRunner = SetModalDialogRunner([&](QDialog& d) {
            auto* sheet = qobject_cast<CObjectSheet*>(&d);
            // A modal dialog other than the sheet is rejected at once, so an unexpected one ends
            // the test step instead of waiting for a user. A test that expects a nested dialog
            // installs its own runner for that time, as the picture test does.
            if (!sheet)
                return int(QDialog::Rejected);
            // The sheet is shown before the answer works it, because focus and the closing mouse
            // click need a visible dialog. The click on OK or Cancel ends the sheet through its
            // own button handlers, and its result is then what a real modal loop would return.
            sheet->show();
            answer(*sheet);
            QTest::mouseClick(sheet->Control(ok ? DialogIds::OK : DialogIds::Cancel), Qt::LeftButton);
            return sheet->result();
        });
        const bool stepped = undo().Do(new CModifyPropertyAction(20316, C::ModifyProperty, &view));
        SetModalDialogRunner(oldRunner);
        oldRunner = nullptr;
        return stepped;
    }

    // The view is initialised with the address of doc, so doc has to stay declared before it. The
    // reverse order of destruction then also lets the view go first.
    CMXDoc doc;
    FakeActionView view{&doc};
    SheetDialogs dialogs;
    ActionDialogs* previous = nullptr;
    ModalDialogRunner oldRunner;
};

// Brings the page to the front (it then counts as shown).
template <class Page>
Page* Show(CObjectSheet& sheet, Page* page)
{
    // The index is -1 when the page is not among the tabs, as with the Font page of a barcode
    // without text. The expectation then records a failure but does not stop the test. The page is
    // returned so that a call can reach for a control in the same expression.
    const int index = sheet.Tabs()->indexOf(page);
    EXPECT_GE(index, 0);
    sheet.SetCurrentPage(index);
    return page;
}

// Types a value by replacing the whole text. setText emits textChanged but neither textEdited nor
// editingFinished, so a test of a page reaction bound to one of those has to emit it itself. A
// failed ASSERT in these helpers leaves only the helper, and the calling test goes on.
void SetEdit(QWidget* w, const QString& text)
{
    auto* e = qobject_cast<QLineEdit*>(w);
    ASSERT_NE(e, nullptr);
    e->setFocus();
    e->setText(text);
}

// Works for check boxes and push buttons alike. QAbstractButton::click does nothing on a disabled
// button, so a control that is wrongly disabled shows up as a missing change later in the test.
void Click(QWidget* w)
{
    auto* b = qobject_cast<QAbstractButton*>(w);
    ASSERT_NE(b, nullptr);
    b->click();
}

void Choose(QWidget* w, int index)
{
    auto* c = qobject_cast<QComboBox*>(w);
    ASSERT_NE(c, nullptr);
    ASSERT_LT(index, c->count());
    c->setCurrentIndex(index);
    // setCurrentIndex never emits activated, which Qt reserves for a choice by the user. Emitting
    // it here lets handlers bound to that signal run as they do after a real pick, even when the
    // index was already the current one.
    emit c->activated(index);
}

QString ComboText(QWidget* w)
{
    auto* c = qobject_cast<QComboBox*>(w);
    return c ? c->currentText() : QString();
}

// The document written to a file through the archive and read back.
std::unique_ptr<CMXDoc> SaveAndReload(CMXDoc& doc)
{
    // One directory serves the whole process and each call overwrites the same file. That is fine
    // because the reloaded document is read completely before the function returns. The checks are
    // EXPECT and not ASSERT because a fatal assertion needs a function returning void.
    static mxapptest::Sandbox box;
    const std::string path = box.Path("sheet.mxd");
    EXPECT_TRUE(doc.OnSaveDocument(path));
    auto back = std::make_unique<CMXDoc>();
    EXPECT_TRUE(back->OnOpenDocument(path));
    return back;
}

// Undo gives the bytes before the step back, Redo those after it.
void ExpectUndoRedo(SheetDoc& d, const std::vector<uint8_t>& before, const std::vector<uint8_t>& after)
{
    // Expects the step under test to be the latest one on the undo stack, and leaves the document
    // in its changed state. Callers can therefore save and reload it afterwards and still find the
    // new values.
    ASSERT_TRUE(d.undo().Undo());
    EXPECT_TRUE(DocBytes(d.doc) == before);
    ASSERT_TRUE(d.undo().Redo());
    EXPECT_TRUE(DocBytes(d.doc) == after);
}

// Makes a barcode in a box of 25 x 15 mm, positions being hundredths of a millimetre. The variable
// is added to the document before it is linked, and Refresh comes last so that the symbol is laid
// out with its data. Callers use the returned pointer for further set-up and do not delete it.
CDrawBarcode* AddBarcode(CMXDoc& doc, int symbology, const std::string& data, int placement = PlacementBelow)
{
    auto* b = new CDrawBarcode(CRect(500, 500, 3000, 2000));
    b->m_nSymbology = symbology;
    b->m_nPlacement = placement;
    doc.AddObject(b);
    auto* v = new CVariable(data);
    doc.AddVariable(v);
    b->LinkVariable(v);
    b->Refresh();
    return b;
}

// The shortest run of equal pixels across the middle row of a symbol,
// inside its outer edges: the module width in dots.
int NarrowestRun(const barcode::MonoBitmap& bmp)
{
    // INT_MAX stays as the result when neither row holds a change of colour, so an empty bitmap
    // cannot pass for a symbol of some module width.
    int best = INT_MAX;
    // Two rows are scanned, at a third and at half of the height, and the smaller run wins. In a
    // 2D symbol a single row may happen to contain no run of one module.
    for (int y : {bmp.height() / 3, bmp.height() / 2}) {
        int first = -1, last = -1;
        for (int x = 0; x < bmp.width(); ++x)
            if (bmp.isDark(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        // Runs are counted only between the first and last dark pixel, so the white margin does
        // not take part. A run is entered when the colour changes: 3 dark, 3 light, 6 dark gives
        // 3. A row without dark pixels has first = last = -1 and the loop does not start.
        int run = 1;
        for (int x = first + 1; x <= last; ++x) {
            if (bmp.isDark(x, y) == bmp.isDark(x - 1, y)) {
                ++run;
            } else {
                best = std::min(best, run);
                run = 1;
            }
        }
    }
    return best;
}

// Makes a text of 12 pt, m_nSize being hundredths of a point. Face, size and layout mode are set
// before Refresh, which lays the box out from them and the linked data. Some tests pass the mode
// as a number: 1 is the single line and 2 the circle.
CDrawText* AddText(CMXDoc& doc, const std::string& data, const std::string& face, int mode = TextSingleLine)
{
    auto* t = new CDrawText(CRect(500, 500, 4000, 1000));
    t->m_strFace = face;
    t->m_nSize = 1200;
    t->m_nLayoutMode = mode;
    doc.AddObject(t);
    auto* v = new CVariable(data);
    doc.AddVariable(v);
    t->LinkVariable(v);
    t->Refresh();
    return t;
}

// The font tests rely on this face being treated as an outline font, whose sizes are limited but
// not snapped to multiples of printer dots as those of a resident font are.
constexpr const char* kTrueTypeFace = "DejaVu Sans";

// The unit belongs to the application and not to a document, so a test that changes it would alter
// the numbers every later sheet shows. The destructor puts it back even when a failed ASSERT
// leaves the scope early.
struct UnitGuard {
    explicit UnitGuard(int unit) : old(MxApp().m_nUnit) { MxApp().m_nUnit = unit; }
    ~UnitGuard() { MxApp().m_nUnit = old; }
    int old;
};

}  // namespace

// ---- General page ----

TEST(ObjectSheet, GeneralPageMovesTurnsAndFlagsThroughOneStep)
{
    // Setting 266 turns the view by one quarter, and the page shows rotations relative to that:
    // stored rotation 1 appears as 0, and choosing 90 stores 1 + 1 = 2. LastObjectPage is reset so
    // that a page remembered by an earlier test does not decide where this sheet opens.
    SheetDoc d;
    LastObjectPage() = 0;
    d.doc.GetLabelFormat().SetSetting(266, "1");
    CDrawRect* rect = AddRect(d.doc, CRect(1000, 1000, 2000, 1500));
    rect->m_nRotation = 1;
    const auto before = DocBytes(d.doc);
    ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
        auto* page = Show(s, s.GeneralPage());
        EXPECT_EQ(ComboText(page->Control(1817)), "0");  // rotation 1 in a view turned once
        EXPECT_FALSE(page->Control(1818)->isVisibleTo(page));  // no mirror for rectangles
        EXPECT_FALSE(page->Control(1813)->isEnabled());
        SetEdit(page->Control(1804), "12.50");
        SetEdit(page->Control(1803), "3");
        Choose(page->Control(1817), 1);  // 90: absolute rotation 2
        Choose(page->Control(1819), 0);  // opaque
        Click(page->Control(1810));
        EXPECT_TRUE(qobject_cast<QCheckBox*>(page->Control(1810))->isChecked());
        qobject_cast<QPlainTextEdit*>(page->Control(1800))->setPlainText("first\nsecond");
    }));
    const auto after = DocBytes(d.doc);
    ExpectUndoRedo(d, before, after);
    auto back = SaveAndReload(d.doc);
    const CDrawObj* o = back->GetObjectAt(0);
    EXPECT_EQ(o->m_nRotation, 2);
    // The 1000 x 500 rectangle moves to (1250, 300), which puts its centre at (1750, 550). The
    // quarter turn makes it 500 x 1000 about that centre, so left is 1750 - 250 = 1500 and top is
    // 550 - 500 = 50. Turning before moving would give the typed position instead.
    EXPECT_EQ(o->GetNormalizedPosition().left, 1500);  // moved to 12.5, 3 mm, then turned about its centre
    EXPECT_EQ(o->GetNormalizedPosition().top, 50);
    EXPECT_EQ(o->m_bTransparent, 0);
    EXPECT_TRUE(o->IsNoPrint());
    EXPECT_EQ(o->m_strComment, "first\nsecond");
    EXPECT_EQ(o->GetObjectProperty(270), "0");
    EXPECT_EQ(o->GetObjectProperty(271), "0");
}

TEST(ObjectSheet, GeneralPageCases)
{
    {  // A locked object opens with its position edits disabled; clearing the lock enables them.
        SheetDoc d;
        CDrawRect* rect = AddRect(d.doc, CRect(0, 0, 500, 500));
        rect->m_nFlags |= DrawObjLocked;
        // The last argument presses Cancel, since the lock only matters while the sheet is open.
        // Control 1804 is the left position and 1803 the top one.
        d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.GeneralPage());
            EXPECT_FALSE(page->Control(1804)->isEnabled());
            EXPECT_FALSE(page->Control(1803)->isEnabled());
            Click(page->Control(1809));
            EXPECT_TRUE(page->Control(1804)->isEnabled());
            EXPECT_TRUE(page->Control(1803)->isEnabled());
        }, false);
    }
    {  // A position typed in inches.
        SheetDoc d;
        // The guard stays alive over the whole Edit, as both showing and storing the position
        // depend on the current unit.
        UnitGuard inches(1);
        AddRect(d.doc, CRect(0, 0, 500, 500));
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.GeneralPage());
            SetEdit(page->Control(1804), "1.5");
        }));
        // The expected value is written with the same steps of rounding as the conversion: 1.5 x
        // 25.402 x 10000 is 381030, and divided by 100 it rounds to 3810, that is 38.10 mm.
        EXPECT_EQ(d.doc.GetObjectAt(0)->m_position.left, MulDiv(MxTruncToInt(1.5 * 25.402 * 10000), 1, 100));
    }
    {  // Opened and closed unchanged: the rectangle gains properties 270 and 271 as "0".
        SheetDoc d;
        AddRect(d.doc, CRect(0, 0, 500, 500));
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) { Show(s, s.GeneralPage()); }));
        EXPECT_EQ(d.doc.GetObjectAt(0)->GetObjectProperty(270), "0");
        EXPECT_EQ(d.doc.GetObjectAt(0)->GetObjectProperty(271), "0");
        // Again unchanged: now nothing differs and no step is left.
        const int steps = d.undo().GetCount();
        // The first OK stored the two properties and so left a step. This second pass finds them
        // already there, writes the same document, and the step has to vanish from the stack, or
        // Undo would do nothing visible.
        EXPECT_FALSE(d.Edit(0, [](CObjectSheet& s) { Show(s, s.GeneralPage()); }));
        EXPECT_EQ(d.undo().GetCount(), steps);
    }
    {  // Cancel writes nothing.
        SheetDoc d;
        AddRect(d.doc, CRect(0, 0, 500, 500));
        const auto before = DocBytes(d.doc);
        EXPECT_FALSE(d.Edit(0, [](CObjectSheet& s) {
            SetEdit(Show(s, s.GeneralPage())->Control(1804), "30");
        }, false));
        EXPECT_EQ(DocBytes(d.doc), before);
    }
}

// ---- Graphics page ----

TEST(ObjectSheet, GraphicsPageLinesAndRectangles)
{
    {  // An oblique line keeps its angle and start corner when its length doubles.
        SheetDoc d;
        // Both lines span the same rectangle and differ only in which diagonal they follow. Going
        // from 50 to 100 mm doubles both sides to 60 x 80 mm, which leaves the choice of the
        // corner that stays in place.
        AddLine(d.doc, CRect(1000, 1000, 4000, 5000), LineFalling);  // 30 x 40 mm: 50 mm
        AddLine(d.doc, CRect(1000, 1000, 4000, 5000), LineRising);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(d.Edit(i, [](CObjectSheet& s) {
                auto* page = Show(s, s.GraphicsPage());
                EXPECT_EQ(qobject_cast<QLineEdit*>(page->Control(1600))->text(), "50.00");
                EXPECT_FALSE(page->Control(1622)->isEnabled());
                SetEdit(page->Control(1600), "100");
            }));
        // The falling line starts at the top left, so (1000, 1000) stays and the far corner goes
        // to (7000, 9000). The rising line keeps its top right corner at (4000, 1000), so its left
        // edge goes to 4000 - 6000 = -2000. A negative coordinate has to survive saving as well.
        EXPECT_EQ(d.doc.GetObjectAt(0)->m_position, CRect(1000, 1000, 7000, 9000));
        EXPECT_EQ(d.doc.GetObjectAt(1)->m_position, CRect(-2000, 1000, 4000, 9000));
        auto back = SaveAndReload(d.doc);
        EXPECT_EQ(back->GetObjectAt(1)->m_position, CRect(-2000, 1000, 4000, 9000));
    }
    {  // A line without extent gets its new length along x instead of a zero divisor.
        SheetDoc d;
        AddLine(d.doc, CRect(1000, 1000, 1000, 1000), LineFalling);
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) { SetEdit(Show(s, s.GraphicsPage())->Control(1600), "20"); }));
        // The length before is 0, so there is no factor to scale by. 20 mm is added to x alone and
        // the result is a horizontal line from 1000 to 3000.
        EXPECT_EQ(d.doc.GetObjectAt(0)->m_position, CRect(1000, 1000, 3000, 1000));
    }
    {  // Thickness 0 is stored as 1; no colour printer: fill off and disabled, stored unfilled.
        SheetDoc d;
        CDrawRect* rect = AddRect(d.doc, CRect(0, 0, 1000, 1000));
        rect->m_bFill = 1;
        // The stored shape is one this printer cannot draw. The page shows "Rectangle" in a
        // disabled list, yet OK must leave the stored value alone, so that the label still has its
        // rounded shape on another printer. The fill flag, in contrast, is cleared.
        rect->m_nShape = RectRounded;
        const auto before = DocBytes(d.doc);
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.GraphicsPage());
            EXPECT_FALSE(page->Control(1615)->isEnabled());
            EXPECT_FALSE(qobject_cast<QCheckBox*>(page->Control(1615))->isChecked());
            EXPECT_FALSE(page->Control(1616)->isEnabled());
            EXPECT_FALSE(page->Control(1602)->isEnabled());  // no round shapes on this printer
            EXPECT_EQ(ComboText(page->Control(1602)), "Rectangle");
            SetEdit(page->Control(1614), "0");
            SetEdit(page->Control(1613), "25");
            SetEdit(page->Control(1612), "12.5");
        }));
        const auto after = DocBytes(d.doc);
        ExpectUndoRedo(d, before, after);
        auto back = SaveAndReload(d.doc);
        auto* r = static_cast<CDrawRect*>(back->GetObjectAt(0));
        EXPECT_EQ(r->m_nThickness, 1);
        EXPECT_EQ(r->m_bFill, 0);
        EXPECT_EQ(r->m_nShape, RectRounded);
        EXPECT_EQ(r->m_position, CRect(0, 0, 2500, 1250));
    }
}

// ---- Barcode page ----

TEST(ObjectSheet, BarcodePageSymbologyAndModuleWidthDecode)
{
    struct Case {
        int symbology;
        const char* data;
        const char* format;
        const char* expected;
    };
    // The expected text differs from the data only for EAN-13, where the twelve digits get their
    // check digit: the weighted sum of 590123412345 is 83, so 7 is appended to reach 90.
    const Case cases[] = {
        {1, "ABC-123", "Code39", "ABC-123"},
        {2, "Hello 128", "Code128", "Hello 128"},
        {3, "590123412345", "EAN-13", "5901234123457"},
        {4, "12345678", "ITF", "12345678"},
        {5, "CODE 93", "Code93", "CODE 93"},
        {10, "PDF417 on the page", "PDF417", "PDF417 on the page"},
        {11, "QR on the page", "QRCode", "QR on the page"},
        {20, "Matrix 2026", "DataMatrix", "Matrix 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbology);
        SheetDoc d;
        // Each barcode starts as symbology 1 and gets its real type through the page, so the test
        // covers the change of type and not just the drawing of one that was set up directly.
        AddBarcode(d.doc, 1, c.data);
        const auto before = DocBytes(d.doc);
        ASSERT_TRUE(d.Edit(0, [&](CObjectSheet& s) {
            auto* page = Show(s, s.BarcodePage());
            auto* type = qobject_cast<QComboBox*>(page->Control(1215));
            // The entry is looked up by its item data because its place in the list need not match
            // the symbology number.
            Choose(type, type->findData(c.symbology));
            // Entry i stands for i + 1 dots, so index 2 is 3 dots.
            Choose(page->Control(1216), 2);  // 3 dots
        }));
        auto* b = static_cast<CDrawBarcode*>(d.doc.GetObjectAt(0));
        EXPECT_EQ(b->m_nSymbology, c.symbology);
        // The stored width is in 1/100000 inch: 3 dots at 203 dpi are 300000 / 203 = 1477.8,
        // rounded to 1478. Going back with 203 / 100000 gives 3 dots again, which the run measured
        // in the bitmap confirms below.
        EXPECT_EQ(b->m_nModuleWidth, MulDiv(3, 100000, 203));
        const barcode::MonoBitmap bmp = b->MakeBarcodeSymbol(b->GetDataText(0), 0, 0, 0, -1, -1);
        mxtest::DecodeOptions opt;
        opt.format = c.format;
        const auto result = mxtest::DecodeBitmap(bmp, opt);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.text, c.expected);
        EXPECT_EQ(NarrowestRun(bmp), 3);
        ExpectUndoRedo(d, before, DocBytes(d.doc));
        auto back = SaveAndReload(d.doc);
        auto* stored = static_cast<CDrawBarcode*>(back->GetObjectAt(0));
        EXPECT_EQ(stored->m_nSymbology, c.symbology);
        EXPECT_EQ(stored->m_nModuleWidth, MulDiv(3, 100000, 203));
    }
}

TEST(ObjectSheet, BarcodePageCases)
{
    {  // The option table: what each symbology shows of its stored options.
        struct Case {
            int symbology;
            int placement;
            // The options are written straight into the object, because some rows hold values the
            // page itself does not let a user choose. An empty caption in the next fields means
            // that the control must be hidden for that symbology.
            std::function<void(CDrawBarcode&)> set;
            const char* check;  // caption of the option box ("" hidden)
            bool checked;
            const char* other;  // the Other list's selection ("" hidden)
        };
        const Case cases[] = {
            {1, 3, [](CDrawBarcode& b) { b.m_nCheckOption = 2; b.m_bStartStopShown = 1; }, "&Show Start/Stop", true,
             "Module 43"},
            {2, 3, [](CDrawBarcode& b) { b.m_nCodeSet = 4; }, "EAN/&UCC 128", false, "Auto"},
            {3, 0, [](CDrawBarcode& b) { b.m_nAddOnKind = 2; }, "Add On Plu&s", true, "Add On 5"},
            {4, 3, [](CDrawBarcode& b) { b.m_nCheckOption = 1; }, "&Check Code", true, ""},
            {5, 3, [](CDrawBarcode&) {}, "", false, ""},
            {9, 3, [](CDrawBarcode& b) { b.m_nCheckOption = 3; }, "Start/Stop &Visible", false, "Library Check Code"},
            {9, 3, [](CDrawBarcode& b) { b.m_nCheckOption = 2; }, "Start/Stop &Visible", false, "Module 10"},
            {11, 1, [](CDrawBarcode& b) { b.m_nQrLevel = 2; }, "&Model2", true, "Q"},
            {20, 1, [](CDrawBarcode&) {}, "&White on Black", false, "ECC 200"},
            {23, 3, [](CDrawBarcode& b) { b.m_nItf14BearerType = 0; }, "&Check Code", true, "None"},
            {24, 3, [](CDrawBarcode& b) { b.m_nDataBarType = 2; }, "Hol&d To GS1 Specifcations", false, "Stacked"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.symbology << " " << c.other);
            SheetDoc d;
            // Symbology 3 gets twelve digits of its own, since the eight digits used for the
            // others are not enough for EAN-13.
            CDrawBarcode* b = AddBarcode(d.doc, c.symbology, c.symbology == 3 ? "590123412345" : "12345678", c.placement);
            c.set(*b);
            const auto before = DocBytes(d.doc);
            d.Edit(0, [&](CObjectSheet& s) {
                auto* page = Show(s, s.BarcodePage());
                auto* check = qobject_cast<QCheckBox*>(page->Control(1205));
                EXPECT_EQ(check->isVisibleTo(page), *c.check != 0);
                if (*c.check) {
                    EXPECT_EQ(check->text(), c.check);
                    EXPECT_EQ(check->isChecked(), c.checked);
                }
                EXPECT_EQ(page->Control(1211)->isVisibleTo(page), *c.other != 0);
                if (*c.other)
                    EXPECT_EQ(ComboText(page->Control(1211)), c.other);
                // Controls 1223 and 1224 are shared by several symbologies and change their
                // meaning with them. Bearer type 0 leaves nothing to set for either, while the
                // stacked type of symbology 24 uses only the first one.
                if (c.symbology == 23) {  // no bearer: thickness and quiet zone hidden
                    EXPECT_FALSE(page->Control(1223)->isVisibleTo(page));
                    EXPECT_FALSE(page->Control(1224)->isVisibleTo(page));
                }
                if (c.symbology == 24) {  // stacked: the separator, no segments
                    EXPECT_TRUE(page->Control(1223)->isVisibleTo(page));
                    EXPECT_FALSE(page->Control(1224)->isVisibleTo(page));
                }
                if (c.symbology == 11 || c.symbology == 20) {  // 2D: no height, placement None only
                    EXPECT_FALSE(page->Control(1203)->isVisibleTo(page));
                    EXPECT_FALSE(page->Control(1207)->isEnabled());
                    EXPECT_EQ(ComboText(page->Control(1207)), "None");
                }
            });
            // Nothing touched: the stored options stay (a code set that cannot be chosen too).
            auto* after = static_cast<CDrawBarcode*>(d.doc.GetObjectAt(0));
            EXPECT_EQ(after->m_nCheckOption, b->m_nCheckOption);
            // Code set 4 has no entry of its own, so the list shows "Auto". Storing what the list
            // shows would silently change the barcode of a user who only opened the sheet and
            // pressed OK.
            if (c.symbology == 2)
                EXPECT_EQ(after->m_nCodeSet, 4);
            if (c.symbology == 3)
                EXPECT_EQ(after->m_nAddOnKind, 2);
        }
    }
    {  // X dimension list by the driver's largest width; the ratio list in whole dots.
        SheetDoc d;
        CDrawBarcode* b = AddBarcode(d.doc, 1, "12345678");
        b->m_nModuleWidth = 1000;
        // A stored ratio of 2.50 fits no whole number of dots once the narrow bar is 3 dots wide,
        // so the page has to move it to an entry of its list.
        b->m_nRatio = 250;
        const int n = d.doc.GetDriverCapability(10, 1);
        // The test chooses index 2 below, which needs at least three widths.
        ASSERT_GT(n, 2);
        d.Edit(0, [&](CObjectSheet& s) {
            auto* page = Show(s, s.BarcodePage());
            auto* xdim = qobject_cast<QComboBox*>(page->Control(1216));
            EXPECT_EQ(xdim->count(), n);
            EXPECT_EQ(xdim->currentIndex(), 1);  // MulDiv(1000, 203, 100000) = 2 dots
            Choose(xdim, 2);
            auto* ratio = qobject_cast<QComboBox*>(page->Control(1202));
            QStringList texts;
            for (int i = 0; i < ratio->count(); ++i)
                texts << ratio->itemText(i);
            // A wide bar of 6, 7, 8 or 9 dots over a narrow one of 3 gives these four ratios. The
            // stored 2.50 would be 7.5 dots and goes to 8, which is 2.67 at index 2, and OK then
            // stores 267. The list therefore has to be filled again whenever the X dimension
            // changes.
            EXPECT_EQ(texts, (QStringList{"2.00", "2.33", "2.67", "3.00"}));
            EXPECT_EQ(ratio->currentIndex(), 2);
        });
        EXPECT_EQ(static_cast<CDrawBarcode*>(d.doc.GetObjectAt(0))->m_nRatio, 267);
    }
    {  // A module width beyond the list shows the widest entry, never "no selection" (width 0).
        SheetDoc d;
        CDrawBarcode* b = AddBarcode(d.doc, 1, "12345678");
        b->m_nModuleWidth = 90000;
        const int n = d.doc.GetDriverCapability(10, 1);
        d.Edit(0, [&](CObjectSheet& s) {
            auto* xdim = qobject_cast<QComboBox*>(Show(s, s.BarcodePage())->Control(1216));
            // 90000 would be 183 dots at 203 dpi, far past the list. OK then stores the width of
            // the entry shown, n dots, so the barcode ends up with something the printer can do.
            EXPECT_EQ(xdim->currentIndex(), n - 1);
        });
        EXPECT_EQ(static_cast<CDrawBarcode*>(d.doc.GetObjectAt(0))->m_nModuleWidth, MulDiv(n, 100000, 203));
    }
    {  // Placement Below to None removes the Font page; Above adds it again after General.
        SheetDoc d;
        // PlacementDefault prints no text for this barcode either, so the sheet starts without a
        // Font page and the first choice below has to add it.
        AddBarcode(d.doc, 1, "12345678", PlacementDefault);
        LastObjectPage() = 0;
        ASSERT_TRUE(d.Edit(0, [&](CObjectSheet& s) {
            EXPECT_EQ(s.PageCount(), 3);  // Data Source, Barcode, General
            auto* page = Show(s, s.BarcodePage());
            Choose(page->Control(1207), 3);  // Below
            EXPECT_EQ(s.PageCount(), 4);
            // The page is appended at the end while the sheet is open, so the indexes of the pages
            // before it do not move under the user. Only a newly opened sheet puts it in its
            // regular place.
            EXPECT_EQ(s.Page(3), s.FontPage());
            Choose(page->Control(1207), 1);  // None
            EXPECT_EQ(s.PageCount(), 3);
            Choose(page->Control(1207), 2);  // Above
            EXPECT_EQ(s.PageCount(), 4);
            EXPECT_EQ(s.Page(3), s.FontPage());
        }));
        d.Edit(0, [&](CObjectSheet& s) {
            ASSERT_EQ(s.PageCount(), 4);
            EXPECT_EQ(s.Page(2), s.FontPage());  // the next sheet has Font before General
        }, false);
    }
    {  // A height below 1 mm is rewritten as 1 mm; the spin never goes below it.
        SheetDoc d;
        AddBarcode(d.doc, 1, "12345678");
        ASSERT_TRUE(d.Edit(0, [&](CObjectSheet& s) {
            auto* page = Show(s, s.BarcodePage());
            auto* height = qobject_cast<QLineEdit*>(page->Control(1203));
            SetEdit(height, "0.4");
            // The correction hangs on editingFinished, which setText does not emit. Until then the
            // edit may hold a value that is too small, or typing "0.4" on the way to another
            // number would be impossible.
            emit height->editingFinished();
            EXPECT_EQ(height->text(), "1.00");
            auto* spin = qobject_cast<QAbstractSpinBox*>(page->Control(1226));
            // One spin step is 1 mm. Three steps down from 1.00 stay at 1.00, and four steps up
            // from there give 5.00, stored as 500.
            spin->stepBy(-3);
            EXPECT_EQ(height->text(), "1.00");
            spin->stepBy(4);
            EXPECT_EQ(height->text(), "5.00");
        }));
        EXPECT_EQ(static_cast<CDrawBarcode*>(d.doc.GetObjectAt(0))->m_nBarHeight, 500);
    }
}

// ---- Display page ----

TEST(ObjectSheet, DisplayPageLayouts)
{
    {  // Single line, Center: width disabled, no dock list; Full enables the width and shows the docks.
        SheetDoc d;
        CDrawText* t = AddText(d.doc, "Label text", kTrueTypeFace);
        t->m_nAlignment = 2;
        const auto before = DocBytes(d.doc);
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.DisplayPage());
            EXPECT_FALSE(page->Control(1404)->isEnabled());
            EXPECT_FALSE(page->Control(1422)->isVisibleTo(page));
            // Index 3 is the Full alignment and is stored as 3. The dock list belongs to it alone,
            // and its index goes into property 289 as text.
            Choose(page->Control(1400), 3);
            EXPECT_TRUE(page->Control(1404)->isEnabled());
            auto* dock = qobject_cast<QComboBox*>(page->Control(1422));
            EXPECT_TRUE(dock->isVisibleTo(page));
            ASSERT_EQ(dock->count(), 4);
            EXPECT_EQ(dock->itemText(0), "Adjust");
            EXPECT_EQ(dock->itemText(3), "Right");
            Choose(dock, 2);
            SetEdit(page->Control(1404), "50");
        }));
        auto* after = static_cast<CDrawText*>(d.doc.GetObjectAt(0));
        EXPECT_EQ(after->m_nAlignment, 3);
        EXPECT_EQ(after->GetObjectProperty(289), "2");
        ExpectUndoRedo(d, before, DocBytes(d.doc));
        auto back = SaveAndReload(d.doc);
        EXPECT_EQ(static_cast<CDrawText*>(back->GetObjectAt(0))->m_nAlignment, 3);
        EXPECT_EQ(back->GetObjectAt(0)->GetObjectProperty(289), "2");
    }
    {  // The arc is held to 0..360.
        const std::pair<const char*, const char*> arcs[] = {{"400", "360"}, {"-5", "0"}, {"180", "180"}};
        for (const auto& [typed, stored] : arcs) {
            SheetDoc d(0, 300);
            AddText(d.doc, "Round", kTrueTypeFace, 2);
            // The typed angle is limited when OK is pressed and not during typing, so 400 is
            // stored as 360 and -5 as 0. Control 1406 is shared: in the circle layout it holds the
            // arc, in the multi-line layout the custom gap.
            ASSERT_TRUE(d.Edit(0, [&](CObjectSheet& s) { SetEdit(Show(s, s.DisplayPage())->Control(1406), typed); }));
            EXPECT_EQ(d.doc.GetObjectAt(0)->GetObjectProperty(276), stored);
        }
    }
    {  // A circle text in a resident font of a native label opens as single line, Circle disabled.
        SheetDoc d;
        // The stored mode is the circle, which this resident font cannot be set in. Opening and
        // confirming the sheet is enough to store the single line, so here an untouched OK does
        // change the object.
        AddText(d.doc, "Round", "Zebra Font A", 2);
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.DisplayPage());
            EXPECT_FALSE(page->Control(1417)->isEnabled());
            EXPECT_TRUE(qobject_cast<QAbstractButton*>(page->Control(1407))->isChecked());
        }));
        EXPECT_EQ(static_cast<CDrawText*>(d.doc.GetObjectAt(0))->m_nLayoutMode, 1);
    }
    {  // Custom gap shows its edit; back to Double Line hides it and the typed gap is stored.
        SheetDoc d;
        AddText(d.doc, "Lines", kTrueTypeFace, 0);
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.DisplayPage());
            Choose(page->Control(1405), 3);
            EXPECT_TRUE(page->Control(1406)->isVisibleTo(page));
            SetEdit(page->Control(1406), "2.5");
            // The gap edit is hidden after this choice but keeps its text, and OK still reads it:
            // kind 2 and a gap of 250 are stored side by side, ready for a return to the custom
            // gap.
            Choose(page->Control(1405), 2);
            EXPECT_FALSE(page->Control(1406)->isVisibleTo(page));
        }));
        auto* t = static_cast<CDrawText*>(d.doc.GetObjectAt(0));
        EXPECT_EQ(t->m_nLineGapKind, 2);
        EXPECT_EQ(t->m_nLineGap, 250);
    }
    {  // A text turned 90 degrees shows its height as the width.
        SheetDoc d;
        CDrawText* t = AddText(d.doc, "Up", kTrueTypeFace);
        t->m_nRotation = 1;
        // The box is 7 mm wide and 33 mm high on the label. With the text running upwards its
        // reading direction is the 33 mm side, and that is the one the width edit has to show.
        t->m_position = CRect(0, 0, 700, 3300);
        t->m_nAlignment = 3;
        d.Edit(0, [](CObjectSheet& s) {
            EXPECT_EQ(qobject_cast<QLineEdit*>(Show(s, s.DisplayPage())->Control(1404))->text(), "33.00");
        }, false);
    }
}

// ---- Font page ----

TEST(ObjectSheet, FontPageSizesStretchAndResidentFonts)
{
    {  // TrueType sizes are held to 3..1024 pt; 42 pt shows its text with no entry.
        const std::pair<const char*, int> sizes[] = {{"2000", 102400}, {"1", 300}, {"10.5", 1050}};
        for (const auto& [typed, stored] : sizes) {
            SheetDoc d;
            AddText(d.doc, "Sized", kTrueTypeFace);
            ASSERT_TRUE(d.Edit(0, [&](CObjectSheet& s) {
                auto* size = qobject_cast<QComboBox*>(Show(s, s.FontPage())->Control(1102));
                // No editingFinished is emitted here, so these cases check that OK itself limits a
                // size that was typed and never left.
                size->setEditText(typed);
            }));
            EXPECT_EQ(static_cast<CDrawText*>(d.doc.GetObjectAt(0))->m_nSize, stored);
        }
        SheetDoc d;
        AddText(d.doc, "Sized", kTrueTypeFace)->m_nSize = 4200;
        d.Edit(0, [](CObjectSheet& s) {
            auto* size = qobject_cast<QComboBox*>(Show(s, s.FontPage())->Control(1102));
            EXPECT_EQ(size->currentText(), "42.0");
            // The stored size is not in the list, so no entry may be selected. Picking a
            // neighbouring one instead would change the size on OK.
            EXPECT_EQ(size->currentIndex(), -1);
        }, false);
    }
    {  // Stretch steps of a TrueType face.
        // The step grows with the value: it is 0.10 at 1.50 and 0.20 at 1.60. From 9.90 a step of
        // 0.20 would reach 10.10 and is cut to the maximum of 10.00, where further steps have no
        // effect.
        const std::pair<const char*, const char*> steps[] = {
            {"1.50", "1.60"}, {"1.60", "1.80"}, {"9.90", "10.00"}, {"10.00", "10.00"}};
        SheetDoc d;
        AddText(d.doc, "Wide", kTrueTypeFace);
        d.Edit(0, [&](CObjectSheet& s) {
            auto* page = Show(s, s.FontPage());
            auto* edit = qobject_cast<QLineEdit*>(page->Control(1107));
            for (const auto& [from, to] : steps) {
                edit->setText(from);
                qobject_cast<QAbstractSpinBox*>(page->Control(1111))->stepBy(1);
                EXPECT_EQ(edit->text(), to) << from;
            }
        }, false);
    }
    {  // A resident font magnified from 9 dots at 203 dpi: 10 pt snaps to 3 x 9 dots (9.6 pt).
        SheetDoc d;
        AddText(d.doc, "Dots", "Zebra Font A");
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.FontPage());
            auto* size = qobject_cast<QComboBox*>(page->Control(1102));
            size->setFocus();
            size->setEditText("10");
            // The size snaps when editing ends. 10 pt are 28.2 dots at 203 dpi, and the nearest
            // multiple of the 9 dot font is 3 x 9 = 27 dots, which is 9.58 pt and shows as 9.6.
            emit size->lineEdit()->editingFinished();
            EXPECT_GE(size->currentIndex(), 0);
            EXPECT_EQ(size->currentText().left(3), "9.6");
        }));
        const int size = static_cast<CDrawText*>(d.doc.GetObjectAt(0))->m_nSize;
        // The exact value of the dots is stored and not the rounded text: 194400 / 203 rounds to
        // 958, while the 9.6 shown in the list would give 960 and no longer stand for whole dots.
        EXPECT_EQ(size, MulDiv(27 * 7200, 1, 203));  // 27 dots in 1/100 pt
    }
    {  // From a TrueType face to a resident font: underline and strike-out off, gap emptied,
       // white on black only where the printer prints it.
        SheetDoc d;
        CDrawText* t = AddText(d.doc, "Switch", kTrueTypeFace);
        t->m_bUnderline = 1;
        t->m_bStrikeOut = 1;
        // Bit 4 is the white on black flag checked again after the edit. It is set together with
        // underline and strike-out so that every attribute the resident font cannot print has
        // something to lose.
        t->m_nStyle = 4 | 1;
        t->Refresh();
        const auto before = DocBytes(d.doc);
        const bool reverse = d.doc.GetDriverCapability(3) == 1;
        // Fixes the premise of the case. The comparisons with reverse below expect "off" on this
        // printer, and the test should stop here if the driver's answer ever changes, as it would
        // then check something else.
        ASSERT_FALSE(reverse);  // this printer prints no white-on-black resident text
        ASSERT_TRUE(d.Edit(0, [&](CObjectSheet& s) {
            auto* page = Show(s, s.FontPage());
            auto* names = qobject_cast<QComboBox*>(page->Control(1100));
            EXPECT_TRUE(page->Sample()->HasSampleFont());
            EXPECT_EQ(page->Sample()->SampleFont().lfWeight, 700);  // white on black keeps the sample bold
            Choose(names, names->findText("Zebra Font B"));
            EXPECT_FALSE(page->Control(1105)->isEnabled());
            EXPECT_FALSE(page->Control(1104)->isEnabled());
            EXPECT_TRUE(qobject_cast<QLineEdit*>(page->Control(1112))->text().isEmpty());
            EXPECT_EQ(page->Control(1106)->isEnabled(), reverse);
        }));
        // The object is fetched from the document again after the step instead of trusting the
        // pointer taken before it.
        t = static_cast<CDrawText*>(d.doc.GetObjectAt(0));
        EXPECT_EQ(t->m_strFace, "Zebra Font B");
        EXPECT_EQ(t->m_bUnderline, 0);
        EXPECT_EQ(t->m_bStrikeOut, 0);
        EXPECT_EQ((t->m_nStyle & 4) != 0, reverse);
        ExpectUndoRedo(d, before, DocBytes(d.doc));
        auto back = SaveAndReload(d.doc);
        EXPECT_EQ(static_cast<CDrawText*>(back->GetObjectAt(0))->m_strFace, "Zebra Font B");
        EXPECT_EQ(static_cast<CDrawText*>(back->GetObjectAt(0))->m_bUnderline, 0);
    }
}

TEST(ObjectSheet, FontNamesCarryThePictureOfTheirKind)
{
    // A native label lists the printer's resident faces among the TrueType
    // and OpenType ones; the kinds share their pictures, each item the one of
    // its own kind.
    mxapptest::EnsureApplication();
    SheetDoc native;
    CFontNameCombo names;
    // Filter 0 lists every kind. Filter 1 or 2 would leave a single kind, and the comparison of
    // pictures would then show little.
    names.Fill(&native.doc.GetFontCatalog(), 0);
    std::set<int> kinds;
    for (int i = 0; i < names.count(); ++i) {
        const int kind = names.itemData(i).toInt();
        kinds.insert(kind);
        // QIcon has no comparison of its own, so both icons are drawn at the same size and their
        // pixels are compared.
        EXPECT_EQ(names.itemIcon(i).pixmap(15, 12).toImage(), CFontNameCombo::KindIcon(kind).pixmap(15, 12).toImage())
            << names.itemText(i).toStdString();
    }
    // Guards the loop above: with only one kind in the list it would pass even if all items had
    // the same picture.
    EXPECT_GE(kinds.size(), 2u);
    EXPECT_TRUE(kinds.count(FontKindDevice));
}

TEST(ObjectSheet, FontControls)
{
    mxapptest::EnsureApplication();
    {  // Filters: resident fonts only on a native label; none through the system driver.
        SheetDoc native;
        CFontNameCombo names;
        names.Fill(&native.doc.GetFontCatalog(), 2);
        EXPECT_GT(names.count(), 0);
        for (int i = 0; i < names.count(); ++i)
            EXPECT_EQ(names.itemData(i).toInt(), FontKindDevice);
        // The second fixture covers the same combo with a system driver label. Refilling must drop
        // the resident fonts of the first label, which the count of 0 shows. Filter 7 matches no
        // kind and empties the list as well.
        SheetDoc gdi(0, 300);
        names.Fill(&gdi.doc.GetFontCatalog(), 2);
        EXPECT_EQ(names.count(), 0);
        names.Fill(&gdi.doc.GetFontCatalog(), 1);
        EXPECT_GT(names.count(), 0);
        names.Fill(&gdi.doc.GetFontCatalog(), 7);
        EXPECT_EQ(names.count(), 0);
    }
    {  // Samples by charset; a font that cannot be made keeps the previous sample; a wide one starts left.
        EXPECT_EQ(CFontSampleStatic::GetSampleText(136), QString::fromUtf8("繁體中文ABCD0123"));
        EXPECT_EQ(CFontSampleStatic::GetSampleText(134), QString::fromUtf8("简体中文ABCD0123"));
        EXPECT_EQ(CFontSampleStatic::GetSampleText(0), "ABCDefgh0123");
        CFontSampleStatic sample;
        sample.resize(300, 40);
        LOGFONT f;
        std::strcpy(f.lfFaceName, "WenQuanYi Micro Hei");
        // A negative height asks for the character height in pixels, so the first sample of 16
        // pixels fits the 300 pixel box with room on both sides and its origin lies to the right
        // of 0.
        f.lfHeight = -16;
        f.lfCharSet = 136;
        sample.SetSampleFont(f, 0);
        EXPECT_GT(sample.TextOrigin().x(), 0);  // centred
        // A LOGFONT without a face name cannot be made into a font. The control keeps the previous
        // one, which the charset 136 still proves, so the sample does not go blank while the user
        // is between two choices.
        LOGFONT none;
        sample.SetSampleFont(none, 0);
        EXPECT_EQ(sample.SampleFont().lfCharSet, 136);
        f.lfHeight = -60;
        sample.SetSampleFont(f, 0);
        // At 60 pixels the sample is wider than the 120 pixel box. Centring it would give a
        // negative origin and cut off its beginning, so it starts at 0.
        sample.resize(120, 80);
        EXPECT_EQ(sample.TextOrigin().x(), 0);
        QImage shot(sample.size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        sample.render(&shot);
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 128;
        EXPECT_GT(dark, 50);  // the CJK sample is drawn, not boxes of nothing
    }
}

// ---- Picture page ----

namespace {
// Writes a picture of black columns, one in every four pixels, in the format that the extension of
// the name selects. The directory is static, so the file stays readable as long as the process
// runs, also for documents that only link to it. Different pictures need different names.
std::string WritePicture(const std::string& name, int w, int h)
{
    static mxapptest::Sandbox box;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int x = 0; x < w; x += 4)
        for (int y = 0; y < h; ++y)
            img.setPixel(x, y, qRgb(0, 0, 0));
    const std::string path = box.Path(name);
    EXPECT_TRUE(img.save(QString::fromStdString(path)));
    return path;
}

// The natural size is given by the caller and no file is read, since neither a path nor a Refresh
// is set here. 0 x 0 makes a picture of unknown size. A test that wants the real size sets the
// path and calls Refresh itself.
CDrawPicture* AddPicture(CMXDoc& doc, int w, int h, int naturalW, int naturalH, int mode, int keep)
{
    auto* p = new CDrawPicture(CRect(1000, 1000, 1000 + w, 1000 + h));
    p->m_nSource = PictureLinked;
    p->m_nNaturalWidth = naturalW;
    p->m_nNaturalHeight = naturalH;
    p->m_nSizeMode = mode;
    p->m_bKeepProportion = keep;
    doc.AddObject(p);
    return p;
}

QString EditText(QWidget* w)
{
    auto* e = qobject_cast<QLineEdit*>(w);
    return e ? e->text() : QString();
}
}  // namespace

TEST(ObjectSheet, PicturePageSizes)
{
    {  // A 100 x 50 mm picture in a 50 x 50 mm object, Scale with Keep Proportion: 50 x 25 mm.
        SheetDoc d;
        // The factors of the two sides would be 50 / 100 and 50 / 50. Keeping the proportion means
        // taking the smaller one, 0.5, which gives 50 x 25 mm inside the square box.
        AddPicture(d.doc, 5000, 5000, 10000, 5000, PictureKeepScale, 1);
        d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.PicturePage());
            EXPECT_EQ(EditText(page->Control(1304)), "50.00");
            EXPECT_EQ(EditText(page->Control(1305)), "25.00");
            // Original Size: the fields off, Keep Proportion checked, the picture's size at 100 %.
            Choose(page->Control(1314), 0);
            EXPECT_FALSE(page->Control(1304)->isEnabled());
            EXPECT_FALSE(page->Control(1311)->isEnabled());
            EXPECT_TRUE(qobject_cast<QCheckBox*>(page->Control(1311))->isChecked());
            EXPECT_EQ(EditText(page->Control(1304)), "100.00");
            EXPECT_EQ(EditText(page->Control(1300)), "100");
            EXPECT_EQ(EditText(page->Control(1301)), "100");
        }, false);
    }
    {  // Typed sizes follow the proportion; 0 changes nothing; an unreadable file changes nothing.
        SheetDoc d;
        const std::string file = WritePicture("typed.png", 200, 100);
        CDrawPicture* pic = AddPicture(d.doc, 4000, 2000, 0, 0, PictureKeepScale, 1);
        pic->m_strPath = file;
        pic->Refresh();
        // The natural size depends on the resolution read from the file, so the expectations below
        // are computed from it and not written as fixed numbers.
        const int pw = pic->m_nNaturalWidth;
        const int ph = pic->m_nNaturalHeight;
        ASSERT_GT(pw, 0);
        const auto before = DocBytes(d.doc);
        ASSERT_TRUE(d.Edit(0, [&](CObjectSheet& s) {
            auto* page = Show(s, s.PicturePage());
            const int w = page->Data().width;
            auto* width = qobject_cast<QLineEdit*>(page->Control(1304));
            width->setText("0");
            // The page listens to textEdited, which setText does not emit, so it is sent by hand.
            // A width of 0 occurs while a user is still typing and must not reach the data, where
            // it would also ruin the height through the proportion.
            emit width->textEdited("0");
            EXPECT_EQ(page->Data().width, w);
            EXPECT_FALSE(page->LoadPicture("/nonexistent/picture.png"));
            EXPECT_EQ(page->Data().pictureWidth, pw);
            auto* percent = qobject_cast<QLineEdit*>(page->Control(1300));
            percent->setText("150");
            emit percent->textEdited("150");
            EXPECT_EQ(page->Data().width, MulDiv(pw, 150, 100));
            // With 150 % the width becomes 1.5 pw and the height follows from the new width, ph x
            // width / pw, so the second percentage reads 150 too without having been typed.
            EXPECT_EQ(page->Data().height, MulDiv(ph, MulDiv(pw, 150, 100), pw));
            EXPECT_EQ(EditText(page->Control(1301)), "150");
        }));
        EXPECT_EQ(d.doc.GetObjectAt(0)->GetNormalizedPosition().Width(), MulDiv(pw, 150, 100));
        ExpectUndoRedo(d, before, DocBytes(d.doc));
    }
    {  // A picture without a size: no percentages, no factors, the sizes kept.
        SheetDoc d;
        AddPicture(d.doc, 3000, 2000, 0, 0, PictureKeepScale, 1);
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.PicturePage());
            EXPECT_TRUE(EditText(page->Control(1300)).isEmpty());
            EXPECT_TRUE(EditText(page->Control(1301)).isEmpty());
            // Keep Proportion goes off and the mode changes back and forth to Original Size. With
            // a natural size of 0 each of these steps could divide by zero or set the object to
            // nothing, so the 30 x 20 mm of the object have to remain.
            Click(page->Control(1311));
            Choose(page->Control(1314), 2);
            Choose(page->Control(1314), 0);
            EXPECT_EQ(EditText(page->Control(1304)), "30.00");
            EXPECT_EQ(EditText(page->Control(1305)), "20.00");
            Choose(page->Control(1315), 5);
            EXPECT_EQ(page->Data().width, 3000);
            EXPECT_EQ(page->Data().height, 2000);
        }));
        EXPECT_EQ(static_cast<CDrawPicture*>(d.doc.GetObjectAt(0))->m_nAnchor, 5);
    }
    {  // A file through the preview dialog: its size and the object's by the scale mode, saved and read back.
        SheetDoc d;
        const std::string file = WritePicture("wide.png", 400, 100);
        AddPicture(d.doc, 2000, 2000, 2000, 2000, PictureNaturalSize, 1);
        ModalDialogRunner sheetRunner;
        ASSERT_TRUE(d.Edit(0, [&](CObjectSheet& s) {
            auto* page = Show(s, s.PicturePage());
            // The sheet already runs inside the runner installed by Edit, which would reject the
            // file dialog. It is replaced for the one click that opens that dialog, and put back
            // before the sheet goes on to its OK button.
            sheetRunner = SetModalDialogRunner([&](QDialog& dlg) {
                auto* files = qobject_cast<CPreviewPictureDlg*>(&dlg);
                if (!files)
                    return int(QDialog::Rejected);
                EXPECT_FALSE(files->PreviewOn());
                EXPECT_FALSE(files->Preview()->HasPicture());
                files->selectFile(QString::fromStdString(file));
                return int(QDialog::Accepted);
            });
            Click(page->Control(1310));
            SetModalDialogRunner(sheetRunner);
            EXPECT_GT(page->Data().pictureWidth, 0);
            EXPECT_EQ(page->Data().width, page->Data().pictureWidth);
            // The file is 400 x 100 pixels, so the width is four times the height. Both are
            // rounded to whole units, and an error in the height counts four times, hence the
            // tolerance.
            EXPECT_NEAR(page->Data().pictureWidth, 4 * page->Data().pictureHeight, 4);
        }));
        auto back = SaveAndReload(d.doc);
        auto* p = static_cast<CDrawPicture*>(back->GetObjectAt(0));
        EXPECT_EQ(p->m_strPath, file);
        EXPECT_NEAR(p->GetNormalizedPosition().Width(), 4 * p->GetNormalizedPosition().Height(), 4);
    }
}

TEST(ObjectSheet, PicturePreviewFitsThePicture)
{
    mxapptest::EnsureApplication();
    CPreviewPictureDlg dlg(true, "BMP", QString(), ResText(14018));
    EXPECT_EQ(dlg.nameFilters().size(), 9);
    EXPECT_FALSE(dlg.PreviewOn());
    CPicturePreview* box = dlg.Preview();
    EXPECT_FALSE(box->HasPicture());
    const std::string wide = WritePicture("w400.png", 400, 100);
    const std::string small = WritePicture("s40.png", 40, 20);
    ASSERT_TRUE(box->LoadPicture(QString::fromStdString(wide)));
    // The picture area is 85 x 69 pixels inside a border of 1. The 400 x 100 picture shrinks to 85
    // x 21 and is centred vertically at 1 + 24 = 25.
    EXPECT_EQ(box->PictureRect(), QRect(1, 1 + (69 - 21) / 2, 85, 21));
    ASSERT_TRUE(box->LoadPicture(QString::fromStdString(small)));
    // The small picture already fits and is not enlarged. It is centred in both directions, at x =
    // 1 + 22 = 23 and y = 1 + 24 = 25.
    EXPECT_EQ(box->PictureRect(), QRect(1 + (85 - 40) / 2, 1 + (69 - 20) / 2, 40, 20));
    // A failed load empties the preview, unlike LoadPicture of the page, which keeps the picture
    // it had.
    EXPECT_FALSE(box->LoadPicture("/nonexistent.png"));
    EXPECT_FALSE(box->HasPicture());
    // With the preview on, a folder change clears the box.
    dlg.PreviewCheck()->click();
    EXPECT_TRUE(dlg.PreviewOn());
    box->LoadPicture(QString::fromStdString(small));
    emit dlg.directoryEntered("/tmp");
    EXPECT_FALSE(box->HasPicture());
}

// ---- Layout ----

namespace {
// Every shown control of the page lies inside it, overlaps no other shown
// control (a frame and what it holds aside) and is as wide as its text needs.
void ExpectPageLaidOut(CPageBase* page, const char* language)
{
    SCOPED_TRACE(testing::Message() << language << " page " << page->DialogId());
    std::vector<QWidget*> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        bool numeric = false;
        w->objectName().toInt(&numeric);
        // Dialog controls carry their number as object name. Inner widgets of Qt, such as
        // viewports and the edit of a combo box, have other names and are left out, as they would
        // overlap their owner. isVisibleTo also leaves out controls the page itself has hidden.
        if (numeric && w->isVisibleTo(page))
            controls.push_back(w);
    }
    ASSERT_FALSE(controls.empty());
    const QRect inside = page->rect();
    for (QWidget* w : controls) {
        // Controls may sit inside a frame, so their positions are mapped to the page before
        // anything is compared.
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(r)) << w->objectName().toStdString();
        // A label that wraps takes the width it is given and grows in height, so its width says
        // nothing about cut text.
        if (qobject_cast<QLabel*>(w) && qobject_cast<QLabel*>(w)->wordWrap())
            continue;
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            // A frame and a control inside it always overlap, so such pairs are passed over.
            // Controls that merely touch are accepted, because QRect::intersects needs a shared
            // pixel.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect ra(a->mapTo(page, QPoint(0, 0)), a->size());
            const QRect rb(b->mapTo(page, QPoint(0, 0)), b->size());
            EXPECT_FALSE(ra.intersects(rb)) << a->objectName().toStdString() << " and " << b->objectName().toStdString();
        }
}

void ExpectSheetsLaidOut(const char* language)
{
    SheetDoc d;
    AddBarcode(d.doc, 1, "12345678", PlacementBelow);
    AddText(d.doc, "Text", kTrueTypeFace, TextMultiLine);
    AddPicture(d.doc, 2000, 2000, 2000, 2000, PictureKeepScale, 1);
    AddRect(d.doc, CRect(0, 0, 1000, 1000));
    AddLine(d.doc, CRect(0, 0, 1000, 1000), LineFalling);
    // The count has to match the five objects added above, one for each kind of sheet, and the
    // index is the position at which the object was added.
    for (int i = 0; i < 5; ++i)
        d.Edit(i, [&](CObjectSheet& s) {
            const QString caption = s.windowTitle();
            // Setting the texts again must not lose the caption, which depends on the kind of
            // object. The size is adjusted after it, since longer texts may need a larger sheet.
            s.RetranslateTexts();
            EXPECT_EQ(s.windowTitle(), caption);
            s.adjustSize();
            for (int p = 0; p < s.PageCount(); ++p) {
                s.SetCurrentPage(p);
                // Lets pending layout events run, so that the geometry checked next is that of the
                // page now in front.
                QCoreApplication::processEvents();
                ExpectPageLaidOut(s.Page(p), language);
            }
        }, false);
}
}  // namespace

TEST(ObjectSheet, PagesLaidOutInEnglishAndGerman)
{
    ExpectSheetsLaidOut("English");
    LanguagePack pack;
    ASSERT_EQ(LoadPackFile(mxapptest::TestDataPath("MxResDeu.lng"), pack), PackStatus::Ok);
    ApplyLanguagePack(&pack);
    // Proves that the pack is in force. Without it the second pass could measure the English texts
    // again and pass for the wrong reason.
    EXPECT_EQ(DialogText(206, 1809), QString::fromUtf8("Position &sperren"));
    ExpectSheetsLaidOut("German");
    // The pack is a local object but is applied to the whole application, so it has to be taken
    // out before it goes out of scope and before other tests read English texts.
    ApplyLanguagePack(nullptr);
}

// ---- A shared variable ----

TEST(ObjectSheet, SharedVariableChangesEveryObjectThatShowsIt)
{
    SheetDoc d;
    CDrawText* first = AddText(d.doc, "old", kTrueTypeFace);
    CVariable* shared = first->GetVariables()[0];
    shared->m_strName = "Lot";
    auto* second = new CDrawBarcode(CRect(500, 3000, 3000, 4500));
    d.doc.AddObject(second);
    // The variable already belongs to the document through AddText, so it is linked here and not
    // added a second time.
    second->LinkVariable(shared);
    second->Refresh();
    first->Refresh();
    const auto before = DocBytes(d.doc);
    const CRect firstRect = first->m_position;
    // The sheet of the text edits the variable on its data page, and its comment.
    ASSERT_TRUE(d.Edit(0, [&](CObjectSheet& s) {
        // The sheet edits a working copy that remembers its source object. The change of the
        // shared variable must still reach the second object, which this sheet knows nothing
        // about.
        ASSERT_EQ(s.WorkingCopy().source, first);
        Show(s, s.DataSourcePage())->DisplayEdit()->setPlainText("NEW-LOT-4711");
        qobject_cast<QPlainTextEdit*>(Show(s, s.GeneralPage())->Control(1800))->setPlainText("lot text");
    }));
    EXPECT_EQ(first->GetDataText(0), "NEW-LOT-4711");
    EXPECT_EQ(second->GetDataText(0), "NEW-LOT-4711");
    EXPECT_NE(first->m_position, firstRect);  // re-laid out for the longer data
    const auto after = DocBytes(d.doc);
    ExpectUndoRedo(d, before, after);
    auto back = SaveAndReload(d.doc);
    ASSERT_EQ(back->GetObjects().size(), 2u);
    // The pointers are compared and not just the texts: the archive has to bring back one variable
    // with two users, since two equal copies would drift apart with the next edit.
    EXPECT_EQ(back->GetObjectAt(0)->GetVariables()[0], back->GetObjectAt(1)->GetVariables()[0]);
    EXPECT_EQ(back->GetObjectAt(1)->GetDataText(0), "NEW-LOT-4711");
    EXPECT_EQ(back->GetObjectAt(0)->m_strComment, "lot text");
}

TEST(ObjectSheet, StartPageCaptionsAndLocaleFreeNumbers)
{
    SheetDoc d;
    AddText(d.doc, "one", kTrueTypeFace);
    AddText(d.doc, "two", kTrueTypeFace);
    AddLine(d.doc, CRect(0, 0, 1000, 0), LineHorizontal);
    // 0 means that no page is remembered, so the first sheet opens on its first page. Afterwards
    // the dialog number of the page shown last is kept across sheets, 209 for the data source and
    // 207 for the display page, even when a sheet is cancelled.
    LastObjectPage() = 0;
    auto current = [](CObjectSheet& s) { return s.Page(s.CurrentPage()); };
    d.Edit(0, [&](CObjectSheet& s) {
        EXPECT_EQ(s.windowTitle(), "Text Property");
        EXPECT_EQ(current(s), s.DataSourcePage());  // the first page of a text
        EXPECT_EQ(LastObjectPage(), 209);
        Show(s, s.DisplayPage());
        EXPECT_EQ(LastObjectPage(), 207);
    }, false);
    d.Edit(1, [&](CObjectSheet& s) {
        EXPECT_EQ(current(s), s.DisplayPage());  // the page shown last
        Show(s, s.FontPage());
    }, false);
    d.Edit(2, [&](CObjectSheet& s) {
        EXPECT_EQ(s.windowTitle(), "Line Property");
        // The remembered Font page does not exist for a line, so the sheet falls back to its own
        // first page.
        EXPECT_EQ(current(s), s.GraphicsPage());  // the line has no Font page
    }, false);

    // Numbers keep '.' decimals whatever the user's locale says.
    if (!setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    AddBarcode(d.doc, 1, "12345678");
    d.Edit(3, [&](CObjectSheet& s) {
        auto* page = Show(s, s.BarcodePage());
        EXPECT_EQ(ComboText(page->Control(1202)).indexOf('.'), 1);
        SetEdit(Show(s, s.GeneralPage())->Control(1804), "12.5");
    });
    // The locale holds for the whole process and is reset before the result is checked. A
    // conversion that followed the German locale would stop at the point in "12.5" and give 1200
    // instead of 1250.
    setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(d.doc.GetObjectAt(3)->GetNormalizedPosition().left, 1250);
}

TEST(ObjectSheet, SimplifiedChineseListsAddChineseNames)
{
    SheetDoc d;
    AddBarcode(d.doc, 24, "0123456789012");
    AddText(d.doc, "size", kTrueTypeFace)->m_nSize = 4200;
    // The row is set after the objects are made and applies to each sheet opened from here on. It
    // is process-wide, so it is changed again further down before the last sheet.
    SetDialogLanguageRow(kSimplifiedChineseRow);
    d.Edit(0, [](CObjectSheet& s) {
        auto* type = qobject_cast<QComboBox*>(Show(s, s.BarcodePage())->Control(1215));
        EXPECT_EQ(type->currentText(), QString::fromUtf8("RSS 条码"));
        EXPECT_EQ(type->itemText(type->findData(22)), QString::fromUtf8("汉信码"));
    }, false);
    d.Edit(1, [](CObjectSheet& s) {
        auto* size = qobject_cast<QComboBox*>(Show(s, s.FontPage())->Control(1102));
        // The 31 entries are the 16 of the other language row and 15 more named sizes. One of
        // these equals 42 pt, so the same text that has no entry in the short list is shown here
        // by name.
        EXPECT_EQ(size->count(), 31);
        EXPECT_EQ(size->currentText(), QString::fromUtf8("初号"));  // the named size wins over 42 pt
    }, false);
    SetDialogLanguageRow(2);
    d.Edit(1, [](CObjectSheet& s) {
        auto* size = qobject_cast<QComboBox*>(Show(s, s.FontPage())->Control(1102));
        EXPECT_EQ(size->count(), 16);
        EXPECT_EQ(size->currentText(), "42.0");
    }, false);
}

TEST(ObjectSheet, ModuleWidthWithoutAnEntryIsKept)
{
    // A label without a driver offers no module widths: the list stays empty
    // and the stored width is never replaced by one derived from no entry.
    SheetDoc d(1, 203, false);
    ASSERT_EQ(d.doc.GetDriverCapability(10, 1), 0);
    CDrawBarcode* b = AddBarcode(d.doc, 1, "12345678");
    b->m_nModuleWidth = 1500;
    ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
        auto* page = Show(s, s.BarcodePage());
        EXPECT_EQ(qobject_cast<QComboBox*>(page->Control(1216))->count(), 0);
        // Another field is changed so that OK really writes the barcode back. Without that the
        // kept module width would prove nothing, as there might be no step at all.
        SetEdit(page->Control(1203), "20");
    }));
    EXPECT_EQ(static_cast<CDrawBarcode*>(d.doc.GetObjectAt(0))->m_nModuleWidth, 1500);
    EXPECT_EQ(static_cast<CDrawBarcode*>(d.doc.GetObjectAt(0))->m_nBarHeight, 2000);
}

TEST(ObjectSheet, RoundShapesColoursAndBarcodeAlignment)
{
    {  // A printer with colours and round shapes: roundness shows for Round Rectangle, fill colour follows Fill.
        SheetDoc d(0, 300);
        // The case needs a driver that reports both abilities, so it is skipped where the system
        // driver has neither to offer.
        if (d.doc.GetDriverCapability(5) != 1 || d.doc.GetDriverCapability(4) == 0)
            GTEST_SKIP() << "the system driver draws no round shapes or colours";
        AddRect(d.doc, CRect(0, 0, 2000, 1000));
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.GraphicsPage());
            EXPECT_FALSE(page->Control(1618)->isVisibleTo(page));
            // Index 1 is the round rectangle. Its roundness of 3 mm is stored for both directions
            // of the corner as 300.
            Choose(page->Control(1602), 1);
            EXPECT_TRUE(page->Control(1618)->isVisibleTo(page));
            SetEdit(page->Control(1618), "3");
            EXPECT_FALSE(page->Control(1617)->isEnabled());
            Click(page->Control(1615));
            EXPECT_TRUE(page->Control(1617)->isEnabled());
        }));
        auto* r = static_cast<CDrawRect*>(d.doc.GetObjectAt(0));
        EXPECT_EQ(r->m_nShape, RectRounded);
        EXPECT_EQ(r->m_sizeCorner, CSize(300, 300));
        EXPECT_EQ(r->m_bFill, 1);
    }
    {  // A barcode's alignment in its box goes to properties 270 and 271; it can be mirrored.
        SheetDoc d;
        AddBarcode(d.doc, 2, "ALIGN");
        ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
            auto* page = Show(s, s.GeneralPage());
            EXPECT_TRUE(page->Control(1813)->isEnabled());
            EXPECT_TRUE(page->Control(1818)->isVisibleTo(page));
            // The list index is stored as it is, as text, in property 270 for the first list and
            // 271 for the second. A rectangle gets "0" in both, since its lists are disabled.
            Choose(page->Control(1813), 2);
            Choose(page->Control(1814), 1);
            Choose(page->Control(1818), 1);
        }));
        CDrawObj* b = d.doc.GetObjectAt(0);
        EXPECT_EQ(b->GetObjectProperty(270), "2");
        EXPECT_EQ(b->GetObjectProperty(271), "1");
        EXPECT_EQ(b->GetMirrorMode(), 1);
    }
}

TEST(ObjectSheet, AGroupHasTheGeneralPageAlone)
{
    SheetDoc d;
    // The group box covers exactly its two members, which lie side by side. Moving it from 10 to
    // 20 mm has to shift each member by the same 1000, from 1000 to 2000 and from 2000 to 3000, or
    // they would no longer fill the box.
    auto* group = new CDrawGroup(CRect(1000, 1000, 3000, 2000));
    group->AddMember(new CDrawRect(CRect(1000, 1000, 2000, 2000)));
    group->AddMember(new CDrawRect(CRect(2000, 1000, 3000, 2000)));
    d.doc.AddObject(group);
    ASSERT_TRUE(d.Edit(0, [](CObjectSheet& s) {
        EXPECT_TRUE(s.windowTitle().isEmpty());
        ASSERT_EQ(s.PageCount(), 1);
        SetEdit(Show(s, s.GeneralPage())->Control(1804), "20");
    }));
    ASSERT_EQ(group->GetMembers().size(), 2u);
    EXPECT_EQ(group->GetNormalizedPosition().left, 2000);
    EXPECT_EQ(group->GetMembers()[0]->GetNormalizedPosition().left, 2000);
    EXPECT_EQ(group->GetMembers()[1]->GetNormalizedPosition().left, 3000);
}
