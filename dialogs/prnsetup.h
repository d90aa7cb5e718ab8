// The set-up of a label printer driven in its own command language: the
// speed, darkness, media method, sensor, after-print action and offsets kept
// in the label format, on one page of a sheet titled "Setup printer".
//
// CPrnSetPage is what the two pages (prnsetpagedmx.h, prnsetpageintermec.h)
// share: the lists come from the page, the speed range and the media-method
// lock from the printer's catalogue entry. Every field is written only by the
// page's Save (OK); a list that selects nothing keeps the stored value.
#pragma once

#include "dialogs/dialogbase.h"
#include "model/labelformat.h"

#include <vector>

class CPrinterInfo;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;

class CPrnSetPage : public CPropertyPage<CLabelFormat> {
    Q_OBJECT
public:
    // The ids of one page's controls and what differs between the pages.
    struct Layout {
        unsigned dialogId;
        int speed, darkness, darknessNumber, sensor, afterPrint, topOffset, tearOffset, media, topUnit, tearUnit;
        int darknessMin, darknessMax;
        bool tracking;  // a dragged thumb moves the value while it moves
    };

    CPrnSetPage(const Layout& layout, QWidget* parent = nullptr);

    // The catalogue entry of the label's printer (null: not in the catalogue).
    void SetPrinter(const CPrinterInfo* printer) { m_pPrinter = printer; }
    // The tab text: "%s Printer Setup" with the printer name.
    QString PageTitle(const CLabelFormat& format) const;

    void Load(const CLabelFormat& working) override;
    bool Save(CLabelFormat& working) override;
    void RetranslateTexts() override;

    // The speeds of the list, in tenths of an inch per second.
    const std::vector<int>& Speeds() const { return m_speeds; }
    QScrollBar* DarknessBar() const { return m_pDarkness; }

protected:
    // The values shown in the lists (string ids), in order.
    virtual std::vector<unsigned> MediaItems() const = 0;
    virtual std::vector<unsigned> SensorItems() const = 0;
    virtual std::vector<unsigned> AfterPrintItems() const = 0;
    virtual std::vector<int> SpeedList() const = 0;
    // The list entry of a stored speed; -1 for none.
    virtual int SpeedIndex(int speed) const = 0;

    const CPrinterInfo* m_pPrinter = nullptr;

private:
    void FillTexts();
    void ShowDarkness(int value);

    Layout m_layout;
    std::vector<int> m_speeds;
    QComboBox* m_pSpeed;
    QComboBox* m_pSensor;
    QComboBox* m_pAfterPrint;
    QComboBox* m_pMedia;
    QScrollBar* m_pDarkness;
    QLabel* m_pNumber;
    QLineEdit* m_pTop;
    QLineEdit* m_pTear;
    CLabelFormat m_shown;  // what Load showed (for the texts after a language change)
};

// What the Setup buttons open for a label's printer language.
enum class PrinterSetupKind {
    SystemDialog,  // the system driver's own settings (the page set-up)
    DplPage,       // CPrnSetPageDmx
    IntermecPage,  // CPrnSetPageIntermec
};
PrinterSetupKind PrinterSetupKindOf(int language);

// The language that decides the set-up: the catalogue entry's, else the label's own.
int SetupLanguageOf(const CLabelFormat& format);

// Runs the label printer's page (DplPage or IntermecPage) on the label format,
// modally, as the only page of a sheet titled by string 14004. The Intermec
// page's clamps are written at once; everything else only on OK. True for OK.
bool RunLabelPrinterSetup(CLabelFormat& format, PrinterSetupKind kind, QWidget* parent = nullptr);
