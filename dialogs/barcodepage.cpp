#include "dialogs/barcodepage.h"

#include "dialogs/pagehelpers.h"
#include "dialogs/stepspin.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
using K = ControlKind;
// Ids of the option area and the text controls.
constexpr int kTemplateCheck = 1200;
constexpr int kTemplateEdit = 1201;
constexpr int kRatioList = 1202;
constexpr int kHeightEdit = 1203;
constexpr int kColour = 1204;
constexpr int kOptionCheck = 1205;
constexpr int kReductionList = 1206;
constexpr int kPlacementList = 1207;
constexpr int kAlignmentList = 1208;
constexpr int kVOffsetEdit = 1209;
constexpr int kHOffsetEdit = 1210;
constexpr int kOtherList = 1211;
constexpr int kOtherLabel = 1212;
constexpr int kRowsLabel = 1213;
constexpr int kColsLabel = 1214;
constexpr int kTypeList = 1215;
constexpr int kXDimList = 1216;
constexpr int kRatioLabel = 1217;
constexpr int kVOffsetUnit = 1221;
constexpr int kHOffsetUnit = 1222;
constexpr int kRowsList = 1223;
constexpr int kColsList = 1224;
constexpr int kHeightSpin = 1226;
constexpr int kHeightUnit = 1229;
constexpr int kReductionLabel = 1230;
constexpr int kHanXinKey = 1231;
constexpr int kNote = 1232;

const ControlSpec kControls[] = {
    {.id = LabelOf(kTypeList), .kind = K::Label, .row = 0, .buddy = kTypeList},
    {.id = kTypeList, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 3},
    {.id = LabelOf(kXDimList), .kind = K::Label, .row = 1, .buddy = kXDimList},
    {.id = kXDimList, .kind = K::Combo, .row = 1, .column = 1},
    {.id = kRatioLabel, .kind = K::Label, .row = 1, .column = 2, .buddy = kRatioList},
    {.id = kRatioList, .kind = K::Combo, .row = 1, .column = 3},
    {.id = LabelOf(kHeightEdit), .kind = K::Label, .row = 2, .buddy = kHeightEdit},
    {.id = kHeightEdit, .kind = K::Edit, .row = 2, .column = 1},
    {.id = kHeightUnit, .kind = K::Text, .row = 2, .column = 3},
    {.id = kOptionCheck, .kind = K::Check, .row = 3, .columnSpan = 2},
    {.id = kOtherLabel, .kind = K::Label, .row = 3, .column = 2, .buddy = kOtherList},
    {.id = kOtherList, .kind = K::Combo, .row = 3, .column = 3},
    {.id = kRowsLabel, .kind = K::Label, .row = 4, .buddy = kRowsList},
    {.id = kRowsList, .kind = K::Combo, .row = 4, .column = 1},
    {.id = kColsLabel, .kind = K::Label, .row = 4, .column = 2, .buddy = kColsList},
    {.id = kColsList, .kind = K::Combo, .row = 4, .column = 3},
    {.id = kHanXinKey, .kind = K::Edit, .row = 5, .column = 1},
    {.id = LabelOf(kPlacementList), .kind = K::Label, .row = 6, .buddy = kPlacementList},
    {.id = kPlacementList, .kind = K::Combo, .row = 6, .column = 1},
    {.id = LabelOf(kAlignmentList), .kind = K::Label, .row = 6, .column = 2, .buddy = kAlignmentList},
    {.id = kAlignmentList, .kind = K::Combo, .row = 6, .column = 3},
    {.id = LabelOf(kVOffsetEdit), .kind = K::Label, .row = 7, .buddy = kVOffsetEdit},
    {.id = kVOffsetEdit, .kind = K::Edit, .row = 7, .column = 1},
    {.id = kVOffsetUnit, .kind = K::Text, .row = 7, .column = 2},
    {.id = LabelOf(kHOffsetEdit), .kind = K::Label, .row = 8, .buddy = kHOffsetEdit},
    {.id = kHOffsetEdit, .kind = K::Edit, .row = 8, .column = 1},
    {.id = kHOffsetUnit, .kind = K::Text, .row = 8, .column = 2},
    {.id = kTemplateCheck, .kind = K::Check, .row = 9},
    {.id = kTemplateEdit, .kind = K::Edit, .row = 9, .column = 1, .columnSpan = 3},
    {.id = kReductionLabel, .kind = K::Label, .row = 10, .buddy = kReductionList},
    {.id = kReductionList, .kind = K::Combo, .row = 10, .column = 1},
    {.id = kNote, .kind = K::Text, .row = 10, .column = 2},
    {.id = kColour, .kind = K::Button, .row = 10, .column = 3},
};

