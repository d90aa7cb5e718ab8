/*
 * Edits the font of a text or of a barcode's text through a private copy, m_data, which LoadPage
 * fills from the object and ApplyPage writes back. The handlers for face, style, size, stretch and
 * gap store what the user enters in m_data and call UpdateSample to refresh the preview. The
 * catalogue entry m_pEntry decides how they work: a TrueType face takes free sizes and stretches,
 * while a resident font has both fitted by its entry. OnFaceChange refills the lists that depend
 * on the face. Qt also reports text changes made by code, so m_bUpdating silences the edit
 * handlers during refills.
 */
#include "dialogs/fontpage.h"

#include "dialogs/fontcontrols.h"
#include "dialogs/pagehelpers.h"
#include "dialogs/stepspin.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "platform/numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace {
using K = ControlKind;
constexpr int kNames = 1100, kStyle = 1101, kSize = 1102, kCharset = 1103, kStrike = 1104, kUnderline = 1105,
              kReverse = 1106, kStretch = 1107, kColour = 1108, kSample = 1109, kNote = 1110, kStretchSpin = 1111,
              kGap = 1112, kGapUnit = 1113, kFilter = 1114;

// Row 2 columns 0 and 1, row 6 column 2 and the whole of row 8 are left free for the face list,
// the spin and the sample, which the constructor places by hand.
const ControlSpec kControls[] = {
    {.id = LabelOf(kFilter), .kind = K::Label, .row = 0, .buddy = kFilter},
    {.id = kFilter, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 3},
    {.id = LabelOf(kNames), .kind = K::Label, .row = 1},
    {.id = LabelOf(kStyle), .kind = K::Label, .row = 1, .column = 2, .buddy = kStyle},
    {.id = kStyle, .kind = K::EditCombo, .row = 2, .column = 2, .columnSpan = 2},
    {.id = LabelOf(kCharset), .kind = K::Label, .row = 3, .buddy = kCharset},
    {.id = kCharset, .kind = K::Combo, .row = 4, .columnSpan = 2},
    {.id = LabelOf(kSize), .kind = K::Label, .row = 3, .column = 2, .buddy = kSize},
    {.id = kSize, .kind = K::EditCombo, .row = 4, .column = 2, .columnSpan = 2},
    {.id = kStrike, .kind = K::Check, .row = 5},
    {.id = kUnderline, .kind = K::Check, .row = 5, .column = 1},
    {.id = kReverse, .kind = K::Check, .row = 5, .column = 2, .columnSpan = 2},
    {.id = LabelOf(kStretch), .kind = K::Label, .row = 6, .buddy = kStretch},
    {.id = kStretch, .kind = K::Edit, .row = 6, .column = 1},
    {.id = LabelOf(kGap), .kind = K::Label, .row = 7, .buddy = kGap},
    {.id = kGap, .kind = K::Edit, .row = 7, .column = 1},
    {.id = kGapUnit, .kind = K::Text, .row = 7, .column = 2},
    {.id = kColour, .kind = K::Button, .row = 7, .column = 3},
    {.id = kNote, .kind = K::Text, .row = 9, .columnSpan = 4},
};

// The resident size list filled through the catalogue's list interface.
class ComboSizeList : public FontSizeList {
public:
    explicit ComboSizeList(QComboBox* c) : m_combo(c) {}
    void InsertString(int index, const std::string& text) override
    {
        // No item data is set, so a resident size has to be read from its text, as GetSizeFromList
        // does.
        m_combo->insertItem(index, QString::fromStdString(text));
    }

private:
    QComboBox* m_combo;
};

// Turns 1/100 pt into points with one decimal: 1050 gives "10.5" and 1200 gives "12.0".
QString OneDecimal(int hundredths)
{
    return FormatFixed("%.1f", hundredths / 100.0);
}
}  // namespace

