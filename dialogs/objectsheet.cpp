/*
 * Runs the property sheet of one drawing object on a clone, and copies the clone over the object
 * only after OK. RunObjectSheet makes the record, lets the sheet choose pages by object type, runs
 * it and compares the result with the object. Each page loads from the working record and writes
 * back through CObjectPage, which skips pages never shown. The font and layout records carry
 * settings between objects and pages. LastObjectPage is shared by all sheets, so the next sheet
 * can open on the same kind of page.
 */
#include "dialogs/objectsheet.h"

#include "dialogs/barcodepage.h"
#include "dialogs/datasourcepage.h"
#include "dialogs/fontpage.h"
#include "dialogs/generalpage.h"
#include "dialogs/picturepage.h"
#include "dialogs/rectpage.h"
#include "dialogs/textpage.h"
#include "platform/numbers.h"
#include "model/drawbarcode.h"
#include "model/drawpicture.h"
#include "model/drawtext.h"
#include "model/mxapp.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

// ---- The working copy ----

ObjectSheetRecord::ObjectSheetRecord(CDrawObj& edited) : source(&edited), object(edited.Clone(nullptr)) {}

// When both clones have the same type, the existing one is overwritten in place, so pointers to
// it, such as m_pObject in the pages, stay valid. Otherwise the old clone is deleted and a new one
// made. The source pointer is shared, not cloned.
ObjectSheetRecord& ObjectSheetRecord::operator=(const ObjectSheetRecord& other)
{
    if (this == &other)
        return *this;
    source = other.source;
    if (!other.object)
        object.reset();
    else if (object && object->GetType() == other.object->GetType())
        object->CopyFrom(*other.object);
    else
        object.reset(other.object->Clone(nullptr));
    return *this;
}

// Two records without a clone are equal, and one with a clone never equals one without. The source
// pointer is not compared.
bool ObjectSheetRecord::operator==(const ObjectSheetRecord& other) const
{
    if (!object || !other.object)
        return !object && !other.object;
    return object->IsEqual(*other.object);
}

// Returns a reference, so callers both read and assign the id through it. The value lasts as long
// as the program runs.
int& LastObjectPage()
{
    static int last = 0;
    return last;
}

// ---- Page records ----

void FontPageData::FillFromText(const CDrawText& t)
{
    face = t.m_strFace;
    style = t.m_nStyle;
    charset = t.m_nCharset;
    size = t.m_nSize;
    stretch = t.m_nWidthStretch;
    strikeOut = t.m_bStrikeOut;
    underline = t.m_bUnderline;
    pitchAndFamily = t.m_nPitchAndFamily;
    charGap = t.m_nCharGap;
    background = t.m_crBackColor;
    colour = t.m_crColor;
}

void FontPageData::ApplyToText(CDrawText& t) const
{
    t.m_strFace = face;
    t.m_nStyle = style;
    t.m_nCharset = charset;
    t.m_nSize = size;
    t.m_nWidthStretch = stretch;
    t.m_bStrikeOut = strikeOut;
    t.m_bUnderline = underline;
    t.m_nPitchAndFamily = pitchAndFamily;
    t.m_nCharGap = charGap;
    t.m_crBackColor = background;
    t.m_crColor = colour;
}

// The barcode keeps its text gap in m_nTextCharGap and the text background in m_crSecondColor,
// where a text object has m_nCharGap and m_crBackColor. ApplyToBarcodeText must use the same
// pairs, or a load and save would move values between fields.
void FontPageData::FillFromBarcodeText(const CDrawBarcode& b)
{
    face = b.m_strFace;
    style = b.m_nStyle;
    charset = b.m_nCharset;
    size = b.m_nSize;
    stretch = b.m_nWidthStretch;
    strikeOut = b.m_bStrikeOut;
    underline = b.m_bUnderline;
    pitchAndFamily = b.m_nPitchAndFamily;
    charGap = b.m_nTextCharGap;
    background = b.m_crSecondColor;
    colour = b.m_crColor;
}

void FontPageData::ApplyToBarcodeText(CDrawBarcode& b) const
{
    b.m_strFace = face;
    b.m_nStyle = style;
    b.m_nCharset = charset;
    b.m_nSize = size;
    b.m_nWidthStretch = stretch;
    b.m_bStrikeOut = strikeOut;
    b.m_bUnderline = underline;
    b.m_nPitchAndFamily = pitchAndFamily;
    b.m_nTextCharGap = charGap;
    b.m_crSecondColor = background;
    b.m_crColor = colour;
}