struct SymbologyName {
    int id;
    const char* english;
    const char* chinese;  // UTF-8; null: the English name
};
const SymbologyName kSymbologyNames[] = {
    {1, "Code 39", nullptr},        {2, "Code 128", nullptr},     {3, "EAN-13", nullptr},
    {4, "Interleaved 25", nullptr}, {23, "ITF 14", nullptr},      {24, "GS1 DataBar(RSS)", "RSS 条码"},
    {5, "Code 93", nullptr},        {6, "UPC-A", nullptr},        {7, "EAN-8", nullptr},
    {8, "UPC-E", nullptr},          {9, "CodaBar", nullptr},      {10, "PDF 417", nullptr},
    {11, "QR Code", nullptr},       {12, "Code 25", nullptr},     {13, "Matrix 25", nullptr},
    {19, "China Post", nullptr},    {20, "Data Matrix", nullptr}, {21, "Maxi Code", nullptr},
    {22, "Chinese-Sensible Code", "汉信码"},
};
const int kOfferedSymbologies[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 19, 23, 24, 10, 11, 20, 22};

}  // namespace

bool BarcodeShowsOwnText(int symbology, int placement)
{
    const bool eanUpc = symbology == 3 || symbology == 6 || symbology == 7 || symbology == 8;
    const bool twoD = symbology == 10 || symbology == 11 || symbology == 20 || symbology == 22;
    return !eanUpc && !twoD && (placement == PlacementAbove || placement == PlacementBelow);
}

namespace {
bool IsEanUpc(int s)
{
    return s == 3 || s == 6 || s == 7 || s == 8;
}
bool Is2D(int s)
{
    return s == 10 || s == 11 || s == 20 || s == 22;
}
bool IsTwoOfFive(int s)
{
    return s == 4 || s == 12 || s == 13 || s == 19;
}

QString Str(unsigned id)
{
    return ResText(id);
}

void FillNumbers(QComboBox* list, const QString& first, int from, int to, int step = 1, const char* fmt = "%d")
{
    list->clear();
    if (!first.isEmpty())
        list->addItem(first);
    for (int v = from; v <= to; v += step)
        list->addItem(QString::fromStdString(MxFormat(fmt, v)));
}
}  // namespace

// ---- The record ----

void BarcodePageData::FillFrom(const CDrawBarcode& b)
{
    symbology = b.m_nSymbology;
    moduleWidth = b.m_nModuleWidth;
    ratio = b.m_nRatio;
    height = b.m_nBarHeight;
    placement = b.m_nPlacement;
    alignment = b.m_nAlignment;
    verticalOffset = b.m_nVerticalOffset;
    templateFlag = b.m_bTemplate;
    startStopVisible = b.m_bStartStopShown;
    checkDigit = b.m_nCheckOption;
    addOnKind = b.m_nAddOnKind;
    ean128 = b.m_bEan128;
    codeSet = b.m_nCodeSet;
    startChar = b.m_nCodabarStart;
    stopChar = b.m_nCodabarStop;
    columns = b.m_nPdfColumns;
    rows = b.m_nPdfRows;
    pdfLevel = b.m_nPdfLevel;
    truncated = b.m_bPdfTruncated;
    qrLevel = b.m_nQrLevel;
    templateText = b.m_strTemplate;
    document = b.GetDocument();
    colour = b.m_crColor;
    hanXinLevel = b.m_nHanXinLevel;
    hanXinVersion = b.m_nHanXinVersion;
    bearerType = b.m_nItf14BearerType;
    bearerThickness = b.m_nItf14BearerThickness;
    quietZone = b.m_nItf14QuietZone;
    checkCode = b.m_nItf14CheckDigit;
    dataBarType = b.m_nDataBarType;
    separator = b.m_nDataBarSeparator;
    segments = b.m_nDataBarSegments;
    holdToGs1Rules = b.m_nDataBarStrict;
}

