// The "Printer" page of the label setup sheet: the printer of the label, for
// a label printer whether it prints through the system driver ("&Standard")
// or in its own language ("&Control Code"), and the printer's set-up.
#pragma once

#include "dialogs/labelsetupsheet.h"
#include "platform/devmode.h"

#include <string>

class QComboBox;

class CSelectPrinterPage : public CLabelSetupPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 202;
    explicit CSelectPrinterPage(CLabelFormatSheet* sheet);

    void OnInitDialog() override;
    void OnSetActive() override;

    // The printer chosen in the combo (and every activation).
    void OnPrinterChanged();
    void OnStandard();
    void OnControlCode();
    void OnSetup();

    // The label's printer when the sheet opened, and the device settings kept for it.
    const std::string& InitialPrinterName() const { return m_strInitialPrinter; }
    const DevModeBlock& SavedDevMode() const { return m_savedDevMode; }

private:
    void SaveDevMode();
    void ShowOutput(bool gdi, bool labelPrinter);
    QComboBox* m_pPrinters;
    std::string m_strInitialPrinter;
    DevModeBlock m_savedDevMode;
    bool m_bSetupAllowed = true;
};
