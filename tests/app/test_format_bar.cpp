// The format bar of the real main window on a real document: the font name
// and size boxes follow the selection and send the chosen face or size as
// one undo step, the style, colour and alignment buttons are enabled and
// pressed by the selection and the label's printer, a resident ZPL font
// chosen in the bar snaps the size and prints as that font at that size.
#include "app/formatbar.h"
#include "dialogs/dialogrunner.h"
#include "dialogs/pagehelpers.h"
#include "drivers/zpl_support.h"
#include "model/drawbarcode.h"
#include "model/drawpicture.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/labelsettings.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "print/printer_language.h"
#include "res/menus.h"
#include "test_tools_support.h"

#include <QAction>
#include <QAbstractItemView>
#include <QColorDialog>
#include <QLineEdit>

using namespace toolstest;

namespace {

enum : unsigned {
    kBold = 32870,
    kItalic = 32871,
    kUnderline = 32872,
    kColour = 32873,
    kLeft = 32874,
    kCenter = 32875,
    kRight = 32876,
    kFull = 32877,
    kReverse = 32878,
};

std::vector<uint8_t> Bytes(CMXDoc& doc)
{
    CArchive ar;
    doc.Serialize(ar);
    return ar.GetBuffer();
}

CDrawText* AddText(CMXDoc& doc, const CRect& r, const std::string& face, int size, const std::string& data = "Text")
{
    auto* text = new CDrawText(r);
    doc.AddObject(text);
    text->m_strFace = face;
    text->m_nSize = size;
    auto* var = new CVariable(data);
    doc.AddVariable(var);
    text->LinkVariable(var);
    text->Refresh();
    return text;
}

CDrawBarcode* AddBarcode(CMXDoc& doc, const CRect& r, int placement, const std::string& face)
{
    auto* code = new CDrawBarcode(r);
    doc.AddObject(code);
    code->m_nPlacement = placement;
    code->m_strFace = face;
    code->m_nSize = 900;
    auto* var = new CVariable(std::string("12345"));
    doc.AddVariable(var);
    code->LinkVariable(var);
    code->Refresh();
    return code;
}

// Two TrueType faces of the system's catalogue.
std::pair<std::string, std::string> TwoFaces(const CMXDoc& doc)
{
    std::vector<std::string> faces;
    const FontCatalog& c = doc.GetFontCatalog();
    for (int i = 0; i < c.GetCount() && faces.size() < 2; ++i)
        if (c.GetAt(i)->IsTrueType() && c.GetAt(i)->GetFaceName().find_first_of("\n") == std::string::npos)
            faces.push_back(c.GetAt(i)->GetFaceName());
    return faces.size() == 2 ? std::make_pair(faces[0], faces[1]) : std::make_pair(std::string(), std::string());
}

// The label prints on a 203 dpi ZPL printer: its resident fonts join the
// catalogue and the ZPL driver answers the capabilities.
void MakeZplLabel(CMXDoc& doc)
{
    CLabelFormat& f = doc.GetLabelFormat();
    f.m_nPrinterLanguage = LanguageZpl;
    f.m_strPrinterName = "zpl";
    f.m_nResolutionX = f.m_nResolutionY = 203;
    f.SetSetting(kSettingPrintThroughDriver, "");
    doc.OnPrinterChanged();
}

struct Bar {
    Designer& d;
    CFormatBar* bar;
    explicit Bar(Designer& designer) : d(designer), bar(designer.frame->FormatBar()) {}
    QComboBox* Font() const { return bar->FontCombo(); }
    QComboBox* Size() const { return bar->SizeCombo(); }
    void Select(std::initializer_list<CDrawObj*> objects)
    {
        d.view->SelectDrawObject(nullptr, false, false);
        for (CDrawObj* o : objects)
            d.view->SelectDrawObject(o, true, false);
        bar->UpdateControls();
        d.frame->UpdateCommandUI();
    }
    // A face chosen in the drop-down.
    void ChooseFace(const std::string& face)
    {
        const int index = Font()->findText(CodePageToQString(face), Qt::MatchExactly);
        ASSERT_GE(index, 0) << face;
        Font()->setCurrentIndex(index);
        emit Font()->activated(index);
    }
    // A size typed into the box and ended with Enter.
    void TypeSize(const QString& text)
    {
        Size()->clearEditText();
        QTest::keyClicks(Size(), text);
        QTest::keyClick(Size(), Qt::Key_Return);
    }
    void ChooseSize(int index)
    {
        Size()->setCurrentIndex(index);
        emit Size()->activated(index);
    }
    bool Enabled(unsigned id) const { return d.frame->Action(id)->isEnabled(); }
    bool Pressed(unsigned id) const { return d.frame->Action(id)->isChecked(); }
};

}  // namespace