CFontPage::CFontPage(QWidget* parent) : CObjectPage(kDialogId, parent)
{
    // Has to come first: the grid, labels and combos used below are created here.
    BuildLayout(kControls);
    auto* grid = qobject_cast<QGridLayout*>(layout());
    m_pNames = new CFontNameCombo(this);
    m_controls.Add(kNames, m_pNames);
    m_pNames->setObjectName(QString::number(kNames));
    grid->addWidget(m_pNames, 2, 0, 1, 2);
    if (auto* l = FindControl<QLabel>(LabelOf(kNames)))
        l->setBuddy(m_pNames);
    auto* spin = new CStepSpin(this);
    spin->setObjectName(QString::number(kStretchSpin));
    m_controls.Add(kStretchSpin, spin);
    grid->addWidget(spin, 6, 2);
    m_pSample = new CFontSampleStatic(this);
    m_pSample->setObjectName(QString::number(kSample));
    m_controls.Add(kSample, m_pSample);
    grid->addWidget(m_pSample, 8, 0, 1, 4);
    FindControl<QLabel>(kNote)->setWordWrap(true);

    connect(m_pNames, &QComboBox::activated, this, [this] {
        OnFaceChange();
        UpdateSample();
    });
    // Unlike activated, this signal also fires when code changes the text, which is why
    // OnFaceEdited tests m_bUpdating.
    connect(m_pNames, &QComboBox::editTextChanged, this, [this] { OnFaceEdited(); });
    connect(m_pNames->lineEdit(), &QLineEdit::editingFinished, this, [this] { OnFaceKillFocus(); });
    connect(Combo(kStyle), &QComboBox::activated, this, [this] { OnStyleChange(); });
    // lineEdit() is null for a combo that is not editable, so kStyle and kSize have to stay
    // EditCombo in kControls.
    connect(Combo(kStyle)->lineEdit(), &QLineEdit::editingFinished, this, [this] { OnStyleChange(); });
    connect(Combo(kCharset), &QComboBox::activated, this, [this] { OnCharsetChange(); });
    connect(Combo(kSize), &QComboBox::activated, this, [this] { OnSizeSelected(); });
    connect(Combo(kSize), &QComboBox::editTextChanged, this, [this] { OnSizeEdited(); });
    connect(Combo(kSize)->lineEdit(), &QLineEdit::editingFinished, this, [this] { OnSizeKillFocus(); });
    // clicked is not sent by setChecked, so OnFaceChange can set the three boxes without running
    // these handlers.
    connect(FindControl<QCheckBox>(kStrike), &QCheckBox::clicked, this, [this](bool on) {
        m_data.strikeOut = on ? 1 : 0;
        UpdateSample();
    });
    connect(FindControl<QCheckBox>(kUnderline), &QCheckBox::clicked, this, [this](bool on) {
        m_data.underline = on ? 1 : 0;
        UpdateSample();
    });
    connect(FindControl<QCheckBox>(kReverse), &QCheckBox::clicked, this, [this](bool on) {
        m_data.style = on ? (m_data.style | 4) : (m_data.style & ~4);
        UpdateSample();
    });
    connect(spin, &CStepSpin::stepped, this, [this](int d) { OnStretchSpin(d); });
    connect(FindControl<QLineEdit>(kStretch), &QLineEdit::editingFinished, this, [this] { OnStretchKillFocus(); });
    // textEdited is sent for typing but not for setText or clear, so blanking the field for a
    // resident font leaves m_data.charGap intact.
    connect(FindControl<QLineEdit>(kGap), &QLineEdit::textEdited, this, [this](const QString& t) {
        m_data.charGap = ParseLength(t);
        UpdateSample();
    });
    connect(FindControl<QPushButton>(kColour), &QPushButton::clicked, this,
            [this] { RunColourDialog(m_data.colour, this); });
    connect(Combo(kFilter), &QComboBox::activated, this, [this] { OnFilterChange(); });
}

QComboBox* CFontPage::Combo(int id) const
{
    return FindControl<QComboBox>(id);
}