void TextLayoutData::FillFrom(const CDrawText& t)
{
    mode = t.m_nLayoutMode;
    const CRect& r = t.m_position;
    // With rotation 1 or 3 the text reads vertically, so its width is the height of the rectangle.
    // A rectangle 300 wide and 100 high gives 100 when rotated that way, and 300 otherwise.
    width = (t.m_nRotation == 1 || t.m_nRotation == 3) ? r.bottom - r.top : r.right - r.left;
    alignment = t.m_nAlignment;
    verticalAlignment = MxAtoi(t.GetObjectProperty(PropTextVAlign));
    textDock = MxAtoi(t.GetObjectProperty(PropTextPlacement));
    cutMode = t.m_nCutMode;
    gapKind = t.m_nLineGapKind;
    gap = t.m_nLineGap;
    templateFlag = t.m_bTemplate;
    templateText = t.m_strTemplate;
    radius = MxAtoi(t.GetObjectProperty(PropCircleRadius));
    wrapDirection = MxAtoi(t.GetObjectProperty(PropCircleWrap));
    textDirection = MxAtoi(t.GetObjectProperty(PropCircleDirection));
    angle = MxAtoi(t.GetObjectProperty(PropCircleStartAngle));
    radian = MxAtoi(t.GetObjectProperty(PropCircleArc));
}

void TextLayoutData::ApplyTo(CDrawText& t) const
{
    t.m_nLayoutMode = mode;
    t.m_nAlignment = alignment;
    t.m_nCutMode = cutMode;
    t.m_nLineGapKind = gapKind;
    t.m_nLineGap = gap;
    t.m_bTemplate = templateFlag;
    t.m_strTemplate = templateText;
    CRect& r = t.m_position;
    // Only one edge moves, so the opposite edge stays where it is on the label. With rotation 1, a
    // bottom of 500 and a width of 200 put the top at 300. The switch must match the choice of
    // sides in FillFrom; otherwise an unchanged width would still resize the object.
    switch (t.m_nRotation) {
    case 1: r.top = r.bottom - width; break;
    case 2: r.left = r.right - width; break;
    case 3: r.bottom = r.top + width; break;
    default: r.right = r.left + width; break;
    }
    t.SetObjectPropertyInt(PropTextVAlign, verticalAlignment);
    t.SetObjectPropertyInt(PropTextPlacement, textDock);
    t.SetObjectPropertyInt(PropCircleRadius, radius);
    t.SetObjectPropertyInt(PropCircleWrap, wrapDirection);
    t.SetObjectPropertyInt(PropCircleDirection, textDirection);
    t.SetObjectPropertyInt(PropCircleStartAngle, angle);
    t.SetObjectPropertyInt(PropCircleArc, radian);
}

// ---- Pages ----

void CObjectPage::Load(const ObjectSheetRecord& working)
{
    // Both pointers are set before LoadPage, so a page can already use them while it fills its
    // controls.
    m_pObject = working.object.get();
    m_pSource = working.source;
    LoadPage(working);
}

bool CObjectPage::Save(ObjectSheetRecord& working)
{
    // A page the user never opened leaves the clone alone and does not block OK.
    if (!m_bShown)
        return true;
    return ApplyPage(working);
}

// Runs whenever the page becomes visible, not just the first time. OnSetActive comes before the
// base handler, so the page can refresh its controls before that handler runs.
void CObjectPage::showEvent(QShowEvent* e)
{
    m_bShown = true;
    LastObjectPage() = int(DialogId());
    OnSetActive();
    CPropertyPage::showEvent(e);
}

QString CObjectPage::Length(int value)
{
    return ToUi(CMXApp::FormatLength(value, 0));
}

int CObjectPage::ParseLength(const QString& text)
{
    return CMXApp::ParseLength(FromUi(text.trimmed()));
}

void CObjectPage::SetUnitText(QWidget* label)
{
    // A null pointer or a widget that is not a QLabel is silently ignored.
    if (auto* l = qobject_cast<QLabel*>(label))
        l->setText(ToUi(CMXApp::GetUnitName()));
}

// ---- The sheet ----

namespace {
constexpr unsigned kObjectSheetDialog = 203;
}

CObjectSheet::CObjectSheet(const QString& caption, QWidget* parent)
    : CPropertySheet(kObjectSheetDialog, parent),
      m_pBarcode(new CBarcodePage),
      m_pData(new CDataSourcePage),
      m_pText(new CTextPage),
      m_pPicture(new CPicturePage),
      m_pRect(new CRectPage),
      m_pFont(new CFontPage),
      m_pGeneral(new CGeneralPage)
{
    setWindowTitle(caption);
    // The object sheet has no Apply button: its pages write only on OK.
    if (QWidget* apply = Control(DialogIds::Apply))
        apply->hide();
    // Not every page joins the sheet for a given object. Making the sheet the parent of all seven
    // lets Qt delete the ones left out as well, and hiding them keeps them from appearing as loose
    // children of the sheet.
    for (CObjectPage* p : std::initializer_list<CObjectPage*>{m_pBarcode, m_pData, m_pText, m_pPicture, m_pRect, m_pFont,
                                                               m_pGeneral}) {
        p->SetSheet(this);
        p->setParent(this);
        p->hide();
    }
}

