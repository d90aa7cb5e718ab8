#include "dialogs/barcodeexportdlg.h"

#include "model/drawbarcode.h"
#include "model/mxapp.h"
#include "platform/imaging/image.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "res/strings.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using K = ControlKind;
using E = CBarcodeExportDlg;

const ControlSpec kControls[] = {
    {.id = E::kFileName + 20000, .kind = K::Label, .row = 0, .buddy = E::kFileName},
    {.id = E::kFileName, .kind = K::Edit, .row = 0, .column = 1, .columnSpan = 2},
    {.id = E::kBrowse, .kind = K::Button, .row = 0, .column = 3},
    {.id = E::kResolution + 20000, .kind = K::Label, .row = 1, .buddy = E::kResolution},
    {.id = E::kResolution, .kind = K::Edit, .row = 1, .column = 1},
    {.id = 22762, .kind = K::Label, .row = 1, .column = 2},
    {.id = E::kXDimension + 20000, .kind = K::Label, .row = 2, .buddy = E::kXDimension},
    {.id = E::kXDimension, .kind = K::Combo, .row = 2, .column = 1},
    {.id = E::kCodeWidth + 20000, .kind = K::Label, .row = 3, .buddy = E::kCodeWidth},
    {.id = E::kCodeWidth, .kind = K::Edit, .row = 3, .column = 1},
    {.id = E::kWidthUnit, .kind = K::Text, .row = 3, .column = 2},
    {.id = E::kCodeHeight + 20000, .kind = K::Label, .row = 4, .buddy = E::kCodeHeight},
    {.id = E::kCodeHeight, .kind = K::Edit, .row = 4, .column = 1},
    {.id = E::kHeightUnit, .kind = K::Text, .row = 4, .column = 2},
    {.id = E::kReductionLabel, .kind = K::Text, .row = 5},
    {.id = E::kReduction, .kind = K::Combo, .row = 5, .column = 1},
};

const ButtonSpec kButtons[] = {
    {E::kExport, ButtonRole::Action},
    {DialogIds::Cancel, ButtonRole::Reject},
    {DialogIds::Help, ButtonRole::Help},
};

int RoundDiv(long long a, long long b)
{
    return int(std::llround(double(a) / double(b)));
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The text after the last '.' of the file name part, lower-cased; empty without one.
std::string ExtensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return Lower(path.substr(dot + 1));
}

// The Browse filters: string 14018 without its first entry, only the formats
// that can be written; (name, extension).
std::vector<std::pair<std::string, std::string>> BrowseFilters()
{
    std::vector<std::pair<std::string, std::string>> out;
    const std::string text = LoadResString(14018);
    size_t at = 0;
    bool first = true;
    for (;;) {
        const size_t a = text.find('|', at);
        if (a == std::string::npos || a == at)
            break;
        const size_t b = text.find('|', a + 1);
        if (b == std::string::npos)
            break;
        const std::string name = text.substr(at, a - at);
        const std::string pattern = text.substr(a + 1, b - a - 1);
        at = b + 1;
        if (first) {
            first = false;
            continue;
        }
        if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
            continue;
        const std::string ext = Lower(pattern.substr(2));
        if (imaging::CanWrite(imaging::FormatFromExtension(ext)))
            out.emplace_back(name, ext);
    }
    return out;
}

}  // namespace