void BarcodePageData::ApplyTo(CDrawBarcode& b) const
{
    b.m_nSymbology = symbology;
    b.m_nModuleWidth = moduleWidth;
    b.m_nRatio = ratio;
    b.m_nBarHeight = height;
    b.m_nPlacement = placement;
    b.m_nAlignment = alignment;
    b.m_nVerticalOffset = verticalOffset;
    b.m_bTemplate = templateFlag;
    b.m_bStartStopShown = startStopVisible;
    b.m_nCheckOption = checkDigit;
    b.m_nAddOnKind = addOnKind;
    b.m_bEan128 = ean128;
    b.m_nCodeSet = codeSet;
    b.m_nCodabarStart = startChar;
    b.m_nCodabarStop = stopChar;
    b.m_nPdfColumns = columns;
    b.m_nPdfRows = rows;
    b.m_nPdfLevel = pdfLevel;
    b.m_bPdfTruncated = truncated;
    b.m_nQrLevel = qrLevel;
    b.m_strTemplate = templateText;
    b.m_crColor = colour;
    b.m_nHanXinLevel = hanXinLevel;
    b.m_nHanXinVersion = hanXinVersion;
    b.m_nItf14BearerType = bearerType;
    b.m_nItf14BearerThickness = bearerThickness;
    b.m_nItf14QuietZone = quietZone;
    b.m_nItf14CheckDigit = checkCode;
    b.m_nDataBarType = dataBarType;
    b.m_nDataBarSeparator = separator;
    b.m_nDataBarSegments = segments;
    b.m_nDataBarStrict = holdToGs1Rules;
    if (IsEanUpc(b.m_nSymbology) && b.m_nPlacement != PlacementNone)
        b.m_nPlacement = PlacementDefault;
    if (b.m_nPlacement == PlacementDefault)
        b.SetDefaultHumanReadableFont(nullptr);
}

// ---- The page ----

QString CBarcodePage::GetSymbologyName(int symbology)
{
    const bool chinese = DialogLanguageRow() == kSimplifiedChineseRow;
    for (int i = int(std::size(kSymbologyNames)) - 1; i >= 0; --i)
        if (kSymbologyNames[i].id == symbology)
            return QString::fromUtf8(chinese && kSymbologyNames[i].chinese ? kSymbologyNames[i].chinese
                                                                            : kSymbologyNames[i].english);
    return QString();
}

CBarcodePage::CBarcodePage(QWidget* parent) : CObjectPage(kDialogId, parent)
{
    BuildLayout(kControls);
    auto* spin = new CStepSpin(this);
    spin->setObjectName(QString::number(kHeightSpin));
    m_controls.Add(kHeightSpin, spin);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(spin, 2, 2);
    connect(spin, &CStepSpin::stepped, this, [this](int d) { OnHeightSpin(d); });
    connect(FindControl<QLineEdit>(kHeightEdit), &QLineEdit::editingFinished, this, [this] { OnHeightKillFocus(); });
    connect(Combo(kTypeList), &QComboBox::activated, this, [this] { UpdateForSymbology(); });
    connect(Combo(kXDimList), &QComboBox::activated, this, [this] {
        m_data.ratio = MulDiv(MxTruncToInt(ParseNumber(Combo(kRatioList)->currentText()) * 10000), 1, 100);
        FillRatioCombo();
    });
    connect(Combo(kPlacementList), &QComboBox::activated, this, [this] { OnPlacementChange(); });
    connect(FindControl<QCheckBox>(kOptionCheck), &QCheckBox::clicked, this, [this] { OnOptionCheck(); });
    connect(Combo(kOtherList), &QComboBox::activated, this, [this] { OnOtherChange(); });
    connect(Combo(kRowsList), &QComboBox::activated, this, [this] { OnRowsChange(); });
    connect(Combo(kColsList), &QComboBox::activated, this, [this] { OnColsChange(); });
    connect(FindControl<QCheckBox>(kTemplateCheck), &QCheckBox::clicked, this, [this] { UpdateTemplateEdit(); });
    connect(FindControl<QPushButton>(kColour), &QPushButton::clicked, this,
            [this] { RunColourDialog(m_data.colour, this); });
}

