/*
 * Runs the label setup sheet, whose pages edit one working format and report accepted changes
 * through UpdatePreview. That method may resize the page, then recalculates the picture and
 * chooses the status line. Open binds the working copy, gives it to the preview, initialises the
 * pages and activates the Printer page before the one to show; DoModal is Open followed by the
 * modal run. Later each tab change calls OnSetActive, so a page shows what the others have
 * changed. The free functions at the end convert lengths, numbers and string-table texts for the
 * pages.
 */
#include "dialogs/labelsetupsheet.h"

#include "dialogs/blockpage.h"
#include "dialogs/labelpage.h"
#include "dialogs/otherpage.h"
#include "dialogs/pagepage.h"
#include "dialogs/printerpage.h"
#include "model/mxapp.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "print/printer_info.h"
#include "res/strings.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {
constexpr int kStatusLimit = 60;
}

bool AutoSetPageOn()
{
    // Only 1 means on; a stored 2 reads as off.
    return GetProfileInt("settings", "AutoSetPage", 1) == 1;
}

void SetAutoSetPage(bool on)
{
    WriteProfileInt("settings", "AutoSetPage", on ? 1 : 0);
}

// ---- CLabelSetupPage ----

CLabelSetupPage::CLabelSetupPage(unsigned dialogId, CLabelFormatSheet* sheet)
    : CPropertyPage<CLabelFormat>(dialogId), m_pSheet(sheet)
{}

CLabelFormat& CLabelSetupPage::Format()
{
    return m_pSheet->Format();
}

// ---- CLabelFormatSheet ----

CLabelFormatSheet::CLabelFormatSheet(unsigned captionId, QWidget* parent, int firstPage)
    : CPropertySheet<CLabelFormat>(kCommonDialogTexts, parent), m_nCaptionId(captionId), m_nFirstPage(firstPage)
{
    setWindowTitle(ResText(m_nCaptionId));
    m_pPreview = new CLayoutPreview(this);
    m_controls.Add(kPreviewId, m_pPreview);
    m_pStatus = new QLabel(this);
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pStatus->setAlignment(Qt::AlignCenter);
    m_controls.Add(kStatusId, m_pStatus);
    auto* top = static_cast<QBoxLayout*>(layout());
    top->insertWidget(0, m_pPreview, 0, Qt::AlignHCenter);
    top->insertWidget(1, m_pStatus);

    // No Apply; a Help button (this platform has no help viewer: shown disabled).
    if (QWidget* apply = Control(DialogIds::Apply))
        apply->hide();
    // Takes the last item of the layout to be the button row; if it is not a box layout, no Help
    // button is added.
    if (auto* row = qobject_cast<QBoxLayout*>(top->itemAt(top->count() - 1)->layout())) {
        auto* help = new QPushButton(this);
        help->setAutoDefault(false);
        help->setEnabled(false);
        m_controls.Add(DialogIds::Help, help, true);
        row->addWidget(help);
    }

    // The order must match PageIndex, because the tab index is used directly as an index into this
    // vector.
    m_setupPages = {new CSelectPrinterPage(this), new CPageFormatPage(this), new CLabelFormatPage(this),
                    new CLabelBlockPage(this), new CLabelOtherPage(this)};
    for (CLabelSetupPage* p : m_setupPages)
        AddPage(p);
    connect(Tabs(), &QTabWidget::currentChanged, this, [this](int index) {
        // Tab changes are ignored until Open has finished, so no page is activated by them before
        // the format is bound and the pages are initialised.
        if (m_bOpen)
            Activate(index);
    });
}

CLabelFormatSheet::~CLabelFormatSheet() = default;

CLabelSetupPage* CLabelFormatSheet::SetupPage(int index) const
{
    return index >= 0 && index < int(m_setupPages.size()) ? m_setupPages[size_t(index)] : nullptr;
}

void CLabelFormatSheet::Activate(int index)
{
    if (CLabelSetupPage* p = SetupPage(index))
        p->OnSetActive();
}

void CLabelFormatSheet::Open(CLabelFormat& record)
{
    m_bOpen = false;
    // Bind comes before everything that calls Format(), which returns the bound working copy.
    Bind(record);
    m_pCurrentPrinter = nullptr;
    m_pPreview->SetLabelFormat(&Format());
    m_pPreview->EnableStartLabelPick(false);
    m_pPreview->SetMarkBeforeStart(false);
    for (CLabelSetupPage* p : m_setupPages)
        p->OnInitDialog();
    // The Printer page decides the current printer that the other pages use,
    // so it is applied first whichever page the sheet opens on.
    Activate(PagePrinter);
    const int first = m_nFirstPage >= 0 && m_nFirstPage < PageCount() ? m_nFirstPage : 0;
    Tabs()->blockSignals(true);
    SetCurrentPage(first);
    Tabs()->blockSignals(false);
    // The Printer page has just been activated, so it is not activated a second time.
    if (first != PagePrinter)
        Activate(first);
    m_bOpen = true;
    UpdatePreview();
}

