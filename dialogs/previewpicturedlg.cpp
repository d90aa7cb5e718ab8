/*
 * Extends Qt's file dialog with a check box and a small picture preview. A change of selection
 * hands the path to the preview, which loads the file, keeps it as an image and paints it fitted
 * into its frame, or paints a cross when there is none. Switching the preview off clears it;
 * switching it on loads the last selected path.
 */
#include "dialogs/previewpicturedlg.h"

#include "dialogs/dialogtext.h"
#include "model/dibpicture.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

// ---- The preview box ----

CPicturePreview::CPicturePreview(QWidget* parent) : QWidget(parent)
{
    setFixedSize(87, 71);
    setObjectName(QStringLiteral("2211"));
}

// Defined here because deleting the owned picture needs the complete CDibPicture type.
CPicturePreview::~CPicturePreview() = default;

bool CPicturePreview::LoadPicture(const QString& path)
{
    auto picture = std::make_unique<CDibPicture>();
    const bool ok = picture->LoadFile(FromUi(path), true) && picture->IsLoaded();
    if (ok) {
        m_pPicture = std::move(picture);
        m_image = m_pPicture->ToQImage();
    } else {
        // A failed load drops the previous picture too, so the box never shows a file other than
        // the selected one.
        m_pPicture.reset();
        m_image = QImage();
    }
    update();
    return ok;
}

void CPicturePreview::Clear()
{
    m_pPicture.reset();
    m_image = QImage();
    update();
}

bool CPicturePreview::HasPicture() const
{
    return !m_image.isNull();
}

QRect CPicturePreview::PictureRect() const
{
    if (m_image.isNull())
        return {};
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const int pw = m_image.width(), ph = m_image.height();
    // A picture smaller than the 85 by 69 inner area is centred at its own size, not enlarged: 40
    // by 30 lands at 23, 20.
    if (pw < inner.width() && ph < inner.height())
        return QRect(inner.left() + (inner.width() - pw) / 2, inner.top() + (inner.height() - ph) / 2, pw, ph);
    // Otherwise the tighter side fills the area. For 170 by 100 the width is tighter (0.5 against
    // 0.69), so it is drawn 85 by 50 at top 10.
    if (double(inner.height()) / ph >= double(inner.width()) / pw) {
        const int h = inner.width() * ph / pw;
        return QRect(inner.left(), inner.top() + (inner.height() - h) / 2, inner.width(), h);
    }
    const int w = inner.height() * pw / ph;
    return QRect(inner.left() + (inner.width() - w) / 2, inner.top(), w, inner.height());
}

void CPicturePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(inner, Qt::white);
    if (m_image.isNull()) {
        p.setPen(Qt::black);
        p.drawLine(inner.topLeft(), inner.bottomRight());
        p.drawLine(inner.topRight(), inner.bottomLeft());
        return;
    }
    p.drawImage(PictureRect(), m_image);
}

// ---- The dialog ----

QStringList CPreviewPictureDlg::ParseFilter(const QString& filter)
{
    // Names and patterns alternate between bars, and an empty name ends the list:
    // "Bitmaps|*.bmp;*.dib||" gives "Bitmaps (*.bmp *.dib)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out;
}

CPreviewPictureDlg::CPreviewPictureDlg(bool open, const QString& defaultExtension, const QString& fileName,
                                       const QString& filter, QWidget* parent)
    : QFileDialog(parent)
{
    // A native dialog has no Qt layout to extend; the panel below needs the widget version.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? AcceptOpen : AcceptSave);
    setFileMode(open ? ExistingFile : AnyFile);
    setDefaultSuffix(defaultExtension);
    setNameFilters(ParseFilter(filter));
    if (!fileName.isEmpty())
        selectFile(fileName);
    if (!open)
        setOption(QFileDialog::DontConfirmOverwrite, false);

    auto* panel = new QWidget(this);
    auto* box = new QVBoxLayout(panel);
    m_pCheck = new QCheckBox(DialogText(kPanelDialog, 2210), panel);
    m_pCheck->setObjectName(QStringLiteral("2210"));
    m_pCheck->setChecked(m_bPreview);
    m_pPreview = new CPicturePreview(panel);
    box->addWidget(m_pCheck);
    box->addWidget(m_pPreview);
    box->addStretch();
    // The panel goes into a new column right of the existing ones, spanning all rows.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);

    connect(this, &QFileDialog::currentChanged, this, [this](const QString& p) { OnSelectionChanged(p); });
    connect(this, &QFileDialog::directoryEntered, this, [this] { m_pPreview->Clear(); });
    connect(m_pCheck, &QCheckBox::clicked, this, [this] { OnTogglePreview(); });
}

void CPreviewPictureDlg::OnSelectionChanged(const QString& path)
{
    // Stored even while the preview is off, so that OnTogglePreview can load it later.
    m_currentPath = path;
    if (m_bPreview)
        m_pPreview->LoadPicture(path);
}

void CPreviewPictureDlg::OnTogglePreview()
{
    m_bPreview = !m_bPreview;
    m_pCheck->setChecked(m_bPreview);
    if (!m_bPreview)
        m_pPreview->Clear();
    else
        m_pPreview->LoadPicture(m_currentPath);
}