const FontCatalog* CFontPage::Catalog() const
{
    CMXDoc* doc = m_pObject ? m_pObject->GetDocument() : nullptr;
    return doc ? &doc->GetFontCatalog() : nullptr;
}

// False also without an entry, so size and stretch are then handled as for a TrueType face. A true
// result guarantees that m_pEntry can be dereferenced, which the handlers rely on.
bool CFontPage::Resident() const
{
    return m_pEntry && !m_pEntry->IsTrueType();
}

// Stores the value in 1/100 pt as item data. Adding to an empty editable combo selects its first
// item and changes the text, so callers hold m_bUpdating; otherwise OnSizeEdited would overwrite
// m_data.size.
void CFontPage::FillTrueTypeSizes()
{
    auto* size = Combo(kSize);
    size->clear();
    for (const FontSizeName& e : TrueTypeFontSizes())
        size->addItem(QString::fromLatin1(e.text), e.value);
    // SetSizeDisplay searches from the end, so a value found in both groups is shown by its
    // Chinese name.
    if (DialogLanguageRow() == kSimplifiedChineseRow)
        for (const FontSizeName& e : ChineseFontSizes())
            size->addItem(QString::fromUtf8(e.text), e.value);
}

void CFontPage::FillStyles(bool trueType)
{
    auto* style = Combo(kStyle);
    if (trueType) {
        FillStringList(style, {14084, 14085, 14086, 14087});
        // The list index equals the low two bits of style, 1 for bold and 2 for italic, so 3
        // selects the fourth entry. The order of the strings must keep to that.
        style->setCurrentIndex(m_data.style & 3);
        return;
    }
    const bool bold = m_pEntry && m_pEntry->m_nWeight == 700;
    FillStringList(style, {bold ? 14085u : 14084u});
    style->setCurrentIndex(0);
    // The font's fixed style replaces the bold and italic bits but keeps the reverse bit: style 7
    // becomes 5 for a font of weight 700 and 4 for another.
    m_data.style = (m_data.style & ~3) | (bold ? 1 : 0);
}

void CFontPage::LoadPage(const ObjectSheetRecord& working)
{
    m_bUpdating = true;
    // Dropping the entry of the previous object makes OnFaceChange rebuild the size and style
    // lists even if the face is the same.
    m_pEntry = nullptr;
    const CDrawObj& obj = *working.object;
    if (obj.GetType() == DrawObjBarcode)
        m_data.FillFromBarcodeText(static_cast<const CDrawBarcode&>(obj));
    else
        m_data.FillFromText(static_cast<const CDrawText&>(obj));
    m_loadedColour = m_data.colour;
    CMXDoc* doc = obj.GetDocument();
    Control(kColour)->setEnabled(doc && doc->GetDriverCapability(4) != 0);
    m_pNames->Fill(Catalog(), 0);

    FillTrueTypeSizes();
    auto* size = Combo(kSize);
    const QString sizeText = OneDecimal(m_data.size);
    int prefix = -1;
    // Compares up to the decimal point, so "12.0" selects the item "12". Once OnFaceChange finds
    // the face in the catalogue, SetSizeDisplay replaces this choice with one made by value.
    for (int i = 0; i < size->count() && prefix < 0; ++i)
        if (sizeText.startsWith(size->itemText(i) + ".") || sizeText == size->itemText(i))
            prefix = i;
    if (prefix >= 0)
        size->setCurrentIndex(prefix);
    else {
        size->setCurrentIndex(-1);
        size->setEditText(sizeText);
    }
    if (m_data.stretch == 0)
        m_data.stretch = 10000;
    FindControl<QLineEdit>(kStretch)->setText(FormatFixed("%.2f", m_data.stretch / 10000.0));
    FillStyles(true);
    // A face missing from the list gives index -1. OnFaceChange then returns at once, m_pEntry
    // stays null and ApplyPage keeps the face name as loaded.
    m_pNames->setCurrentIndex(m_pNames->findText(ToUi(m_data.face), Qt::MatchExactly));
    SetUnitText(Control(kGapUnit));
    const bool gdi = !doc || doc->GetLabelFormat().PrintsThroughGdi();
    Control(kFilter)->setVisible(!gdi);
    Control(LabelOf(kFilter))->setVisible(!gdi);
    if (!gdi) {
        // OnFilterChange passes the index of these strings to Fill as its filter number, so their
        // order has to follow Fill's 0, 1, 2.
        FillStringList(Combo(kFilter), {14208, 14209, 14210});
        Combo(kFilter)->setCurrentIndex(0);
    }
    // Cleared before OnFaceChange, which sets the flag itself and clears it at its end; a plain
    // bool does not nest.
    m_bUpdating = false;
    OnFaceChange();
    UpdateSample();
}

