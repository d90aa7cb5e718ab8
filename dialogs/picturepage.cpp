/*
 * Edits a picture object through a private copy of its settings. LoadPage fills the copy from the
 * working object, the handlers change it as the user types or chooses, and ApplyPage writes it
 * back. Object size, percentages and the picture's own size are tied together: a change to one
 * recomputes the others. The sizes found at loading are kept apart as the base for the scale
 * modes, so switching modes repeatedly does not pile up factors. If the picture comes from data,
 * the file is looked up anew at each activation.
 */
#include "dialogs/picturepage.h"

#include "dialogs/pagehelpers.h"
#include "dialogs/previewpicturedlg.h"
#include "model/dibpicture.h"
#include "model/document.h"
#include "model/drawpicture.h"
#include "model/variable.h"
#include "platform/numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
using K = ControlKind;
constexpr int kWidthPercent = 1300, kHeightPercent = 1301, kWidth = 1304, kHeight = 1305, kBrowse = 1310,
              kKeep = 1311, kType = 1312, kFile = 1313, kScale = 1314, kAlign = 1315, kMissing = 1316,
              kHeightUnit = 1320, kWidthUnit = 1321;

// Labels take their ids from LabelOf: the label of kType, 1312, is 21312.
const ControlSpec kControls[] = {
    {.id = LabelOf(kType), .kind = K::Label, .row = 0, .buddy = kType},
    {.id = kType, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 2},
    {.id = kBrowse, .kind = K::Button, .row = 0, .column = 3, .columnSpan = 2},
    {.id = kFile, .kind = K::Text, .row = 1, .columnSpan = 5},
    {.id = LabelOf(kWidth), .kind = K::Label, .row = 2, .buddy = kWidth},
    {.id = kWidth, .kind = K::Edit, .row = 2, .column = 1},
    {.id = kWidthUnit, .kind = K::Text, .row = 2, .column = 2},
    {.id = kWidthPercent, .kind = K::Edit, .row = 2, .column = 3},
    {.id = LabelOf(kWidthPercent), .kind = K::Label, .row = 2, .column = 4, .buddy = kWidthPercent},
    {.id = LabelOf(kHeight), .kind = K::Label, .row = 3, .buddy = kHeight},
    {.id = kHeight, .kind = K::Edit, .row = 3, .column = 1},
    {.id = kHeightUnit, .kind = K::Text, .row = 3, .column = 2},
    {.id = kHeightPercent, .kind = K::Edit, .row = 3, .column = 3},
    {.id = LabelOf(kHeightPercent), .kind = K::Label, .row = 3, .column = 4, .buddy = kHeightPercent},
    {.id = kKeep, .kind = K::Check, .row = 4, .column = 1, .columnSpan = 4},
    {.id = LabelOf(kScale), .kind = K::Label, .row = 5, .buddy = kScale},
    {.id = kScale, .kind = K::Combo, .row = 5, .column = 1, .columnSpan = 4},
    {.id = LabelOf(kAlign), .kind = K::Label, .row = 6, .buddy = kAlign},
    {.id = kAlign, .kind = K::Combo, .row = 6, .column = 1, .columnSpan = 4},
    {.id = LabelOf(kMissing), .kind = K::Label, .row = 7, .buddy = kMissing},
    {.id = kMissing, .kind = K::Combo, .row = 7, .column = 1, .columnSpan = 4},
};
}  // namespace

// Must mirror ApplyTo field by field. A setting copied in only one of the two would be lost or
// reset when the page is applied.
void PicturePageData::FillFrom(const CDrawPicture& p)
{
    source = p.m_nSource;
    path = p.m_strPath;
    scaleMode = p.m_nSizeMode;
    keepProportion = p.m_bKeepProportion;
    pictureWidth = p.m_nNaturalWidth;
    pictureHeight = p.m_nNaturalHeight;
    // The object stores edges, the page works with a size: left 100 and right 600 give width 500.
    width = p.m_position.right - p.m_position.left;
    height = p.m_position.bottom - p.m_position.top;
    missingAction = p.m_nMissingAction;
    // No handler touches this value; it is held only so that ApplyTo gives it back unchanged.
    carried = p.m_nPictureReserved;
    alignment = p.m_nAnchor;
}

