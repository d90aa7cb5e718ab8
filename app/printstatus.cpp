#include "app/printstatus.h"

#include "app/platformui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

CPrintStatusDlg::CPrintStatusDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Printing"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_pTitle = new QLabel(this);
    m_pPrinter = new QLabel(this);
    m_pPort = new QLabel(this);
    m_pPage = new QLabel(this);
    for (QLabel* l : {m_pTitle, m_pPrinter, m_pPort, m_pPage}) {
        l->setAlignment(Qt::AlignHCenter);
        l->setTextFormat(Qt::PlainText);
        layout->addWidget(l);
    }
    auto* row = new QHBoxLayout;
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    row->addStretch();
    row->addWidget(m_pCancel);
    row->addStretch();
    layout->addLayout(row);
    connect(m_pCancel, &QPushButton::clicked, this, [] { SetUserAbort(true); });
}

void CPrintStatusDlg::SetTexts(const std::string& title, const std::string& printer, const std::string& port)
{
    m_pTitle->setText(ToUi(title));
    m_pPrinter->setText(ToUi(printer));
    m_pPort->setText(ToUi(port));
}

void CPrintStatusDlg::SetPageText(const std::string& text)
{
    m_pPage->setText(ToUi(text));
}

void CPrintStatusDlg::reject()
{
    SetUserAbort(true);
}

CQtPrintStatusUi::~CQtPrintStatusUi()
{
    End();
}

void CQtPrintStatusUi::Begin(const std::string& title, const std::string& printer, const std::string& port)
{
    End();
    // A new job starts without the last one's Cancel.
    SetUserAbort(false);
    m_strTitle = title;
    m_strPrinter = printer;
    m_strPort = port;
    m_lastPageShown = m_lastPump = Clock::time_point{};
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (m_pMainWindow)
        m_pMainWindow->setEnabled(false);
    m_pDialog = new CPrintStatusDlg(m_pMainWindow);
    m_pDialog->setAttribute(Qt::WA_DeleteOnClose, false);
    m_pDialog->SetTexts(title, printer, port);
    if (!m_pMainWindow || m_pMainWindow->isVisible())
        m_pDialog->show();
}

void CQtPrintStatusUi::SetPageText(const std::string& text)
{
    if (!m_pDialog)
        return;
    m_strPendingPage = text;
    m_bPagePending = true;
    ShowPendingPageText(false);
}

void CQtPrintStatusUi::ShowPendingPageText(bool now)
{
    if (!m_bPagePending || !m_pDialog)
        return;
    const Clock::time_point t = Clock::now();
    if (!now && t - m_lastPageShown < std::chrono::milliseconds(kPageLineIntervalMs))
        return;
    m_pDialog->SetPageText(m_strPendingPage);
    m_bPagePending = false;
    m_lastPageShown = t;
}

bool CQtPrintStatusUi::PumpMessages()
{
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return false;
    ShowPendingPageText(false);
    const Clock::time_point t = Clock::now();
    if (t - m_lastPump >= std::chrono::milliseconds(kPumpIntervalMs)) {
        m_lastPump = t;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return !QCoreApplication::closingDown();
}

void CQtPrintStatusUi::End()
{
    // The dialog goes with the newest page line on it.
    ShowPendingPageText(true);
    m_bPagePending = false;
    if (m_pMainWindow)
        m_pMainWindow->setEnabled(true);
    if (m_pDialog) {
        m_pDialog->hide();
        delete m_pDialog.data();
    }
    m_pDialog = nullptr;
}

bool CQtPrintStatusUi::ShowWait(const SpoolerWaitNotice& notice)
{
    if (notice.ended) {
        if (m_bWaitShown)
            End();
        m_bWaiting = m_bWaitShown = false;
        m_strLastProblem.clear();
        return true;
    }
    if (!m_bWaiting) {
        // Cancel pressed before the job was handed over has ended it already.
        m_bWaiting = true;
        SetUserAbort(false);
    }
    if (!notice.problem.empty()) {
        std::string line = notice.problem;
        if (!line.empty() && line[0] >= 'a' && line[0] <= 'z')
            line[0] = char(line[0] - 'a' + 'A');
        if (line != m_strLastProblem) {
            m_strLastProblem = line;
            if (!m_pMainWindow) {
                std::fprintf(stderr, "mervantix: %s (job %d): %s\n", notice.queue.c_str(),
                             notice.jobId, notice.problem.c_str());
                std::fflush(stderr);
            }
        }
        if (!m_pDialog && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            const std::string title = m_strTitle, printer = m_strPrinter, port = m_strPort;
            Begin(title, printer, port);
            m_bWaitShown = m_pDialog != nullptr;
        }
        SetPageText(line);
    }
    PumpMessages();
    return !IsUserAbort();
}