// Adopts the face selected in the list: sets m_pEntry, refills the dependent lists and adjusts
// m_data to what the font offers. It does not refresh the sample; callers follow it with
// UpdateSample.
void CFontPage::OnFaceChange()
{
    if (m_pNames->currentIndex() < 0)
        return;
    const FontCatalog* catalog = Catalog();
    const FontEntry* entry = catalog ? catalog->FindFont(FromUi(m_pNames->currentText())) : nullptr;
    if (!entry) {
        Control(kStretch)->setEnabled(true);
        Control(kStretchSpin)->setEnabled(true);
        return;
    }
    m_bUpdating = true;
    // TrueType faces share their sizes and styles, so moving between two of them keeps both lists.
    // A resident font on either side, or no earlier entry, forces a refill.
    const bool rebuild = !m_pEntry || !entry->IsTrueType() || !m_pEntry->IsTrueType();
    // Set before the refills, because FillStyles and SetSizeDisplay look at m_pEntry.
    m_pEntry = entry;
    if (rebuild) {
        if (entry->IsTrueType()) {
            FillTrueTypeSizes();
            FillStyles(true);
            Control(kStretch)->setEnabled(true);
            Control(kStretchSpin)->setEnabled(true);
        } else {
            Combo(kSize)->clear();
            ComboSizeList list(Combo(kSize));
            entry->FillSizeCombo(list, m_pObject->GetDocument());
            FillStyles(false);
            const bool stretch = entry->m_nStretchFlag != 0;
            Control(kStretch)->setEnabled(stretch);
            Control(kStretchSpin)->setEnabled(stretch);
        }
    }
    auto* charset = Combo(kCharset);
    charset->clear();
    int found = -1;
    for (int i = 0; i < entry->GetCharsetCount(); ++i) {
        const FontCharsetEntry c = entry->GetCharsetEntry(i);
        charset->addItem(ToUi(c.GetScriptName()), c.GetCharset());
        if (c.GetCharset() == m_data.charset && found < 0)
            found = i;
    }
    // If the font lacks the current character set, its first one is taken and stored. A font that
    // lists none leaves the index at -1 and m_data.charset unchanged.
    if (found < 0 && charset->count() > 0) {
        found = 0;
        m_data.charset = charset->itemData(0).toInt();
    }
    charset->setCurrentIndex(found);
    m_data.face = entry->GetFaceName();
    m_data.pitchAndFamily = entry->IsTrueType() ? entry->m_logFont.lfPitchAndFamily : entry->m_nPitchAndFamily;
    SetSizeDisplay(m_data.size);
    FindControl<QLabel>(kNote)->setText(ResText(entry->IsTrueType() ? 14082 : 14083));
    auto* strike = FindControl<QCheckBox>(kStrike);
    auto* underline = FindControl<QCheckBox>(kUnderline);
    auto* reverse = FindControl<QCheckBox>(kReverse);
    auto* gap = FindControl<QLineEdit>(kGap);
    if (entry->IsTrueType()) {
        reverse->setChecked((m_data.style & 4) != 0);
        underline->setChecked(m_data.underline != 0);
        strike->setChecked(m_data.strikeOut != 0);
        for (QWidget* w : {static_cast<QWidget*>(reverse), static_cast<QWidget*>(underline),
                           static_cast<QWidget*>(strike), static_cast<QWidget*>(gap)})
            w->setEnabled(true);
        gap->setText(Length(m_data.charGap));
    } else {
        underline->setChecked(false);
        strike->setChecked(false);
        underline->setEnabled(false);
        strike->setEnabled(false);
        // The effects are dropped from m_data too, so going back to a TrueType face does not bring
        // them back.
        m_data.underline = m_data.strikeOut = 0;
        CMXDoc* doc = m_pObject->GetDocument();
        const bool reverseText = doc && doc->GetDriverCapability(3) == 1;
        reverse->setEnabled(reverseText);
        reverse->setChecked(reverseText && (m_data.style & 4) != 0);
        if (!reverseText)
            m_data.style &= ~4;
        gap->setEnabled(false);
        gap->clear();
    }
    m_bUpdating = false;
}