QComboBox* CBarcodePage::Combo(int id) const
{
    return FindControl<QComboBox>(id);
}

int CBarcodePage::DpiX() const
{
    CMXDoc* doc = m_data.document;
    const int dpi = doc ? doc->GetLabelFormat().m_nResolutionX : 0;
    return dpi > 0 ? dpi : 600;
}

int CBarcodePage::MaxModuleDots(int symbology) const
{
    CMXDoc* doc = m_data.document;
    return doc ? std::max(0, doc->GetDriverCapability(10, symbology)) : 0;
}

void CBarcodePage::LoadPage(const ObjectSheetRecord& working)
{
    const auto& b = static_cast<const CDrawBarcode&>(*working.object);
    m_data.FillFrom(b);
    // The sheet chose its pages already; loading leaves its page list alone.
    m_bLoading = true;
    CMXDoc* doc = m_data.document;
    Control(kColour)->setEnabled(doc && doc->GetDriverCapability(4) != 0);

    auto* type = Combo(kTypeList);
    type->clear();
    for (int id : kOfferedSymbologies)
        type->addItem(GetSymbologyName(id), id);
    FillStringList(Combo(kAlignmentList), {14042, 14043, 14044, 14045});

    auto* xdim = Combo(kXDimList);
    xdim->clear();
    const int n = MaxModuleDots(m_data.symbology);
    for (int k = 1; k <= n; ++k)
        xdim->addItem(QString::number(k));
    // Kept inside the list: a width beyond the driver's limit shows the largest.
    if (n > 0)
        xdim->setCurrentIndex(std::clamp(MulDiv(m_data.moduleWidth, DpiX(), 100000) - 1, 0, n - 1));
    FillRatioCombo();
    type->setCurrentIndex(type->findData(m_data.symbology));
    FindControl<QCheckBox>(kTemplateCheck)->setChecked(m_data.templateFlag != 0);
    UpdateForSymbology();

    FindControl<QLineEdit>(kHeightEdit)->setText(Length(m_data.height));
    FindControl<QLineEdit>(kTemplateEdit)->setText(ToUi(m_data.templateText));
    for (int id : {kHeightUnit, kVOffsetUnit, kHOffsetUnit})
        SetUnitText(Control(id));
    Control(kNote)->hide();
    for (int id : {LabelOf(kHOffsetEdit), kHOffsetEdit, kHOffsetUnit})
        Control(id)->hide();
    m_bLoading = false;
}

void CBarcodePage::UpdateForSymbology()
{
    auto* type = Combo(kTypeList);
    if (type->currentIndex() >= 0)
        m_data.symbology = type->currentData().toInt();
    ShowSymbologyOptions(m_data.symbology);
    const int n = MaxModuleDots(m_data.symbology);
    auto* xdim = Combo(kXDimList);
    if (xdim->count() != n) {
        const int former = xdim->currentIndex();
        xdim->clear();
        for (int k = 1; k <= n; ++k)
            xdim->addItem(FormatFixed(LoadResFormat(14654, "f").c_str(), double(float(k) * 1000.0f / float(DpiX()))));
        if (n > 0)
            xdim->setCurrentIndex(std::clamp(former, 0, n - 1));
    }
    FillRatioCombo();
}