int CLabelFormatSheet::DoModal(CLabelFormat& record)
{
    Open(record);
    return RunModalDialog(*this);
}

void CLabelFormatSheet::SetStatusText(const QString& text, const QColor& colour)
{
    m_statusColour = colour;
    m_pStatus->setText(text);
    QPalette pal = m_pStatus->palette();
    pal.setColor(QPalette::WindowText, colour);
    m_pStatus->setPalette(pal);
    m_pStatus->repaint();
}

QString CLabelFormatSheet::StatusText() const
{
    return m_pStatus->text();
}

void CLabelFormatSheet::UpdatePreview()
{
    // Until the first Open the preview has no format and there is nothing to measure.
    if (!m_pPreview->LabelFormat())
        return;
    CLabelFormat& f = Format();
    if (AutoSetPageOn()) {
        const CSize size = f.CalcAutoPageSize();
        // The paper code changes only together with the size, so a page that already has the
        // calculated size keeps its code.
        if (size.cx != f.m_nPageWidth || size.cy != f.m_nPageHeight) {
            f.m_nPageWidth = size.cx;
            f.m_nPageHeight = size.cy;
            f.m_nPaperCode = 256;
        }
    }
    // Must follow the page size step, since the preview's scale comes from the page size.
    m_pPreview->RecalcLayout();
    m_pPreview->update();

    const int64_t C = f.SafeColumns(), R = f.SafeRows();
    // Right edge of the last column, which has no gap after it: a margin of 100 and 3 labels of
    // 500 with gaps of 20 give 100 + 3 * 520 - 20 = 1640. The sums are 64-bit so that large
    // lengths and counts do not overflow.
    const int64_t right = int64_t(f.m_nLeftMargin) + C * (int64_t(f.m_nLabelWidth) + f.m_nHGap) - f.m_nHGap;
    const int64_t bottom = int64_t(f.m_nTopMargin) + R * (int64_t(f.m_nLabelHeight) + f.m_nVGap) - f.m_nVGap;
    // The printer chosen on the Printer page decides; the language stored in the format counts
    // only when there is none. The bottom edge is tested for language 0 alone, and a layout that
    // is too wide is reported before one that is too tall.
    const int language = m_pCurrentPrinter ? m_pCurrentPrinter->m_nLanguage : f.m_nPrinterLanguage;
    if (right > f.m_nPageWidth) {
        SetStatusText(ResText(11015), QColor(255, 0, 0));
    } else if (language == 0 && bottom > f.m_nPageHeight) {
        SetStatusText(ResText(11016), QColor(255, 0, 0));
    } else {
        QString text = FormatUi(13005, "ss", {CatalogueTextToUi(f.m_strPrinterName), ToUi(f.m_strLabelName)});
        if (text.size() > kStatusLimit)
            text = text.left(kStatusLimit) + QStringLiteral("...");
        SetStatusText(text, Qt::black);
    }
}

void CLabelFormatSheet::RetranslateTexts()
{
    CPropertySheet<CLabelFormat>::RetranslateTexts();
    setWindowTitle(ResText(m_nCaptionId));
}

// ---- Helpers of the pages ----

void ShowLength(QLineEdit* edit, int length, bool trimmed)
{
    edit->setText(ToUi(CMXApp::FormatLength(length, trimmed ? -1 : 0)));
}

int ReadLength(const QLineEdit* edit)
{
    return CMXApp::ParseLength(FromUi(edit->text()));
}

int ReadInteger(const QLineEdit* edit)
{
    return MxAtoi(FromUi(edit->text()).c_str());
}

void FillCombo(QComboBox* combo, std::initializer_list<unsigned> stringIds)
{
    combo->clear();
    int i = 0;
    for (unsigned id : stringIds)
        combo->addItem(ResText(id), i++);
}

QString FormatUi(unsigned stringId, const char* kinds, std::initializer_list<QString> texts)
{
    const QString fmt = ToUi(LoadResFormat(stringId, kinds));
    QString out;
    auto it = texts.begin();
    // One pass over the format, so a percent sign inside an inserted text is not read again as a
    // slot. "%s 100%%" with "A" gives "A 100%". A slot without a text left becomes empty, and any
    // other percent sequence is copied unchanged.
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == '%' && i + 1 < fmt.size()) {
            if (fmt[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (fmt[i + 1] == 's') {
                if (it != texts.end())
                    out += *it++;
                ++i;
                continue;
            }
        }
        out += fmt[i];
    }
    return out;
}