// Shows a size given in 1/100 pt. For a TrueType face this changes the display alone; for a
// resident font it also stores the nearest size in m_data and then the stretch fitted to that
// size.
void CFontPage::SetSizeDisplay(int s)
{
    auto* size = Combo(kSize);
    if (size->count() == 0)
        return;
    if (!Resident()) {
        for (int i = size->count() - 1; i >= 0; --i)
            if (size->itemData(i).toInt() == s) {
                size->setCurrentIndex(i);
                return;
            }
        size->setCurrentIndex(-1);
        size->setEditText(OneDecimal(s));
        return;
    }
    CMXDoc* doc = m_pObject->GetDocument();
    int index = -1;
    const int v = m_pEntry->NearestSizeTenths(s / 10, doc, &index);
    if (index < 0) {
        size->setCurrentIndex(-1);
        size->setEditText(OneDecimal(v));
    } else {
        size->setCurrentIndex(index);
    }
    m_data.size = m_pEntry->NearestSize(v, doc);
    m_data.stretch = m_pEntry->StepWidthStretch(m_data.size, m_data.stretch, doc, 0);
    FindControl<QLineEdit>(kStretch)->setText(FormatFixed("%.2f", m_data.stretch / 10000.0));
}

// Typing in an editable combo leaves the current index alone, so the index counts as a selection
// only while the text still equals its item.
bool CFontPage::SizeHasSelection() const
{
    auto* size = Combo(kSize);
    return size->currentIndex() >= 0 && size->currentText() == size->itemText(size->currentIndex());
}

int CFontPage::GetSizeFromList() const
{
    auto* size = Combo(kSize);
    if (!Resident()) {
        // Typed points become 1/100 pt: "10.5" gives 105000, then 1050. The two extra digits let
        // MulDiv round away small floating-point errors. The result is held between 300 and
        // 102400, or 3 to 1024 pt.
        if (!SizeHasSelection())
            return std::clamp(MulDiv(MxTruncToInt(ParseNumber(size->currentText()) * 10000), 1, 100), 300, 102400);
        return size->itemData(size->currentIndex()).toInt();
    }
    CMXDoc* doc = m_pObject->GetDocument();
    // Works in tenths of a point: "10.5" gives 10500, then 105.
    const int tenths = MulDiv(MxTruncToInt(ParseNumber(size->currentText()) * 1000), 1, 100);
    return m_pEntry->NearestSize(m_pEntry->NearestSizeTenths(tenths, doc), doc);
}

void CFontPage::OnSizeSelected()
{
    m_data.size = GetSizeFromList();
    if (Resident()) {
        m_data.stretch = m_pEntry->StepWidthStretch(m_data.size, m_data.stretch, m_pObject->GetDocument(), 0);
        FindControl<QLineEdit>(kStretch)->setText(FormatFixed("%.2f", m_data.stretch / 10000.0));
    }
    UpdateSample();
}