void CBarcodePage::FillRatioCombo()
{
    auto* list = Combo(kRatioList);
    const int n = std::max(1, Combo(kXDimList)->currentIndex() + 1);
    list->clear();
    int selection;
    if (m_data.symbology == 10) {
        for (int i = 0; i <= 3 * n; ++i)
            list->addItem(FormatFixed("%.2f", double(n + i) / n));
        selection = MulDiv(m_data.ratio, n, 100) - n;
    } else {
        m_data.ratio = std::clamp(m_data.ratio, 200, 300);
        for (int i = 0; i <= n; ++i)
            list->addItem(FormatFixed("%.2f", double(2 * n + i) / n));
        selection = MulDiv(m_data.ratio, n, 100) - 2 * n;
    }
    list->setCurrentIndex(std::clamp(selection, 0, list->count() - 1));
}

void CBarcodePage::ShowSymbologyOptions(int s)
{
    auto* check = FindControl<QCheckBox>(kOptionCheck);
    auto* other = Combo(kOtherList);
    auto* rows = Combo(kRowsList);
    auto* cols = Combo(kColsList);
    auto label = [this](int id) { return FindControl<QLabel>(id); };
    for (int id : {kOptionCheck, kOtherLabel, kOtherList, kRowsLabel, kRowsList, kColsLabel, kColsList, kRatioLabel,
                   kRatioList, kHanXinKey})
        Control(id)->hide();
    check->setEnabled(true);
    other->setEnabled(true);
    auto showCheck = [&](unsigned text, bool on) {
        check->setText(Str(text));
        check->setChecked(on);
        check->show();
    };
    auto showOther = [&](unsigned caption, std::initializer_list<unsigned> items, int sel) {
        label(kOtherLabel)->setText(Str(caption));
        FillStringList(other, items);
        SelectEntry(other, sel);
        label(kOtherLabel)->show();
        other->show();
    };
    auto showRows = [&](unsigned caption, bool shown) {
        label(kRowsLabel)->setText(Str(caption));
        label(kRowsLabel)->setVisible(shown);
        rows->setVisible(shown);
    };
    auto showCols = [&](unsigned caption, bool shown) {
        label(kColsLabel)->setText(Str(caption));
        label(kColsLabel)->setVisible(shown);
        cols->setVisible(shown);
    };
    const bool ratio = s == 1 || IsTwoOfFive(s) || s == 9 || s == 10 || s == 23;
    Control(kRatioLabel)->setVisible(ratio);
    Control(kRatioList)->setVisible(ratio);
    switch (s) {
    case 1:
        showCheck(14610, m_data.startStopVisible != 0);
        showOther(14611, {14612, 14613, 14614, 14615}, m_data.checkDigit);
        break;
    case 2:
        showCheck(14616, m_data.ean128 != 0);
        showOther(14617, {14618, 14619, 14620, 14621}, m_data.codeSet >= 0 && m_data.codeSet <= 3 ? m_data.codeSet : 0);
        break;
    case 3:
    case 6:
    case 7:
    case 8:
        showCheck(14622, m_data.addOnKind != 0);
        showOther(14623, {14624, 14625}, m_data.addOnKind - 1);
        label(kOtherLabel)->setVisible(check->isChecked());
        other->setVisible(check->isChecked());
        break;
    case 4:
    case 12:
    case 13:
    case 19: showCheck(14626, m_data.checkDigit == 1); break;
    case 9: {
        showCheck(14627, m_data.startStopVisible != 0);
        const int sel = m_data.checkDigit == 3 ? 2 : (m_data.checkDigit == 2 ? 1 : m_data.checkDigit);
        showOther(14628, {14612, 14613, 14615}, sel);
        for (QComboBox* list : {rows, cols}) {
            list->clear();
            list->addItems({Str(14618), "A", "B", "C", "D"});
        }
        SelectEntry(rows, m_data.startChar);
        SelectEntry(cols, m_data.stopChar);
        showRows(14629, true);
        showCols(14630, true);
        break;
    }
    case 10:
        showCheck(14631, m_data.truncated != 0);
        label(kOtherLabel)->setText(Str(14632));
        FillNumbers(other, Str(14618), 0, 8);
        SelectEntry(other, m_data.pdfLevel);
        label(kOtherLabel)->show();
        other->show();
        FillNumbers(rows, Str(14618), 3, 90);
        SelectEntry(rows, m_data.rows == 0 ? 0 : m_data.rows - 2);
        FillNumbers(cols, Str(14618), 1, 30);
        SelectEntry(cols, m_data.columns);
        showRows(14633, true);
        showCols(14634, true);
        break;
    case 11:
        showCheck(14635, true);
        check->setEnabled(false);
        label(kOtherLabel)->setText(Str(14632));
        other->clear();
        other->addItems({"L", "M", "Q", "H"});
        SelectEntry(other, m_data.qrLevel);
        label(kOtherLabel)->show();
        other->show();
        break;
    case 20:
        showCheck(14636, false);
        check->setEnabled(false);
        showOther(14632, {14637}, 0);
        other->setEnabled(false);
        break;
    case 22:
        showCheck(14638, false);
        check->setEnabled(false);
        label(kOtherLabel)->setText(Str(14632));
        FillNumbers(other, QString(), 1, 4);
        SelectEntry(other, m_data.hanXinLevel);
        label(kOtherLabel)->show();
        other->show();
        FillNumbers(cols, Str(14618), 1, 84);
        SelectEntry(cols, m_data.hanXinVersion);
        showCols(14639, true);
        break;
    case 23: {
        showCheck(14626, m_data.checkCode == 1);
        showOther(14640, {14612, 14641, 14642}, m_data.bearerType);
        const char* fmt = LoadResFormat(14655, "d").c_str();
        FillNumbers(rows, QString(), 1, 15, 1, fmt);
        FillNumbers(cols, QString(), 1, 15, 1, fmt);
        SelectEntry(rows, m_data.bearerThickness - 1);
        SelectEntry(cols, m_data.quietZone - 1);
        showRows(14643, m_data.bearerType != 0);
        showCols(14644, m_data.bearerType != 0);
        break;
    }
    case 24: {
        showCheck(14645, m_data.holdToGs1Rules == 1);
        showOther(14646, {14647, 14648, 14649, 14650, 14651}, m_data.dataBarType);
        FillNumbers(rows, QString(), 1, 10, 1, LoadResFormat(14655, "d").c_str());
        SelectEntry(rows, m_data.separator - 1);
        FillNumbers(cols, QString(), 2, 22, 2);
        SelectEntry(cols, m_data.segments - 1);
        const int t = m_data.dataBarType;
        showRows(14652, t == 2 || t == 3 || t == 6);
        showCols(14653, t == 6);
        break;
    }
    default: break;  // Code 93: no options
    }

    auto* placement = Combo(kPlacementList);
    placement->setEnabled(true);
    Control(LabelOf(kPlacementList))->setEnabled(true);
    if (IsEanUpc(s)) {
        FillStringList(placement, {14079, 14059});
        placement->setCurrentIndex(m_data.placement == PlacementNone ? 1 : 0);
    } else if (Is2D(s)) {
        FillStringList(placement, {14059});
        placement->setCurrentIndex(0);
        placement->setEnabled(false);
        Control(LabelOf(kPlacementList))->setEnabled(false);
    } else {
        FillStringList(placement, {14079, 14059, 14080, 14081});
        SelectEntry(placement, m_data.placement);
    }
    const bool height = !Is2D(s);
    for (int id : {LabelOf(kHeightEdit), kHeightEdit, kHeightSpin, kHeightUnit})
        Control(id)->setVisible(height);
    Control(kReductionLabel)->hide();
    Control(kReductionList)->hide();
    UpdateHumanReadableControls();
}

