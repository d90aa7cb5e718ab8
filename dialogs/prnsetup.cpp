/*
 * Holds the shared base of the printer set-up pages and the function that runs one of them in a
 * sheet. A derived page passes its ids and limits as a Layout and supplies the lists through
 * virtual methods. Load copies the format into m_shown, from which FillTexts fills and selects the
 * lists. Save reads the controls back, and a list with no selection leaves its value alone.
 * RunLabelPrinterSetup picks the page, gives it the printer and runs the sheet on the caller's
 * format.
 */
#include "dialogs/prnsetup.h"

#include "dialogs/prnsetpagedmx.h"
#include "dialogs/prnsetpageintermec.h"
#include "model/mxapp.h"
#include "platform/numbers.h"
#include "print/printer_info.h"
#include "print/printerlist.h"
#include "res/strings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// The statics before the controls have no id of their own in the resource;
// they take these (text by dialog and id like every other control).
enum : int {
    kSpeedLabel = 30001,
    kDarknessLabel,
    kSensorLabel,
    kAfterPrintLabel,
    kTopOffsetLabel,
    kTearOffsetLabel,
    kMediaLabel,
};

void FillList(QComboBox* box, const std::vector<unsigned>& ids)
{
    box->clear();
    for (unsigned id : ids)
        box->addItem(ResText(id));
}

// The entry at a stored position, or none.
void SelectPosition(QComboBox* box, int position)
{
    // Position -1 is the sign for Save to keep the stored value, so an unknown value is never
    // turned into the first entry.
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

}  // namespace

CPrnSetPage::CPrnSetPage(const Layout& spec, QWidget* parent)
    : CPropertyPage<CLabelFormat>(spec.dialogId, parent), m_layout(spec)
{
    using K = ControlKind;
    // The lists stay empty here: their contents come from virtual methods, and a call from this
    // constructor would not reach the derived class.
    const Layout& l = spec;
    const ControlSpec controls[] = {
        {.id = kSpeedLabel, .kind = K::Label, .row = 0, .buddy = l.speed},
        {.id = l.speed, .kind = K::Combo, .row = 0, .column = 1, .columnSpan = 2},
        {.id = kDarknessLabel, .kind = K::Label, .row = 1},
        {.id = l.darknessNumber, .kind = K::Text, .row = 1, .column = 2},
        {.id = kMediaLabel, .kind = K::Label, .row = 2, .buddy = l.media},
        {.id = l.media, .kind = K::Combo, .row = 2, .column = 1, .columnSpan = 2},
        {.id = kSensorLabel, .kind = K::Label, .row = 3, .buddy = l.sensor},
        {.id = l.sensor, .kind = K::Combo, .row = 3, .column = 1, .columnSpan = 2},
        {.id = kAfterPrintLabel, .kind = K::Label, .row = 4, .buddy = l.afterPrint},
        {.id = l.afterPrint, .kind = K::Combo, .row = 4, .column = 1, .columnSpan = 2},
        {.id = kTopOffsetLabel, .kind = K::Label, .row = 5, .buddy = l.topOffset},
        {.id = l.topOffset, .kind = K::Edit, .row = 5, .column = 1},
        {.id = l.topUnit, .kind = K::Text, .row = 5, .column = 2},
        {.id = kTearOffsetLabel, .kind = K::Label, .row = 6, .buddy = l.tearOffset},
        {.id = l.tearOffset, .kind = K::Edit, .row = 6, .column = 1},
        {.id = l.tearUnit, .kind = K::Text, .row = 6, .column = 2},
    };
    BuildLayout(controls);
    m_pSpeed = FindControl<QComboBox>(l.speed);
    m_pSensor = FindControl<QComboBox>(l.sensor);
    m_pAfterPrint = FindControl<QComboBox>(l.afterPrint);
    m_pMedia = FindControl<QComboBox>(l.media);
    m_pNumber = FindControl<QLabel>(l.darknessNumber);
    m_pTop = FindControl<QLineEdit>(l.topOffset);
    m_pTear = FindControl<QLineEdit>(l.tearOffset);

    // The table leaves row 1, column 1 free for this scroll bar. It is made by hand, so it must
    // also be added to the grid, registered under its id and set as the label's buddy.
    m_pDarkness = new QScrollBar(Qt::Horizontal, this);
    m_pDarkness->setRange(l.darknessMin, l.darknessMax);
    m_pDarkness->setSingleStep(1);
    m_pDarkness->setPageStep(1);
    // Without tracking, dragging emits valueChanged only on release, so the number beside the bar
    // changes only then.
    m_pDarkness->setTracking(l.tracking);
    m_controls.Add(l.darkness, m_pDarkness);
    static_cast<QGridLayout*>(QWidget::layout())->addWidget(m_pDarkness, 1, 1);
    FindControl<QLabel>(kDarknessLabel)->setBuddy(m_pDarkness);
    connect(m_pDarkness, &QScrollBar::valueChanged, this, &CPrnSetPage::ShowDarkness);
}