CObjectSheet::~CObjectSheet() = default;

void CObjectSheet::AddObjectPage(CObjectPage* page)
{
    AddPage(page);
}

void CObjectSheet::AddPagesForObject(ObjectSheetRecord& record)
{
    CDrawObj* obj = record.object.get();
    if (!obj)
        return;
    // The layout record takes its width as right minus left or bottom minus top, so the edges must
    // be in order before FillFrom, or the width would be negative.
    obj->m_position.NormalizeRect();
    switch (obj->GetType()) {
    case DrawObjBarcode:
        AddObjectPage(m_pData);
        AddObjectPage(m_pBarcode);
        // The Font page joins only when the barcode's symbology and text placement make it show
        // its own text.
        if (BarcodeShowsOwnText(obj->GetType() == DrawObjBarcode ? static_cast<CDrawBarcode*>(obj)->m_nSymbology : 0,
                                static_cast<CDrawBarcode*>(obj)->m_nPlacement))
            AddObjectPage(m_pFont);
        break;
    case DrawObjText:
        // The layout is shared through Layout() and filled before the text pages are added, so it
        // is ready when they load.
        m_layout.FillFrom(*static_cast<CDrawText*>(obj));
        AddObjectPage(m_pData);
        AddObjectPage(m_pFont);
        AddObjectPage(m_pText);
        break;
    case DrawObjPicture:
        AddObjectPage(m_pPicture);
        if (static_cast<CDrawPicture*>(obj)->m_nSource == PictureFromData)
            AddObjectPage(m_pData);
        break;
    case DrawObjLine:
    case DrawObjRect: AddObjectPage(m_pRect); break;
    default: break;
    }
    AddObjectPage(m_pGeneral);
    // The search has to follow the last AddObjectPage, as it looks only at pages already in the
    // sheet. If the Barcode page was shown last and a text object is opened now, the result is -1
    // and the sheet starts on page 0.
    const int start = IndexOfPageId(LastObjectPage());
    SetCurrentPage(start < 0 ? 0 : start);
}

int CObjectSheet::IndexOfPageId(int dialogId) const
{
    for (int i = 0; i < PageCount(); ++i)
        if (Page(i) && int(Page(i)->DialogId()) == dialogId)
            return i;
    return -1;
}

void CObjectSheet::RetranslateTexts()
{
    // The title depends on the object kind, so it is kept and put back after the base class has
    // set its texts.
    const QString caption = windowTitle();
    CPropertySheet::RetranslateTexts();
    setWindowTitle(caption);
}

bool CObjectSheet::HasFontPage() const
{
    return HasPage(m_pFont);
}

void CObjectSheet::ShowFontPage(bool shown)
{
    // Leaving early when nothing changes keeps the page from being added twice.
    if (shown == HasFontPage())
        return;
    if (shown) {
        AddPage(m_pFont);
        // A page that joins while the sheet is open has missed the loading at the start, so it is
        // filled from the working copy here.
        m_pFont->Load(WorkingCopy());
    } else {
        RemovePage(m_pFont);
    }
}

void CObjectSheet::ShowDataSourcePage(bool shown)
{
    if (shown == HasPage(m_pData))
        return;
    if (shown) {
        AddPage(m_pData);
        // As with the Font page, a late arrival must be loaded by hand.
        m_pData->Load(WorkingCopy());
    } else {
        RemovePage(m_pData);
    }
}

CDrawObj* CObjectSheet::DataSourceObject() const
{
    return HasPage(m_pData) ? m_pData->Holder() : nullptr;
}

QString ObjectSheetCaption(int drawObjType)
{
    switch (drawObjType) {
    case DrawObjBarcode: return ResText(14009);
    case DrawObjText: return ResText(14010);
    case DrawObjPicture: return ResText(14011);
    case DrawObjLine: return ResText(14013);
    case DrawObjRect: return ResText(14012);
    default: return QString();
    }
}

bool RunObjectSheet(CDrawObj& object)
{
    // The object is normalised before it is cloned, because AddPagesForObject normalises the
    // clone. Otherwise the comparison after OK could see a change the user never made. The
    // normalised rectangle stays even after Cancel.
    object.m_position.NormalizeRect();
    ObjectSheetRecord record(object);
    if (!record.object)
        return false;
    CObjectSheet sheet(ObjectSheetCaption(object.GetType()));
    sheet.AddPagesForObject(record);
    if (sheet.RunOn(record) != QDialog::Accepted)
        return false;
    // An unchanged object is not written to, yet the function still returns true, because true
    // means OK was pressed and not that something changed.
    if (!object.IsEqual(*record.object))
        object.CopyFrom(*record.object);
    return true;
}