TEST(FormatBarGui, TwoTextsShowTheMergeTakeFaceSizeBoldAndCenterEachUndoneToTheOldBytes)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    const auto [face1, face2] = TwoFaces(*d.doc);
    ASSERT_FALSE(face2.empty());
    CDrawText* a = AddText(*d.doc, CRect(500, 500, 2500, 1000), face1, 900);
    CDrawText* b = AddText(*d.doc, CRect(500, 1500, 2500, 2000), face2, 1200, "A text on lines of its own width");
    b->m_nLayoutMode = TextMultiLine;
    b->Refresh();
    Bar bar(d);

    // Different faces and sizes: no face and no size shown, both boxes usable.
    bar.Select({a, b});
    EXPECT_EQ(bar.Font()->currentIndex(), -1);
    EXPECT_TRUE(bar.Size()->currentText().isEmpty());
    EXPECT_TRUE(bar.Font()->isEnabled());
    EXPECT_TRUE(bar.Size()->isEnabled());

    std::vector<std::vector<uint8_t>> states{Bytes(*d.doc)};
    bar.ChooseFace(face2);
    EXPECT_EQ(a->m_strFace, face2);
    EXPECT_EQ(b->m_strFace, face2);
    EXPECT_EQ(d.CurrentStep(), "Change Font");
    states.push_back(Bytes(*d.doc));

    // One face, two sizes: the face shown, the size empty.
    bar.bar->UpdateControls();
    EXPECT_EQ(bar.Font()->currentText(), CodePageToQString(face2));
    EXPECT_TRUE(bar.Size()->currentText().isEmpty());

    bar.TypeSize(QStringLiteral("10.5"));
    EXPECT_EQ(a->m_nSize, 1050);
    EXPECT_EQ(b->m_nSize, 1050);
    EXPECT_EQ(d.CurrentStep(), "Change Font Size");
    states.push_back(Bytes(*d.doc));
    bar.bar->UpdateControls();
    EXPECT_EQ(bar.Size()->currentText(), QStringLiteral("10.5"));

    EXPECT_FALSE(bar.Pressed(kBold));
    d.frame->Action(kBold)->trigger();
    EXPECT_TRUE(a->m_nStyle & TextStyleBold);
    EXPECT_TRUE(b->m_nStyle & TextStyleBold);
    states.push_back(Bytes(*d.doc));
    d.frame->UpdateCommandUI();
    EXPECT_TRUE(bar.Pressed(kBold));

    d.frame->Action(kCenter)->trigger();
    EXPECT_EQ(a->m_nAlignment, TextAlignCenter);
    EXPECT_EQ(b->m_nAlignment, TextAlignCenter);
    EXPECT_EQ(d.CurrentStep(), "Text Center");
    states.push_back(Bytes(*d.doc));
    d.frame->UpdateCommandUI();
    EXPECT_TRUE(bar.Pressed(kCenter));
    EXPECT_FALSE(bar.Pressed(kLeft));
    EXPECT_EQ(d.History().GetCount(), 4);

    // Each Undo gives the bytes before its step back, each Redo those after.
    for (size_t i = states.size() - 1; i > 0; --i) {
        d.Command(ID_EDIT_UNDO);
        EXPECT_TRUE(Bytes(*d.doc) == states[i - 1]) << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        d.Command(ID_EDIT_REDO);
        EXPECT_TRUE(Bytes(*d.doc) == states[i]) << i;
    }

    // The saved file holds the changes on both texts.
    const std::string path = d.box.Path("changed.mxd");
    ASSERT_TRUE(d.doc->OnSaveDocument(path));
    {
        CMXDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(path));
        int texts = 0;
        for (CDrawObj* o : saved.GetObjects())
            if (auto* t = dynamic_cast<CDrawText*>(o)) {
                ++texts;
                EXPECT_EQ(t->m_strFace, face2);
                EXPECT_EQ(t->m_nSize, 1050);
                EXPECT_TRUE(t->m_nStyle & TextStyleBold);
                EXPECT_EQ(t->m_nAlignment, TextAlignCenter);
            }
        EXPECT_EQ(texts, 2);
    }
}