void CBarcodePage::UpdateHumanReadableControls()
{
    const int s = m_data.symbology;
    int p = m_data.placement;
    if (IsEanUpc(s))
        p = p == PlacementNone ? PlacementNone : PlacementDefault;
    else if (Is2D(s))
        p = PlacementNone;
    const bool startStop = s == 1 || s == 9;
    if (p <= PlacementNone) {
        if (startStop)
            Control(kOptionCheck)->setEnabled(false);
        for (int id : {LabelOf(kAlignmentList), kAlignmentList, LabelOf(kVOffsetEdit), kVOffsetEdit, kVOffsetUnit,
                       LabelOf(kHOffsetEdit), kHOffsetEdit, kHOffsetUnit, kTemplateCheck})
            Control(id)->setEnabled(false);
        FindControl<QCheckBox>(kTemplateCheck)->setChecked(false);
        FindControl<QLineEdit>(kTemplateEdit)->clear();
        Combo(kAlignmentList)->setCurrentIndex(-1);
        FindControl<QLineEdit>(kVOffsetEdit)->clear();
        FindControl<QLineEdit>(kHOffsetEdit)->clear();
        if (Sheet() && !m_bLoading)
            Sheet()->ShowFontPage(false);
    } else if (p <= PlacementBelow) {
        if (startStop)
            Control(kOptionCheck)->setEnabled(true);
        for (int id : {LabelOf(kAlignmentList), kAlignmentList, LabelOf(kVOffsetEdit), kVOffsetEdit, kVOffsetUnit,
                       LabelOf(kHOffsetEdit), kHOffsetEdit, kHOffsetUnit, kTemplateCheck})
            Control(id)->setEnabled(true);
        SelectEntry(Combo(kAlignmentList), m_data.alignment);
        FindControl<QLineEdit>(kVOffsetEdit)->setText(Length(m_data.verticalOffset));
        FindControl<QLineEdit>(kHOffsetEdit)->setText(Length(0));
        FindControl<QCheckBox>(kTemplateCheck)->setChecked(m_data.templateFlag != 0);
        FindControl<QLineEdit>(kTemplateEdit)->setText(ToUi(m_data.templateText));
        if (Sheet() && !m_bLoading)
            Sheet()->ShowFontPage(true);
    }
    UpdateTemplateEdit();
}