CBarcodeExportDlg::CBarcodeExportDlg(CDrawBarcode& barcode, const std::string& documentPath, QWidget* parent)
    : CDialogBase(kDialogId, parent), m_barcode(barcode)
{
    BuildLayout(kControls, kButtons, ButtonPlacement::Bottom);
    m_pFile = FindControl<QLineEdit>(kFileName);
    m_pResolution = FindControl<QLineEdit>(kResolution);
    m_pXDimension = FindControl<QComboBox>(kXDimension);
    FindControl<QLineEdit>(kCodeWidth)->setReadOnly(true);
    for (auto* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // 1. The proposed file, in the label's folder.
    const QString folder = documentPath.empty()
                               ? QDir::currentPath()
                               : QFileInfo(QString::fromLocal8Bit(documentPath.c_str())).absolutePath();
    m_pFile->setText(QDir(folder).filePath(ProposedFileName(ToUi(m_barcode.GetDataText(0)))));
    // 2. The resolution.
    m_nResolution = std::clamp(GetProfileInt("settings", "ExportDriverDpi", kMaxDpi), kMinDpi, kMaxDpi);
    m_pResolution->setText(QString::number(m_nResolution));
    // 3. The X dimensions.
    FillXDimension(RoundDiv(m_nResolution * 100LL, 1000));
    // 4. The bar height.
    FindControl<QLineEdit>(kCodeHeight)->setText(ToUi(CMXApp::FormatLength(m_barcode.m_nBarHeight, 2)));
    // 5. The width; the reduction stays hidden; the unit names.
    Control(kReduction)->hide();
    Control(kReductionLabel)->hide();
    FindControl<QLabel>(kWidthUnit)->setText(ToUi(CMXApp::GetUnitName()));
    FindControl<QLabel>(kHeightUnit)->setText(ToUi(CMXApp::GetUnitName()));
    UpdateCodeWidth();

    connect(m_pXDimension, &QComboBox::activated, this, [this] { OnXDimensionChange(); });
    connect(FindControl<QPushButton>(kBrowse), &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(FindControl<QPushButton>(kExport), &QPushButton::clicked, this, [this] { OnExport(); });
}

QString CBarcodeExportDlg::ProposedFileName(const QString& data)
{
    QString name;
    for (const QChar c : data) {
        if (name.size() >= 20)
            break;
        const char16_t u = c.unicode();
        name += (u < 0x20 || u == 0x7F || u == '/' || u == '\\' || u == ':') ? QChar(u'_') : c;
    }
    return name + QStringLiteral(".bmp");
}

std::vector<std::string> CBarcodeExportDlg::XDimensionEntries(int resolution, int count)
{
    std::vector<std::string> out;
    for (int k = 1; k <= count && resolution > 0; ++k)
        out.push_back(MxFormat("%.2f mil", k * 1000.0 / resolution));
    return out;
}

int CBarcodeExportDlg::XDimensionIndex(int moduleWidth, int resolution, int count)
{
    if (count <= 0)
        return -1;
    return std::clamp(RoundDiv(moduleWidth * (long long)resolution, 100000) - 1, 0, count - 1);
}

void CBarcodeExportDlg::FillXDimension(int count)
{
    m_pXDimension->clear();
    for (const std::string& e : XDimensionEntries(m_nResolution, count))
        m_pXDimension->addItem(ToUi(e));
    m_pXDimension->setCurrentIndex(XDimensionIndex(m_barcode.m_nModuleWidth, m_nResolution, count));
}

int CBarcodeExportDlg::SelectedModuleWidth() const
{
    const int count = m_pXDimension->count();
    if (count == 0)
        return m_barcode.m_nModuleWidth;
    const int index = std::clamp(m_pXDimension->currentIndex(), 0, count - 1);
    const std::string text = FromUi(m_pXDimension->itemText(index));
    return int(std::llround(MxAtof(text.c_str()) * 10000.0 / 100.0));
}

void CBarcodeExportDlg::UpdateCodeWidth()
{
    const int height = CMXApp::ParseLength(FromUi(FindControl<QLineEdit>(kCodeHeight)->text()));
    const CSize size = m_barcode.MeasureExportBitmap(m_nResolution, SelectedModuleWidth(), height, m_nReduction);
    const int units = RoundDiv(size.cx * 25402LL, m_nResolution * 10LL);
    FindControl<QLineEdit>(kCodeWidth)->setText(ToUi(CMXApp::FormatLength(units, 2)));
}

void CBarcodeExportDlg::OnXDimensionChange()
{
    UpdateCodeWidth();
}

void CBarcodeExportDlg::OnResolutionEnter()
{
    int r = MxAtoi(FromUi(m_pResolution->text()).c_str());
    if (r == GetProfileInt("settings", "ExportDriverDpi", kMaxDpi))
        return;
    if (r < kMinDpi || r > kMaxDpi) {
        MxMessageBox(MxFormat(LoadResFormat(13024, "dd").c_str(), kMinDpi, kMaxDpi), MB_OK | MB_ICONEXCLAMATION);
        r = std::clamp(r, kMinDpi, kMaxDpi);
        m_pResolution->setText(QString::number(r));
    }
    m_nResolution = r;
    FillXDimension(RoundDiv(r * 50LL, 1000));
    UpdateCodeWidth();
    WriteProfileInt("settings", "ExportDriverDpi", r);
}

bool CBarcodeExportDlg::OnExport()
{
    const int width = SelectedModuleWidth();
    const int height = CMXApp::ParseLength(FromUi(FindControl<QLineEdit>(kCodeHeight)->text()));
    const QString name = m_pFile->text();
    if (name.isEmpty()) {
        MxMessageBox(LoadResString(11024), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const std::string path = name.toLocal8Bit().toStdString();
    const MonoBitmap bitmap = m_barcode.MakeExportBitmap(m_nResolution, width, height, m_nReduction);
    const bool ok = !bitmap.isNull() && WriteBitmapFile(path, bitmap, m_nResolution);
    const std::string shown = FromUi(name);
    if (ok)
        MxMessageBox(MxFormat(LoadResFormat(13022, "s").c_str(), shown.c_str()), MB_OK | MB_ICONINFORMATION);
    else
        MxMessageBox(MxFormat(LoadResFormat(13023, "s").c_str(), shown.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return ok;
}

void CBarcodeExportDlg::OnBrowse()
{
    const auto filters = BrowseFilters();
    QFileDialog dlg(this, ResText(10030));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    QStringList names;
    for (const auto& [name, ext] : filters)
        names << ToUi(name) + QStringLiteral(" (*.") + QString::fromLatin1(ext.c_str()) + QStringLiteral(")");
    dlg.setNameFilters(names);
    const std::string current = m_pFile->text().left(260).toLocal8Bit().toStdString();
    const std::string currentExt = ExtensionOf(current);
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].second == currentExt)
            dlg.selectNameFilter(names[int(i)]);
    if (!current.empty())
        dlg.selectFile(QString::fromLocal8Bit(current.c_str()));
    if (RunModalDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    std::string path = dlg.selectedFiles().first().toLocal8Bit().toStdString();
    const int chosen = int(names.indexOf(dlg.selectedNameFilter()));
    if (chosen >= 0) {
        const std::string& ext = filters[size_t(chosen)].second;
        const std::string have = ExtensionOf(path);
        if (have != ext) {
            if (!have.empty())
                path.resize(path.size() - have.size());
            else
                path += '.';
            path += ext;
        }
    }
    m_pFile->setText(QString::fromLocal8Bit(path.c_str()));
    OnExport();
}

std::vector<std::string> CBarcodeExportDlg::WritableExtensions()
{
    std::vector<std::string> out;
    for (const char* e : {"bmp", "gif", "jpg", "jpeg", "png", "ico", "tif", "tiff", "tga", "pcx", "wbmp",
                          "wmf", "emf", "jp2", "j2k",  "jpc", "j2c", "pgx", "pnm",  "pgm", "ppm", "ras"})
        if (imaging::CanWrite(imaging::FormatFromExtension(e)))
            out.push_back(e);
    return out;
}

bool CBarcodeExportDlg::WriteBitmapFile(const std::string& path, const MonoBitmap& bitmap, int resolution)
{
    const std::string ext = ExtensionOf(path);
    if (ext.empty() || bitmap.isNull())
        return false;
    const imaging::ImageFileFormat format = imaging::FormatFromExtension(ext);
    if (format == imaging::FORMAT_UNKNOWN || !imaging::CanWrite(format))
        return false;
    imaging::Image image;
    if (!image.Create(bitmap.width(), bitmap.height(), 1))
        return false;
    image.SetPaletteColor(0, imaging::Rgb(0, 0, 0));
    image.SetPaletteColor(1, imaging::Rgb(255, 255, 255));
    const size_t bytes = size_t(bitmap.width() + 7) / 8;
    for (int y = 0; y < bitmap.height(); ++y)
        std::memcpy(image.GetRow(y), bitmap.row(y), bytes);
    const int ppm = RoundDiv(resolution * 10000LL, 254);
    image.SetPelsPerMeter(ppm, ppm);
    if (image.Save(path, format))
        return true;
    // A format that takes no bilevel picture: once more in 24 bits.
    imaging::Image rgb;
    if (!rgb.Create(image.GetWidth(), image.GetHeight(), 24))
        return false;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            rgb.SetPixelColor(x, y, image.GetPixelColor(x, y));
    rgb.SetPelsPerMeter(ppm, ppm);
    return rgb.Save(path, format);
}

void CBarcodeExportDlg::OnOK()
{
    // Enter acts only in the resolution edit, and the dialog stays open.
    if (focusWidget() == m_pResolution)
        OnResolutionEnter();
}

void CBarcodeExportDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnOK();
        e->accept();
        return;
    }
    CDialogBase::keyPressEvent(e);
}

void RunBarcodeExportDialog(CDrawBarcode& barcode, const std::string& documentPath, QWidget* parent)
{
    CBarcodeExportDlg dlg(barcode, documentPath, parent);
    RunModalDialog(dlg);
}
