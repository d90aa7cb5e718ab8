// The modeless "Printing" dialog the print engine shows while a job runs:
// the document, the printer and its port, the page line and Cancel.
#pragma once

#include "print/channel.h"
#include "print/prndriver.h"

#include <QDialog>
#include <QPointer>

#include <chrono>

class QLabel;
class QPushButton;

class CPrintStatusDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPrintStatusDlg(QWidget* parent = nullptr);
    void SetTexts(const std::string& title, const std::string& printer, const std::string& port);
    void SetPageText(const std::string& text);
    QLabel* TitleLabel() const { return m_pTitle; }
    QLabel* PrinterLabel() const { return m_pPrinter; }
    QLabel* PortLabel() const { return m_pPort; }
    QLabel* PageLabel() const { return m_pPage; }
    QPushButton* CancelButton() const { return m_pCancel; }

protected:
    void reject() override;  // Escape and the close box cancel the job too

private:
    QLabel* m_pTitle;
    QLabel* m_pPrinter;
    QLabel* m_pPort;
    QLabel* m_pPage;
    QPushButton* m_pCancel;
};

// The engine's status interface over that dialog, with the main window
// disabled while the job runs. However fast labels go out, the page line
// changes at most ten times a second (a newer text waits for its turn and
// is shown when the job ends), and waiting events are handled at most a
// hundred times a second.
class CQtPrintStatusUi : public PrintStatusUi {
public:
    // `mainWindow` may be null (a run without a window).
    explicit CQtPrintStatusUi(QWidget* mainWindow = nullptr) : m_pMainWindow(mainWindow) {}
    ~CQtPrintStatusUi() override;
    void SetMainWindow(QWidget* mainWindow) { m_pMainWindow = mainWindow; }
    void Begin(const std::string& title, const std::string& printer, const std::string& port) override;
    void SetPageText(const std::string& text) override;
    bool PumpMessages() override;
    void End() override;
    CPrintStatusDlg* Dialog() const { return m_pDialog; }

    // The wait for the spooler's answer after the job was handed over: while
    // the spooler reports a problem (a device it cannot reach) the dialog is
    // shown again with the problem on its page line, and for a run without
    // the main window (a print from the command line) the problem also goes to
    // the error output, once per new text. False when Cancel was pressed.
    bool ShowWait(const SpoolerWaitNotice& notice);

    static constexpr int kPageLineIntervalMs = 100;
    static constexpr int kPumpIntervalMs = 10;

private:
    using Clock = std::chrono::steady_clock;
    void ShowPendingPageText(bool now);

    QPointer<QWidget> m_pMainWindow;
    QPointer<CPrintStatusDlg> m_pDialog;
    std::string m_strTitle, m_strPrinter, m_strPort;  // the texts of the last Begin
    bool m_bWaiting = false;     // a wait notice came since the last end of a wait
    bool m_bWaitShown = false;   // the dialog was opened again for the wait
    std::string m_strLastProblem;
    std::string m_strPendingPage;   // the newest page line, not shown yet
    bool m_bPagePending = false;
    Clock::time_point m_lastPageShown{};
    Clock::time_point m_lastPump{};
};