void CBarcodePage::UpdateTemplateEdit()
{
    Control(kTemplateEdit)->setEnabled(FindControl<QCheckBox>(kTemplateCheck)->isChecked());
}

void CBarcodePage::OnPlacementChange()
{
    const int sel = Combo(kPlacementList)->currentIndex();
    if (sel < 0)
        return;
    m_data.placement = Is2D(m_data.symbology) ? PlacementNone : sel;
    UpdateHumanReadableControls();
}

void CBarcodePage::OnOptionCheck()
{
    const int s = m_data.symbology;
    const bool on = FindControl<QCheckBox>(kOptionCheck)->isChecked();
    if (s == 1 || s == 9)
        m_data.startStopVisible = on ? 1 : 0;
    else if (s == 2)
        m_data.ean128 = on ? 1 : 0;
    else if (s == 10)
        m_data.truncated = on ? 1 : 0;
    else if (IsEanUpc(s)) {
        m_data.addOnKind = on ? 1 : 0;
        Combo(kOtherList)->setCurrentIndex(on ? 0 : -1);
        Control(kOtherLabel)->setVisible(on);
        Control(kOtherList)->setVisible(on);
    } else if (IsTwoOfFive(s))
        m_data.checkDigit = on ? 1 : 0;
    else if (s == 23)
        m_data.checkCode = on ? 1 : 0;
    else if (s == 24)
        m_data.holdToGs1Rules = on ? 1 : 0;
}