void PicturePageData::ApplyTo(CDrawPicture& p) const
{
    p.m_nSource = source;
    p.m_strPath = path;
    p.m_nSizeMode = scaleMode;
    p.m_bKeepProportion = keepProportion;
    p.m_nNaturalWidth = pictureWidth;
    p.m_nNaturalHeight = pictureHeight;
    // The left and top edges stay, so a new size moves only the right and bottom edges.
    p.m_position.right = p.m_position.left + width;
    p.m_position.bottom = p.m_position.top + height;
    p.m_nMissingAction = missingAction;
    p.m_nPictureReserved = carried;
    p.m_nAnchor = alignment;
}

CPicturePage::CPicturePage(QWidget* parent) : CObjectPage(kDialogId, parent)
{
    BuildLayout(kControls);
    // The activated and clicked signals come from the user only, so the selections and check marks
    // LoadPage sets start no handler.
    connect(FindControl<QComboBox>(kType), &QComboBox::activated, this, [this] { OnTypeChange(); });
    connect(FindControl<QPushButton>(kBrowse), &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(FindControl<QCheckBox>(kKeep), &QCheckBox::clicked, this, [this] { OnKeepProportion(); });
    connect(FindControl<QComboBox>(kScale), &QComboBox::activated, this, [this] { OnScaleChange(); });
    // textEdited: only what the user types, never what the page writes.
    connect(FindControl<QLineEdit>(kWidth), &QLineEdit::textEdited, this, [this](const QString& t) { OnWidthChange(t); });
    connect(FindControl<QLineEdit>(kHeight), &QLineEdit::textEdited, this, [this](const QString& t) { OnHeightChange(t); });
    connect(FindControl<QLineEdit>(kWidthPercent), &QLineEdit::textEdited, this,
            [this](const QString& t) { OnWidthPercentChange(t); });
    connect(FindControl<QLineEdit>(kHeightPercent), &QLineEdit::textEdited, this,
            [this](const QString& t) { OnHeightPercentChange(t); });
}

void CPicturePage::LoadPage(const ObjectSheetRecord& working)
{
    // The cast is unchecked: this page may only be given a record whose object is a CDrawPicture.
    const auto& p = static_cast<const CDrawPicture&>(*working.object);
    m_data.FillFrom(p);
    // These four are set here alone. UniformFactor, PerAxisFactors and SizeByScaleMode reckon from
    // them, whatever the user has typed since.
    m_w0 = m_data.width;
    m_h0 = m_data.height;
    m_ow0 = m_data.pictureWidth;
    m_oh0 = m_data.pictureHeight;
    auto* type = FindControl<QComboBox>(kType);
    FillStringList(type, {14113, 14114, 14115});
    // The list index is the stored value itself, here and in the other combos, so the order of the
    // string ids must follow the order of the values.
    SelectEntry(type, m_data.source);
    Control(kBrowse)->setVisible(m_data.source != PictureFromData);
    auto* scale = FindControl<QComboBox>(kScale);
    FillStringList(scale, {14116, 14117, 14118});
    SelectEntry(scale, m_data.scaleMode);
    // Needs the scale entry selected first, because it reads the mode from the combo. It may also
    // turn keepProportion on and change the size, so the check box is set after it.
    OnScaleChange();
    auto* align = FindControl<QComboBox>(kAlign);
    FillStringList(align, {14119, 14120, 14121, 14122, 14123, 14124, 14125, 14126, 14127});
    SelectEntry(align, m_data.alignment);
    auto* missing = FindControl<QComboBox>(kMissing);
    FillStringList(missing, {14128, 14129, 14130, 14131});
    SelectEntry(missing, m_data.missingAction);
    missing->setEnabled(false);
    FindControl<QCheckBox>(kKeep)->setChecked(m_data.keepProportion != 0);
    // Only the label shows the data text; the path in m_data stays as loaded.
    std::string shown = m_data.path;
    if (m_data.source == PictureFromData && m_pSource)
        shown = m_pSource->GetDataText(0);
    FindControl<QLabel>(kFile)->setText(ToUi(shown));
    WriteSizes();
    SetUnitText(Control(kWidthUnit));
    SetUnitText(Control(kHeightUnit));
}

void CPicturePage::WriteSizes()
{
    // Writing with setText does not emit textEdited, so the four edits can be filled without
    // setting off each other's handlers. Width 500 of a picture 400 wide shows as 125 percent.
    FindControl<QLineEdit>(kWidth)->setText(Length(m_data.width));
    FindControl<QLineEdit>(kHeight)->setText(Length(m_data.height));
    // A picture without a size (a missing file, an empty picture) has no percentages.
    FindControl<QLineEdit>(kWidthPercent)->setText(
        m_data.pictureWidth > 0 ? QString::number(MulDiv(m_data.width, 100, m_data.pictureWidth)) : QString());
    FindControl<QLineEdit>(kHeightPercent)->setText(
        m_data.pictureHeight > 0 ? QString::number(MulDiv(m_data.height, 100, m_data.pictureHeight)) : QString());
}

// Scales both sides of the present picture by the smaller of the two factors the object had at
// loading. An object of 200 by 300 with a picture of 100 by 100 had 200 and 300 percent, so a new
// picture of 50 by 80 becomes 100 by 160.
void CPicturePage::UniformFactor()
{
    // An object loaded without a picture size has no factor to carry over, so its size stays.
    if (m_ow0 <= 0 || m_oh0 <= 0 || !HasPictureSize())
        return;
    int num = m_w0, den = m_ow0;
    // The percentages only choose the axis; the scaling below uses the exact fraction num / den.
    if (MulDiv(m_h0, 100, m_oh0) < MulDiv(m_w0, 100, m_ow0)) {
        num = m_h0;
        den = m_oh0;
    }
    m_data.width = MulDiv(m_data.pictureWidth, num, den);
    m_data.height = MulDiv(m_data.pictureHeight, num, den);
}

void CPicturePage::PerAxisFactors()
{
    if (m_ow0 <= 0 || m_oh0 <= 0 || !HasPictureSize())
        return;
    // Each side keeps its own starting factor: with 200 and 300 percent, a picture of 50 by 80
    // becomes 100 by 240.
    m_data.width = MulDiv(m_data.pictureWidth, m_w0, m_ow0);
    m_data.height = MulDiv(m_data.pictureHeight, m_h0, m_oh0);
}

void CPicturePage::SizeByScaleMode()
{
    switch (m_data.scaleMode) {
    case PictureNaturalSize:
        if (HasPictureSize()) {
            m_data.width = m_data.pictureWidth;
            m_data.height = m_data.pictureHeight;
        }
        break;
    case PictureKeepScale:
        if (m_data.keepProportion)
            UniformFactor();
        else
            PerAxisFactors();
        break;
    case PictureFitRect:
        if (!m_data.keepProportion) {
            // Without proportion the picture is stretched to the rectangle found at loading.
            m_data.width = m_w0;
            m_data.height = m_h0;
        } else if (HasPictureSize()) {
            // The tighter side decides and the other is derived from it. For a starting rectangle
            // of 200 by 100 and a picture of 100 by 200 the factors are 200 and 50 percent, so the
            // width becomes 100 * 100 / 200 = 50.
            if (MulDiv(m_h0, 100, m_data.pictureHeight) < MulDiv(m_w0, 100, m_data.pictureWidth))
                m_data.width = MulDiv(m_h0, m_data.pictureWidth, m_data.pictureHeight);
            else
                m_data.height = MulDiv(m_w0, m_data.pictureHeight, m_data.pictureWidth);
        }
        break;
    default: break;
    }
}

void CPicturePage::OnScaleChange()
{
    const int sel = FindControl<QComboBox>(kScale)->currentIndex();
    // With nothing selected, as after loading a mode outside the list, the stored mode is kept.
    if (sel >= 0)
        m_data.scaleMode = sel;
    const bool editable = m_data.scaleMode != PictureNaturalSize;
    for (int id : {kWidth, kHeight, kWidthPercent, kHeightPercent, kKeep})
        Control(id)->setEnabled(editable);
    if (!editable) {
        // Natural size implies proportion, so the setting is switched on in the data and in the
        // box. It stays on when another mode is chosen later.
        m_data.keepProportion = 1;
        FindControl<QCheckBox>(kKeep)->setChecked(true);
    }
    // Must follow the change to keepProportion, which decides how the size is computed.
    SizeByScaleMode();
    WriteSizes();
}

void CPicturePage::OnKeepProportion()
{
    m_data.keepProportion = m_data.keepProportion ? 0 : 1;
    FindControl<QCheckBox>(kKeep)->setChecked(m_data.keepProportion != 0);
    // Both ways start from the factors at loading, so sizes typed since then are replaced.
    if (m_data.keepProportion)
        UniformFactor();
    else
        PerAxisFactors();
    WriteSizes();
}

void CPicturePage::OnWidthChange(const QString& text)
{
    const int w = ParseLength(text);
    // Input that reads as no positive length is skipped, so the last usable width survives while
    // the user is typing.
    if (w <= 0)
        return;
    m_data.width = w;
    // Without a picture size there is no ratio: the width is taken alone and the height stays.
    if (!HasPictureSize())
        return;
    FindControl<QLineEdit>(kWidthPercent)->setText(QString::number(MulDiv(w, 100, m_data.pictureWidth)));
    // For a picture of 400 by 200, a typed width of 300 gives 75 percent and height 150. The width
    // edit itself is not rewritten, which would disturb the typing.
    if (m_data.keepProportion) {
        FindControl<QLineEdit>(kHeightPercent)->setText(QString::number(MulDiv(w, 100, m_data.pictureWidth)));
        m_data.height = MulDiv(m_data.pictureHeight, m_data.width, m_data.pictureWidth);
        FindControl<QLineEdit>(kHeight)->setText(Length(m_data.height));
    }
}

void CPicturePage::OnHeightChange(const QString& text)
{
    const int h = ParseLength(text);
    if (h <= 0)
        return;
    m_data.height = h;
    if (!HasPictureSize())
        return;
    FindControl<QLineEdit>(kHeightPercent)->setText(QString::number(MulDiv(h, 100, m_data.pictureHeight)));
    // The mirror of OnWidthChange: for a picture of 400 by 200, height 150 gives 75 percent and
    // width 300.
    if (m_data.keepProportion) {
        FindControl<QLineEdit>(kWidthPercent)->setText(QString::number(MulDiv(h, 100, m_data.pictureHeight)));
        m_data.width = MulDiv(m_data.pictureWidth, m_data.height, m_data.pictureHeight);
        FindControl<QLineEdit>(kWidth)->setText(Length(m_data.width));
    }
}

void CPicturePage::OnWidthPercentChange(const QString& text)
{
    if (!HasPictureSize())
        return;
    const int p = MxAtoi(FromUi(text));
    m_data.width = MulDiv(m_data.pictureWidth, p, 100);
    FindControl<QLineEdit>(kWidth)->setText(Length(m_data.width));
    if (m_data.keepProportion) {
        FindControl<QLineEdit>(kHeightPercent)->setText(QString::number(p));
        // The height is derived from the new width, not from the percentage, by the same formula
        // as in OnWidthChange. For a picture of 400 by 200, 50 percent gives 200 and then 100.
        m_data.height = MulDiv(m_data.pictureHeight, m_data.width, m_data.pictureWidth);
        FindControl<QLineEdit>(kHeight)->setText(Length(m_data.height));
    }
}

void CPicturePage::OnHeightPercentChange(const QString& text)
{
    if (!HasPictureSize())
        return;
    const int p = MxAtoi(FromUi(text));
    m_data.height = MulDiv(m_data.pictureHeight, p, 100);
    FindControl<QLineEdit>(kHeight)->setText(Length(m_data.height));
    if (m_data.keepProportion) {
        FindControl<QLineEdit>(kWidthPercent)->setText(QString::number(p));
        // Here the height leads and the width follows from it, so a change to the formula belongs
        // in OnHeightChange too.
        m_data.width = MulDiv(m_data.pictureWidth, m_data.height, m_data.pictureHeight);
        FindControl<QLineEdit>(kWidth)->setText(Length(m_data.width));
    }
}

void CPicturePage::OnTypeChange()
{
    const int sel = FindControl<QComboBox>(kType)->currentIndex();
    if (sel < 0)
        return;
    m_data.source = sel;
    // The page may be used without a sheet, so Sheet() is tested before each use.
    if (Sheet())
        Sheet()->ShowDataSourcePage(sel == PictureFromData);
    if (sel != PictureFromData) {
        Control(kBrowse)->show();
        return;
    }
    // The data names the file: a single fixed text is the current path.
    const CDrawObj* data = DataObject();
    // With several sub-strings, or one of another kind, no single fixed path exists and the old
    // path stays until OnSetActive resolves the data.
    if (data && data->GetVariables().size() == 1 && data->GetVariables()[0]->m_nKind == 0)
        m_data.path = data->GetVariables()[0]->m_strValue;
    Control(kBrowse)->hide();
}

void CPicturePage::OnBrowse()
{
    CPreviewPictureDlg dlg(true, QStringLiteral("BMP"), ToUi(m_data.path), ResText(14018), this);
    if (RunModalDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // The result needs no check: a file that can't be loaded leaves the path, the label and the
    // sizes as they were.
    LoadPicture(FromUi(dlg.selectedFiles().front()));
}

bool CPicturePage::LoadPicture(const std::string& path)
{
    // The picture is loaded only to be measured and is dropped on return; the page keeps its path
    // and size.
    CDibPicture picture;
    if (!picture.LoadFile(path, true) || !picture.IsLoaded())
        return false;
    m_data.path = path;
    FindControl<QLabel>(kFile)->setText(ToUi(path));
    // The rotation counts quarter turns, so 5 % 4 = 1 turns by 90 degrees. It has to happen before
    // measuring, so that width and height are those of the turned picture.
    if (m_pObject && m_pObject->m_nRotation % 4 != 0)
        picture.Rotate((m_pObject->m_nRotation % 4) * 90);
    m_data.pictureWidth = picture.GetWidth();
    m_data.pictureHeight = picture.GetHeight();
    SizeByScaleMode();
    WriteSizes();
    return true;
}

// The result may be null, so callers test it before use.
CDrawObj* CPicturePage::DataObject() const
{
    // The sub-strings as the Data Source page holds them, else the object's own.
    if (Sheet())
        if (CDrawObj* holder = Sheet()->DataSourceObject())
            return holder;
    return m_pSource;
}

void CPicturePage::OnSetActive()
{
    CDrawObj* data = DataObject();
    // The text may have changed on the Data Source page meanwhile, so the file is resolved and
    // measured again. The document always comes from m_pSource, even if the text comes from the
    // sheet's holder.
    if (m_data.source == PictureFromData && data && m_pSource && m_pSource->GetDocument())
        LoadPicture(m_pSource->GetDocument()->ResolveDataFilePath(data->GetDataText(0)));
}

bool CPicturePage::ApplyPage(ObjectSheetRecord& working)
{
    // A combo without a selection leaves its value alone, so a stored value outside the list
    // passes through unchanged. Source, path and sizes are not read here because the handlers have
    // already put them in m_data.
    if (int s = FindControl<QComboBox>(kScale)->currentIndex(); s >= 0)
        m_data.scaleMode = s;
    if (int a = FindControl<QComboBox>(kAlign)->currentIndex(); a >= 0)
        m_data.alignment = a;
    if (int m = FindControl<QComboBox>(kMissing)->currentIndex(); m >= 0)
        m_data.missingAction = m;
    m_data.keepProportion = FindControl<QCheckBox>(kKeep)->isChecked() ? 1 : 0;
    m_data.ApplyTo(static_cast<CDrawPicture&>(*working.object));
    return true;
}