QString CPrnSetPage::PageTitle(const CLabelFormat& format) const
{
    return ToUi(MxFormat(LoadResFormat(13013, "s").c_str(), format.m_strPrinterName.c_str()));
}

void CPrnSetPage::ShowDarkness(int value)
{
    m_pNumber->setText(QString::number(value));
}

void CPrnSetPage::FillTexts()
{
    const CLabelFormat& f = m_shown;
    // Keeps the numbers behind the combo's texts, in the same order, so that Save can turn a
    // position back into a speed.
    m_speeds = SpeedList();
    m_pSpeed->clear();
    // Speeds are in tenths: 25 is formatted as 2.5.
    for (int s : m_speeds)
        m_pSpeed->addItem(ToUi(MxFormat(LoadResFormat(13002, "f").c_str(), s / 10.0)));
    SelectPosition(m_pSpeed, SpeedIndex(f.m_nSpeed));

    FillList(m_pMedia, MediaItems());
    // With this lock the first entry is shown and cannot be changed. Save still reads it as
    // position 0.
    if (m_pPrinter && m_pPrinter->m_nMediaMethodLock == 2) {
        m_pMedia->setCurrentIndex(0);
        m_pMedia->setEnabled(false);
    } else {
        // The media position sits in bits 2 and 3 of the flags: 0x8 gives 2.
        SelectPosition(m_pMedia, (f.m_nFormatFlags >> 2) & 3);
        m_pMedia->setEnabled(true);
    }
    FillList(m_pAfterPrint, AfterPrintItems());
    SelectPosition(m_pAfterPrint, f.m_nAfterPrint);
    FillList(m_pSensor, SensorItems());
    SelectPosition(m_pSensor, f.m_nLabelSensor);

    const QString unit = ToUi(CMXApp::GetUnitName());
    FindControl<QLabel>(m_layout.topUnit)->setText(unit);
    FindControl<QLabel>(m_layout.tearUnit)->setText(unit);
}

void CPrnSetPage::Load(const CLabelFormat& working)
{
    // The copy is kept because RetranslateTexts fills the lists again later, when no format is
    // passed in.
    m_shown.CopyFrom(working);
    FillTexts();
    m_pDarkness->setValue(working.m_nDarkness);
    // setValue limits the value to the bar's range and emits nothing if it is unchanged, so the
    // number is set here from what the bar really holds.
    ShowDarkness(m_pDarkness->value());
    m_pTop->setText(ToUi(CMXApp::FormatLength(working.m_nTopOffset, 0)));
    m_pTear->setText(ToUi(CMXApp::FormatLength(working.m_nTearOffset, 0)));
}

void CPrnSetPage::RetranslateTexts()
{
    // The lists are resource texts as well: fill them again, keeping the choices.
    const int speed = m_pSpeed->currentIndex(), media = m_pMedia->currentIndex();
    const int after = m_pAfterPrint->currentIndex(), sensor = m_pSensor->currentIndex();
    CPropertyPage<CLabelFormat>::RetranslateTexts();
    FillTexts();
    m_pSpeed->setCurrentIndex(speed);
    m_pMedia->setCurrentIndex(media);
    m_pAfterPrint->setCurrentIndex(after);
    m_pSensor->setCurrentIndex(sensor);
}