TEST(FormatBarGui, TypedAndChosenSizes)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    const std::string face = TwoFaces(*d.doc).first;
    CDrawText* a = AddText(*d.doc, CRect(500, 500, 2500, 1000), face, 1234);
    Bar bar(d);
    bar.Select({a});
    EXPECT_EQ(bar.Size()->currentText(), QStringLiteral("12.3"));
    // Leaving the box with the shown size changes nothing (12.34 pt stays).
    bar.bar->OnSizeKillFocus();
    EXPECT_EQ(a->m_nSize, 1234);
    EXPECT_EQ(d.History().GetCount(), 0);

    struct Case {
        const char* typed;
        int size;  // afterwards
    } cases[] = {
        {"abc", 1234}, {"", 1234}, {"0", 1234}, {"-5", 1234}, {"99999", 1234},  // nothing changes
        {"10.5", 1050}, {"1.15", 115}, {"7.129", 712}, {"14", 1400},
    };
    for (const Case& c : cases) {
        bar.TypeSize(QString::fromLatin1(c.typed));
        EXPECT_EQ(a->m_nSize, c.size) << c.typed;
        a->m_nSize = 1234;
    }
    EXPECT_EQ(d.History().GetCount(), 4);
    d.History().RemoveAll();

    // The same size or face again makes no step.
    bar.TypeSize(QStringLiteral("14"));
    bar.TypeSize(QStringLiteral("14"));
    EXPECT_EQ(a->m_nSize, 1400);
    EXPECT_EQ(d.History().GetCount(), 1);
    bar.Select({a});
    bar.ChooseFace(face);  // may take the face's own charset
    const int steps = d.History().GetCount();
    bar.ChooseFace(face);
    EXPECT_EQ(d.History().GetCount(), steps);

    // Esc gives the box back what the selection has, and sends nothing new.
    bar.Size()->clearEditText();
    QTest::keyClicks(bar.Size(), QStringLiteral("30"));
    QTest::keyClick(bar.Size(), Qt::Key_Escape);
    EXPECT_EQ(bar.Size()->currentText(), QStringLiteral("14"));
    EXPECT_EQ(a->m_nSize, 1400);
    EXPECT_EQ(d.History().GetCount(), steps);

    // Up and Down open the list instead of stepping through it.
    bar.Select({a});
    const QString shown = bar.Size()->currentText();
    const int size = a->m_nSize;
    QTest::keyClick(bar.Size(), Qt::Key_Down);
    EXPECT_TRUE(bar.Size()->view()->isVisible());
    bar.Size()->hidePopup();
    EXPECT_EQ(bar.Size()->currentText(), shown);
    EXPECT_EQ(a->m_nSize, size);

    // Chosen from the list.
    bar.Select({a});
    bar.ChooseSize(bar.Size()->findText(QStringLiteral("24")));
    EXPECT_EQ(a->m_nSize, 2400);

    // In a Simplified Chinese interface the named sizes follow the point sizes.
    const int row = DialogLanguageRow();
    SetDialogLanguageRow(kSimplifiedChineseRow);
    bar.bar->SetDocument(d.doc);
    bar.Select({a});
    EXPECT_EQ(bar.Size()->count(), 31);
    EXPECT_EQ(bar.Size()->currentText(), QString::fromUtf8("小一"));  // 24 pt, found from the end
    bar.ChooseSize(bar.Size()->findText(QString::fromUtf8("小四")));
    EXPECT_EQ(a->m_nSize, 1200);
    SetDialogLanguageRow(row);
    bar.bar->SetDocument(d.doc);
}