void CBarcodePage::OnOtherChange()
{
    const int sel = Combo(kOtherList)->currentIndex();
    if (sel < 0)
        return;
    switch (m_data.symbology) {
    case 1: m_data.checkDigit = sel; break;
    case 2: m_data.codeSet = sel; break;
    case 3:
    case 6:
    case 7:
    case 8: m_data.addOnKind = sel + 1; break;
    case 9: m_data.checkDigit = sel == 2 ? 3 : sel; break;
    case 10: m_data.pdfLevel = sel; break;
    case 11: m_data.qrLevel = sel; break;
    case 22: m_data.hanXinLevel = sel; break;
    case 23:
        m_data.bearerType = sel;
        for (int id : {kRowsLabel, kRowsList, kColsLabel, kColsList})
            Control(id)->setVisible(sel != 0);
        break;
    case 24:
        m_data.dataBarType = sel;
        Control(kRowsLabel)->setVisible(sel == 2 || sel == 3 || sel == 6);
        Control(kRowsList)->setVisible(sel == 2 || sel == 3 || sel == 6);
        Control(kColsLabel)->setVisible(sel == 6);
        Control(kColsList)->setVisible(sel == 6);
        break;
    default: break;
    }
}

void CBarcodePage::OnRowsChange()
{
    const int sel = Combo(kRowsList)->currentIndex();
    if (sel < 0)
        return;
    switch (m_data.symbology) {
    case 9: m_data.startChar = sel; break;
    case 10: m_data.rows = sel == 0 ? 0 : sel + 2; break;
    case 23: m_data.bearerThickness = sel + 1; break;
    default: break;
    }
}

void CBarcodePage::OnColsChange()
{
    const int sel = Combo(kColsList)->currentIndex();
    if (sel < 0)
        return;
    switch (m_data.symbology) {
    case 9: m_data.stopChar = sel; break;
    case 10: m_data.columns = sel; break;
    case 22: m_data.hanXinVersion = sel; break;
    case 23: m_data.quietZone = sel + 1; break;
    default: break;
    }
}

void CBarcodePage::OnHeightSpin(int delta)
{
    auto* edit = FindControl<QLineEdit>(kHeightEdit);
    int h = ParseLength(edit->text()) + delta * 100;
    if (h <= 100)
        h = 100;
    edit->setText(Length(h));
}

void CBarcodePage::OnHeightKillFocus()
{
    auto* edit = FindControl<QLineEdit>(kHeightEdit);
    if (ParseLength(edit->text()) < 100)
        edit->setText(Length(100));
}

bool CBarcodePage::ApplyPage(ObjectSheetRecord& working)
{
    auto& b = static_cast<CDrawBarcode&>(*working.object);
    // A width comes only from an entry of the list; without one it stays.
    if (const int sel = Combo(kXDimList)->currentIndex(); sel >= 0)
        m_data.moduleWidth = MulDiv(sel + 1, 100000, DpiX());
    if (Combo(kRatioList)->currentIndex() >= 0)
        m_data.ratio = MulDiv(MxTruncToInt(ParseNumber(Combo(kRatioList)->currentText()) * 10000), 1, 100);
    m_data.height = std::max(100, ParseLength(FindControl<QLineEdit>(kHeightEdit)->text()));
    const int s = m_data.symbology;
    if (IsEanUpc(s) && m_data.placement != PlacementNone)
        m_data.placement = PlacementDefault;
    if (!Is2D(s) && m_data.placement >= PlacementAbove) {
        if (const int a = Combo(kAlignmentList)->currentIndex(); a >= 0)
            m_data.alignment = a;
        m_data.verticalOffset = ParseLength(FindControl<QLineEdit>(kVOffsetEdit)->text());
        m_data.templateFlag = FindControl<QCheckBox>(kTemplateCheck)->isChecked() ? 1 : 0;
        m_data.templateText = FromUi(FindControl<QLineEdit>(kTemplateEdit)->text());
    }
    if (s == 24 && (m_data.dataBarType == 2 || m_data.dataBarType == 3 || m_data.dataBarType == 6))
        m_data.separator = std::max(0, Combo(kRowsList)->currentIndex()) + 1;
    if (s == 24 && m_data.dataBarType == 6)
        m_data.segments = std::max(0, Combo(kColsList)->currentIndex()) + 1;
    m_data.ApplyTo(b);
    return true;
}
