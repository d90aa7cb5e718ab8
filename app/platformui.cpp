#include "app/platformui.h"

#include "barcode/engine.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/text_raster.h"
#include "print/printer_info.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QThreadPool>

#include <algorithm>
#include <mutex>

const char* const kAppDisplayTitle = "Kestrune";

namespace {

OpenFileChooser& Chooser()
{
    static OpenFileChooser c;
    return c;
}

QMessageBox::StandardButton ToButton(int answer)
{
    switch (answer) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

int FromButton(int button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

// The window a message box belongs to: the active one, but never a window
// that closes itself on a timer (the splash deletes its children with it, and
// a box on the stack would then be freed twice); the splash's owner when it
// is shown, else none.
QWidget* BoxParent()
{
    QWidget* w = QApplication::activeWindow();
    while (w && w->windowType() == Qt::SplashScreen)
        w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    return w && w->isVisible() ? w : nullptr;
}

int ShowBox(const std::string& text, unsigned type, const std::string& caption)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return DefaultMessageBoxAnswer(type);
    QMessageBox box(BoxParent());
    box.setWindowTitle(ToUi(caption.empty() ? std::string(kAppDisplayTitle) : caption));
    box.setText(ToUi(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    std::vector<int> answers;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: answers = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: answers = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: answers = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: answers = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: answers = {IDRETRY, IDCANCEL}; break;
    default: answers = {IDOK}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (int a : answers)
        buttons |= ToButton(a);
    box.setStandardButtons(buttons);
    const size_t def = size_t((type & MB_DEFMASK) >> 8);
    box.setDefaultButton(ToButton(answers[def < answers.size() ? def : 0]));
    if (answers.size() > 1 && std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end())
        box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return answers.size() == 1 ? answers[0] : IDCANCEL;
    return FromButton(box.standardButton(const_cast<QAbstractButton*>(clicked)));
}

barcode::MonoBitmap RenderText(const barcode::TextRenderRequest& request)
{
    if (request.text.empty() || request.height == 0)
        return {};
    return RenderTextRequest(ResolvedFamily(QString::fromLatin1(request.face.data(), int(request.face.size()))),
                             ToUi(std::string(request.text)), request);
}

}  // namespace

void InstallMessageBoxHandler()
{
    SetMessageBoxHandler(&ShowBox);
}

void InstallBarcodeHooks()
{
    barcode::SetMessageBoxHook([](barcode::MessageKind kind, const std::string& caption, const std::string& text) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        QMessageBox box(kind == barcode::MessageKind::Error ? QMessageBox::Critical : QMessageBox::Warning,
                        QString::fromUtf8(caption.c_str()), QString::fromUtf8(text.c_str()), QMessageBox::Ok,
                        BoxParent());
        box.exec();
    });
    barcode::SetTextRenderHook(&RenderText);
}

std::jthread PreloadImagePlugins()
{
    // Asking what the plugins read creates every plugin's instance.
    return std::jthread([] { QImageReader::supportedImageFormats(); });
}

namespace {

// Holds Qt's global pool to one thread until its window's first paint is
// over. Windows that wait at the same time share the limit; the last of
// them to be painted (or to go unpainted) gives the pool its own back.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QWidget* w) : QObject(w)
    {
        if (s_waiting++ == 0) {
            s_limit = QThreadPool::globalInstance()->maxThreadCount();
            QThreadPool::globalInstance()->setMaxThreadCount(1);
        }
        w->installEventFilter(this);
    }
    ~FirstPaintWatch() override
    {
        if (--s_waiting == 0)
            QThreadPool::globalInstance()->setMaxThreadCount(s_limit);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The window's own paint event comes first, its children's after it
        // in the same pass: the limit goes once that pass is over.
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            deleteLater();
        }
        return false;
    }

private:
    static inline int s_waiting = 0;
    static inline int s_limit = 0;
    bool m_painted = false;
};

}  // namespace

void OneFillThreadUntilPainted(QWidget* window)
{
    if (window)
        new FirstPaintWatch(window);
}

QString ResolvedFamily(const QString& face)
{
    const QString ocrb = OcrBFamilyFor(face);
    if (!ocrb.isEmpty())
        return ocrb;
    // Qt asks fontconfig, whose aliases map Arial to Liberation Sans.
    return QFontInfo(QFont(face)).family();
}

OpenFileChooser SetOpenFileChooser(OpenFileChooser chooser)
{
    OpenFileChooser old = std::move(Chooser());
    Chooser() = std::move(chooser);
    return old;
}

QStringList ChooseFilesToOpen(const QString& title, const QStringList& filters, int selected, QWidget* parent)
{
    if (Chooser())
        return Chooser()(title, filters, selected);
    QFileDialog dlg(parent, title);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setNameFilters(filters);
    if (selected >= 0 && selected < filters.size())
        dlg.selectNameFilter(filters[selected]);
    if (RunModalDialog(dlg) != QDialog::Accepted)
        return {};
    return dlg.selectedFiles();
}