TEST(FormatBarGui, BoxesFollowTheSelectionTemplatesAndPrintOnly)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    const std::string face = TwoFaces(*d.doc).first;
    CDrawText* a = AddText(*d.doc, CRect(500, 500, 2500, 1000), face, 900);
    CDrawText* b = AddText(*d.doc, CRect(500, 1500, 2500, 2000), face, 900);
    Bar bar(d);
    bar.Select({a, b});
    EXPECT_EQ(bar.Font()->currentText(), CodePageToQString(face));
    EXPECT_EQ(bar.Size()->currentText(), QStringLiteral("9"));
    EXPECT_GT(bar.Font()->count(), 1);

    // A line alone, or nothing: an empty face, both boxes disabled.
    bar.Select({d.Object(1)});
    EXPECT_FALSE(bar.Font()->isEnabled());
    EXPECT_FALSE(bar.Size()->isEnabled());
    bar.Select({});
    EXPECT_FALSE(bar.Font()->isEnabled());
    EXPECT_EQ(bar.Font()->currentIndex(), -1);

    // A template shows its fonts with both boxes disabled; the buttons too.
    d.doc->SetPathName(d.box.Path("label.mxt"), false);
    bar.Select({a});
    EXPECT_EQ(bar.Font()->currentText(), CodePageToQString(face));
    EXPECT_FALSE(bar.Font()->isEnabled());
    EXPECT_FALSE(bar.Size()->isEnabled());
    EXPECT_FALSE(bar.Enabled(kBold));
    d.doc->SetPathName(d.box.Path("label.mxd"), false);

    // Print-only: empty and disabled.
    d.app->m_bPrintOnly = 1;
    bar.Select({a});
    EXPECT_EQ(bar.Font()->currentIndex(), -1);
    EXPECT_FALSE(bar.Font()->isEnabled());
    EXPECT_FALSE(bar.Size()->isEnabled());
    EXPECT_FALSE(bar.Enabled(kItalic));
    d.app->m_bPrintOnly = 0;
    bar.Select({a});
    EXPECT_TRUE(bar.Font()->isEnabled());
}

TEST(FormatBarGui, ButtonRulesOverSelectionsAndPrinters)
{
    for (const bool zpl : {false, true}) {
        SCOPED_TRACE(zpl ? "ZPL printer" : "office printer");
        Designer d;
        ASSERT_TRUE(d.ok);
        if (zpl)
            MakeZplLabel(*d.doc);
        ASSERT_EQ(d.doc->GetDriverCapability(CapColours), zpl ? 0 : 1);
        ASSERT_EQ(d.doc->GetFontCatalog().FindFont("Zebra Font A") != nullptr, zpl);
        const std::string face = TwoFaces(*d.doc).first;
        CDrawText* boldA = AddText(*d.doc, CRect(500, 500, 2500, 1000), face, 900);
        CDrawText* boldB = AddText(*d.doc, CRect(500, 1500, 2500, 2000), face, 1200);
        boldA->m_nStyle = boldB->m_nStyle = TextStyleBold;
        CDrawText* resident = AddText(*d.doc, CRect(500, 2500, 2500, 3000), "Zebra Font A", 900);
        CDrawBarcode* below = AddBarcode(*d.doc, CRect(3000, 500, 4000, 1500), PlacementBelow, face);
        CDrawBarcode* bare = AddBarcode(*d.doc, CRect(3000, 2000, 4000, 3000), PlacementNone, "Zebra Font A");
        auto* picture = new CDrawPicture(CRect(4500, 500, 5500, 1500));
        d.doc->AddObject(picture);
        CDrawObj* line = d.Object(1);

        struct Case {
            const char* name;
            std::vector<CDrawObj*> selection;
            bool style;     // Bold, Italic, Underline and the alignments enabled
            bool boldDown;  // Bold pressed
            unsigned alignDown;  // the alignment pressed (0: none)
            bool reverse;   // Reverse enabled
            bool colour;    // Color enabled
        } cases[] = {
            {"two bold texts", {boldA, boldB}, true, true, kLeft, true, !zpl},
            {"bold and plain", {boldA, resident}, true, false, kLeft, true, !zpl},
            {"resident text", {resident}, true, false, kLeft, !zpl, !zpl},
            {"barcode with text below", {below}, true, false, kCenter, true, !zpl},
            {"barcode without text", {bare}, false, false, 0, !zpl, !zpl},
            {"picture", {picture}, false, false, 0, false, false},
            {"picture and text", {picture, boldA}, true, true, kLeft, true, !zpl},
            {"line", {line}, false, false, 0, false, !zpl},
            {"nothing", {}, false, false, 0, false, false},
        };
        Bar bar(d);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            d.view->SelectDrawObject(nullptr, false, false);
            for (CDrawObj* o : c.selection)
                d.view->SelectDrawObject(o, true, false);
            d.frame->UpdateCommandUI();
            for (unsigned id : {kBold, kItalic, kUnderline, kLeft, kCenter, kRight, kFull})
                EXPECT_EQ(bar.Enabled(id), c.style) << id;
            EXPECT_EQ(bar.Pressed(kBold), c.boldDown);
            EXPECT_FALSE(bar.Pressed(kItalic));
            for (unsigned id : {kLeft, kCenter, kRight, kFull})
                EXPECT_EQ(bar.Pressed(id), id == c.alignDown) << id;
            EXPECT_EQ(bar.Enabled(kReverse), c.reverse);
            EXPECT_EQ(bar.Enabled(kColour), c.colour);
            EXPECT_FALSE(bar.Pressed(kColour));
        }
        // Reverse leaves the bold flags alone and reaches the barcode without text.
        if (!zpl) {
            d.view->SelectDrawObject(bare, false, false);
            d.frame->UpdateCommandUI();
            d.frame->Action(kReverse)->trigger();
            EXPECT_EQ(bare->m_nStyle, TextStyleWhiteOnBlack);
            d.frame->UpdateCommandUI();
            EXPECT_TRUE(bar.Pressed(kReverse));
        }
    }
}