bool CPrnSetPage::Save(CLabelFormat& f)
{
    f.m_nDarkness = m_pDarkness->value();
    // A list that selects nothing (a speed outside the printer's list, a
    // printer not in the catalogue) keeps what the label holds.
    const int speed = m_pSpeed->currentIndex();
    if (speed >= 0 && speed < int(m_speeds.size()))
        f.m_nSpeed = m_speeds[size_t(speed)];
    if (m_pAfterPrint->currentIndex() >= 0)
        f.m_nAfterPrint = m_pAfterPrint->currentIndex();
    if (m_pSensor->currentIndex() >= 0)
        f.m_nLabelSensor = m_pSensor->currentIndex();
    // Only bits 2 and 3 are replaced: flags 0x17 with position 2 become 0x13 and then 0x1B.
    if (m_pMedia->currentIndex() >= 0)
        f.m_nFormatFlags = (f.m_nFormatFlags & ~0xC) | ((m_pMedia->currentIndex() & 3) << 2);
    f.m_nTopOffset = CMXApp::ParseLength(FromUi(m_pTop->text()));
    f.m_nTearOffset = CMXApp::ParseLength(FromUi(m_pTear->text()));
    return true;
}

PrinterSetupKind PrinterSetupKindOf(int language)
{
    // Languages not listed, such as 5 or 12, fall to the DPL page, so a new language that needs
    // the system dialog must be added above.
    switch (language) {
    case 0: case 1: case 2: case 3: case 4: case 6: case 9: case 10: case 11:
    case 14: case 15: case 16: case 17: case 19: case 100:
        return PrinterSetupKind::SystemDialog;
    case 7:
        return PrinterSetupKind::IntermecPage;
    default:
        return PrinterSetupKind::DplPage;
    }
}

int SetupLanguageOf(const CLabelFormat& format)
{
    // The catalogue entry wins over the language stored in the format, which counts only when the
    // printer's name is not found.
    if (const CPrinterInfo* info = MxPrinters().FindByName(format.m_strPrinterName))
        return info->m_nLanguage;
    return format.m_nPrinterLanguage;
}

namespace {

// "Setup printer": one page, OK and Cancel.
class CPrnSetupSheet : public CPropertySheet<CLabelFormat> {
public:
    CPrnSetupSheet(unsigned dialogId, QWidget* parent) : CPropertySheet<CLabelFormat>(dialogId, parent)
    {
        Control(DialogIds::Apply)->hide();
        setWindowTitle(ResText(14004));
    }
    void RetranslateTexts() override
    {
        CPropertySheet<CLabelFormat>::RetranslateTexts();
        setWindowTitle(ResText(14004));
        // The tab's text contains the printer's name, so it is built again through m_title. That
        // function must be set before a retranslation with the page in place, as calling an empty
        // std::function throws.
        if (PageCount() == 1)
            Tabs()->setTabText(0, m_title());
    }
    std::function<QString()> m_title;
};

}  // namespace

bool RunLabelPrinterSetup(CLabelFormat& format, PrinterSetupKind kind, QWidget* parent)
{
    CPrnSetPage* page = nullptr;
    // Any kind other than IntermecPage gets the DPL page, SystemDialog included, so callers must
    // handle that kind before coming here.
    if (kind == PrinterSetupKind::IntermecPage) {
        CPrnSetPageIntermec::ClampOnOpen(format);
        page = new CPrnSetPageIntermec;
    } else {
        page = new CPrnSetPageDmx;
    }
    // The printer is handed over before the sheet runs because the speed list and the media lock
    // depend on it. A name not found leaves the DPL page without speeds.
    page->SetPrinter(MxPrinters().FindByName(format.m_strPrinterName));
    CPrnSetupSheet sheet(page->DialogId(), parent);
    sheet.AddPage(page);
    // format is captured by reference, which holds because the sheet is local and ends before the
    // caller's object does.
    sheet.m_title = [page, &format] { return page->PageTitle(format); };
    sheet.Tabs()->setTabText(0, page->PageTitle(format));
    return sheet.RunOn(format) == QDialog::Accepted;
}