void CFontPage::OnSizeEdited()
{
    if (m_bUpdating)
        return;
    auto* size = Combo(kSize);
    // A TrueType size takes effect while it is typed: "12" passes through "1", which
    // GetSizeFromList raises to 300, before it reaches 1200.
    if (!Resident()) {
        OnSizeSelected();
        return;
    }
    // A partly typed resident size waits until the text equals a list entry or the field is left,
    // so fitting does not disturb the typing.
    const int match = size->findText(size->currentText(), Qt::MatchExactly);
    if (match >= 0) {
        size->setCurrentIndex(match);
        OnSizeSelected();
    }
}

void CFontPage::OnSizeKillFocus()
{
    auto* size = Combo(kSize);
    if (SizeHasSelection())
        return;
    const int match = size->findText(size->currentText(), Qt::MatchExactly);
    if (match >= 0) {
        size->setCurrentIndex(match);
        OnSizeSelected();
        return;
    }
    // Text that matches no item is resolved by value: for a TrueType face "12.0" becomes 1200, and
    // SetSizeDisplay selects the item with that value if there is one.
    SetSizeDisplay(MulDiv(MxTruncToInt(ParseNumber(size->currentText()) * 10000), 1, 100));
    m_data.size = GetSizeFromList();
    UpdateSample();
}

void CFontPage::OnFaceEdited()
{
    if (m_bUpdating)
        return;
    const int match = m_pNames->findText(m_pNames->currentText(), Qt::MatchExactly);
    if (match >= 0 && match != m_pNames->currentIndex()) {
        m_pNames->setCurrentIndex(match);
        OnFaceChange();
        UpdateSample();
    }
}

void CFontPage::OnFaceKillFocus()
{
    int match = m_pNames->findText(m_pNames->currentText(), Qt::MatchExactly);
    // Text that names no listed face falls back to the last accepted one. If the filter hides that
    // face too, the index becomes -1 and m_pEntry stays unchanged.
    if (match < 0)
        match = m_pNames->findText(ToUi(m_data.face), Qt::MatchExactly);
    m_pNames->setCurrentIndex(match);
    OnFaceChange();
    UpdateSample();
}

void CFontPage::OnStyleChange()
{
    if (m_bUpdating || Resident())
        return;
    auto* style = Combo(kStyle);
    // The beginning of a name is enough: the first entry that starts with the text wins, and text
    // matching none selects entry 0.
    int sel = style->findText(style->currentText(), Qt::MatchStartsWith);
    if (sel < 0)
        sel = 0;
    style->setCurrentIndex(sel);
    m_data.style = (m_data.style & ~3) | (sel & 3);
    UpdateSample();
}

void CFontPage::OnCharsetChange()
{
    if (!m_pEntry)
        return;
    m_data.charset = m_pEntry->FindCharset(FromUi(Combo(kCharset)->currentText()));
    UpdateSample();
}

// Reads the field in tenths, so 1.00 is 10. For a TrueType face just the sign of delta counts; a
// resident entry receives delta itself and works out the next stretch.
void CFontPage::OnStretchSpin(int delta)
{
    auto* edit = FindControl<QLineEdit>(kStretch);
    int v = MulDiv(MxTruncToInt(ParseNumber(edit->text()) * 1000), 1, 100);
    if (!Resident()) {
        // The step grows with the value: upwards 1.5 is followed by 1.6, 1.8, 2.0, 2.5, 3.0 and
        // 4.0. The limits of the downward branch lead through the same values in reverse, so
        // change both together.
        if (delta > 0) {
            if (v <= 15)
                v += 1;
            else if (v <= 19)
                v += 2;
            else if (v <= 29)
                v += 5;
            else if (v <= 99)
                v += 10;
        } else {
            if (v > 30)
                v -= 10;
            else if (v > 20)
                v -= 5;
            else if (v > 16)
                v -= 2;
            else
                v -= 1;
        }
        // Holds the stretch between 0.10 and 10.00. One step up from 1.00 gives 11, shown as 1.10
        // and stored as 11000.
        v = std::clamp(v, 1, 100);
        edit->setText(FormatFixed("%.2f", v / 10.0));
        m_data.stretch = v * 1000;
    } else {
        m_data.stretch = m_pEntry->StepWidthStretch(m_data.size, v * 1000, m_pObject->GetDocument(), delta);
        edit->setText(FormatFixed("%.2f", m_data.stretch / 10000.0));
    }
    UpdateSample();
}