TEST(FormatBarGui, ColorRunsTheColourDialogAndColoursPenAndFill)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    auto* rect = dynamic_cast<CDrawRect*>(d.Object(0));
    ASSERT_TRUE(rect);
    rect->m_bFill = 1;
    const auto before = Bytes(*d.doc);
    d.view->SelectDrawObject(rect, false, false);
    d.view->SelectDrawObject(d.Object(1), true, false);
    d.frame->UpdateCommandUI();
    ASSERT_TRUE(d.frame->Action(kColour)->isEnabled());

    int shown = 0;
    QColor preselected;
    const ModalDialogRunner old = SetModalDialogRunner([&](QDialog& dlg) {
        ++shown;
        auto* colours = dynamic_cast<QColorDialog*>(&dlg);
        if (!colours)
            return int(QDialog::Rejected);
        preselected = colours->currentColor();
        colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    });
    d.frame->Action(kColour)->trigger();
    SetModalDialogRunner(old);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(preselected, QColor(0, 0, 0));
    EXPECT_EQ(rect->m_crOutline, RGB(0x12, 0x34, 0x56));  // 0x00BBGGRR
    EXPECT_EQ(rect->m_crFill, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(dynamic_cast<CDrawLine*>(d.Object(1))->m_crColor, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(d.CurrentStep(), "Change Color");
    d.Command(ID_EDIT_UNDO);
    EXPECT_TRUE(Bytes(*d.doc) == before);
}

TEST(FormatBarGui, AResidentZplFontChosenInTheBarSnapsItsSizeAndPrintsAsThatFont)
{
    Designer d;
    ASSERT_TRUE(d.ok);
    MakeZplLabel(*d.doc);
    const std::string face = TwoFaces(*d.doc).first;
    CDrawText* text = AddText(*d.doc, CRect(500, 500, 3500, 1000), face, 1200, "HELLO");
    Bar bar(d);
    bar.Select({text});
    ASSERT_TRUE(bar.Size()->isEditable());

    // Zebra font B is an 11 x 7 dot cell in whole multiples: at 203 dpi 12 pt
    // is between 3 cells (33 dots, 11.70 pt) and 4 (44 dots, 15.61 pt).
    bar.ChooseFace("Zebra Font B");
    EXPECT_EQ(text->m_strFace, "Zebra Font B");
    EXPECT_EQ(text->m_nSize, 1170);
    bar.bar->UpdateControls();
    EXPECT_FALSE(bar.Size()->isEditable());  // the font's own sizes only
    EXPECT_EQ(bar.Size()->count(), 10);
    EXPECT_EQ(bar.Size()->itemText(0), QStringLiteral("3.9"));
    EXPECT_EQ(bar.Size()->currentText(), QStringLiteral("11.7"));

    d.doc->GetLabelFormat().m_nQuantity = 1;
    std::vector<std::string> messages;
    const MessageBoxHandler oldHandler = SetMessageBoxHandler([&](const std::string& text, unsigned type, const std::string&) {
        messages.push_back(text);
        return DefaultMessageBoxAnswer(type);
    });
    std::string job = zpltest::RunJobToMemory(*d.doc);
    SetMessageBoxHandler(oldHandler);
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(job.find("^ABN,33,21^FDHELLO^FS"), std::string::npos) << EncodeCommandNotation(job);

    // A size chosen from the font's list: two cells.
    bar.ChooseSize(1);
    EXPECT_EQ(text->m_nSize, MulDiv(22, 7200, 203));
    job = zpltest::RunJobToMemory(*d.doc);
    EXPECT_NE(job.find("^ABN,22,14^FDHELLO^FS"), std::string::npos) << EncodeCommandNotation(job);
}