void CFontPage::OnStretchKillFocus()
{
    auto* edit = FindControl<QLineEdit>(kStretch);
    // Stores the factor in 1/10000, so "1.25" becomes 12500.
    m_data.stretch = MulDiv(MxTruncToInt(ParseNumber(edit->text()) * 1000000), 1, 100);
    if (Resident()) {
        m_data.stretch = m_pEntry->StepWidthStretch(m_data.size, m_data.stretch, m_pObject->GetDocument(), 0);
        edit->setText(FormatFixed("%.2f", m_data.stretch / 10000.0));
    }
    UpdateSample();
}

// If the new filter drops the current face, the list shows no selection, but m_pEntry and m_data
// keep the font and ApplyPage would still write it.
void CFontPage::OnFilterChange()
{
    m_pNames->Fill(Catalog(), Combo(kFilter)->currentIndex());
    m_pNames->setCurrentIndex(m_pNames->findText(ToUi(m_data.face), Qt::MatchExactly));
    OnFaceChange();
    UpdateSample();
}

void CFontPage::UpdateSample()
{
    if (!m_pEntry || !Catalog())
        return;
    LOGFONT templ;
    const std::string face = m_pEntry->GetFaceName();
    std::strncpy(templ.lfFaceName, face.c_str(), sizeof(templ.lfFaceName) - 1);
    // In this template lfHeight carries 1/100 pt and lfWidth the stretch in 1/10000;
    // CreateObjectFont turns them into the sample's font in out.
    templ.lfHeight = m_data.size;
    templ.lfWidth = m_data.stretch;
    templ.lfWeight = (m_data.style & 1) ? 700 : 400;
    templ.lfItalic = (m_data.style & 2) ? 1 : 0;
    templ.lfCharSet = uint8_t(m_data.charset);
    templ.lfStrikeOut = uint8_t(m_data.strikeOut);
    templ.lfUnderline = uint8_t(m_data.underline);
    // A context at the screen's resolution: the font in the sample's pixels.
    auto dc = DeviceContext::CreateImage(1, 1, m_pSample->logicalDpiX(), m_pSample->logicalDpiY());
    LOGFONT out;
    if (!dc || !Catalog()->CreateObjectFont(out, templ, dc.get(), 100))
        return;
    out.lfCharSet = templ.lfCharSet;
    int extra = 0;
    if (m_pEntry->IsTrueType())
        extra = MulDiv(m_data.charGap, m_pSample->logicalDpiX() * 10, 25402);
    m_pSample->SetSampleFont(out, extra);
}

bool CFontPage::ApplyPage(ObjectSheetRecord& working)
{
    // Takes in a stretch that is still being typed, for which editingFinished may not have been
    // sent.
    OnStretchKillFocus();
    if (!m_pEntry || !Resident())
        m_data.size = GetSizeFromList();
    if (m_pEntry)
        m_data.face = m_pEntry->GetFaceName();
    CDrawObj& obj = *working.object;
    if (obj.GetType() == DrawObjBarcode) {
        auto& b = static_cast<CDrawBarcode&>(obj);
        // The Barcode page edits the same colour: only a colour chosen here replaces it.
        FontPageData data = m_data;
        // The colour is replaced in a copy, so m_data still holds this page's own colour for a
        // later comparison.
        if (data.colour == m_loadedColour)
            data.colour = b.m_crColor;
        data.ApplyToBarcodeText(b);
    } else {
        m_data.ApplyToText(static_cast<CDrawText&>(obj));
    }
    return true;
}
