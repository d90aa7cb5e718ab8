#include "app/statics.h"

#include "app/platformui.h"
#include "model/mxapp.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "res/dialogs.h"
#include "res/strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The maker's address, as stored.
constexpr const char* kEncodedWebAddress = "pVedtV67vJ2SrStaro8JmoNfmVWMtwK3mFQM9w5ZvoKyXnqYmFb=";

UrlOpener& Opener()
{
    static UrlOpener o;
    return o;
}

bool g_splashAllowed = true;
CSplashWnd* g_splash = nullptr;

// The two text lines of the picture (splash and about box).
void PaintPictureTexts(QPainter& p, bool withAddress)
{
    QFont f = QApplication::font();
    p.setFont(f);
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm(f);
    auto line = [&](int x, int y, const std::string& text) { p.drawText(x, y + fm.ascent(), ToUi(text)); };
    line(150, 200, SplashTitleLine(MxApp().m_bPrintOnly != 0));
    line(150, 272, LoadResString(10006));
    if (withAddress)
        line(150, 290, MakerWebAddress());
}

}  // namespace

std::string MakerWebAddress()
{
    return CMXApp::DecodeText(kEncodedWebAddress);
}

std::string OnlineHelpAddress()
{
    return MakerWebAddress() + "/mervantix_lnk.asp" + MxFormat("?ver=%d.%d", kVersionBuild, 4);
}

std::string SplashTitleLine(bool printOnly)
{
    std::string s = std::string(kAppDisplayTitle) + MxFormat(" %d.%d  Build  %d", kVersionMajor, kVersionMinor, kVersionBuild);
    if (printOnly) {
        std::string mark = LoadResString(10026);
        if (mark.empty())
            mark = "Print Only";
        s += " [" + mark + "]";
    }
    return s;
}

UrlOpener SetUrlOpener(UrlOpener opener)
{
    UrlOpener old = std::move(Opener());
    Opener() = std::move(opener);
    return old;
}

int OpenWebAddress(const std::string& address)
{
    const QUrl url(QString::fromUtf8(address.c_str()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return 2;
    const bool ok = Opener() ? Opener()(url) : QDesktopServices::openUrl(url);
    return ok ? 33 : 31;
}

std::string LinkErrorMessage(int code)
{
    std::string reason;
    switch (code) {
    case 0: reason = "The operating system is out\nof memory or resources."; break;
    case 2: reason = "The specified file was not found."; break;
    case 3: reason = "The specified path was not found."; break;
    case 5: reason = "The operating system denied\naccess to the specified file."; break;
    case 8: reason = "There was not enough memory to complete the operation."; break;
    case 11: reason = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case 26: reason = "A sharing violation occurred. "; break;
    case 27: reason = "The filename association is\nincomplete or invalid."; break;
    case 28: reason = "The DDE transaction could not\nbe completed because the request timed out."; break;
    case 29: reason = "The DDE transaction failed."; break;
    case 30:
        reason = "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        break;
    case 31: reason = "There is no application associated\nwith the given filename extension."; break;
    case 32: reason = "The specified dynamic-link library was not found."; break;
    default: reason = MxFormat("Unknown Error (%d) occurred.", code); break;
    }
    return "Unable to open hyperlink:\n\n" + reason;
}

// ---- CLinkStatic ----

CLinkStatic::CLinkStatic(QWidget* parent) : QLabel(parent)
{
    m_crHover = palette().color(QPalette::Highlight);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void CLinkStatic::SetTarget(const std::string& address)
{
    m_strTarget = address;
    if (text().isEmpty())
        setText(ToUi(address));
    setToolTip(ToUi(address));
    FitToText();
}

void CLinkStatic::SetVisited(bool visited)
{
    m_bVisited = visited;
    update();
}

QColor CLinkStatic::CurrentColor() const
{
    return m_bOver ? m_crHover : m_bVisited ? m_crVisited : m_crLink;
}

void CLinkStatic::FitToText()
{
    if (!m_bAdjustToFit)
        return;
    QFont f = font();
    f.setUnderline(m_bUnderline);
    const QSize s = QFontMetrics(f).size(Qt::TextSingleLine, text());
    resize(s.width() + 2, s.height());
}

void CLinkStatic::enterEvent(QEnterEvent* e)
{
    m_bOver = true;
    update();
    QLabel::enterEvent(e);
}

void CLinkStatic::leaveEvent(QEvent* e)
{
    m_bOver = false;
    update();
    QLabel::leaveEvent(e);
}

void CLinkStatic::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    const int result = OpenTarget(m_strTarget.empty() ? FromUi(text()) : m_strTarget);
    if (result > 32) {
        SetVisited(true);
    } else {
        QApplication::beep();
        MxMessageBox(LinkErrorMessage(result), MB_OK | MB_ICONEXCLAMATION);
    }
}

void CLinkStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont f = font();
    f.setUnderline(m_bUnderline);
    p.setFont(f);
    p.setPen(CurrentColor());
    p.drawText(rect(), int(alignment()), text());
}

// ---- CColorStatic ----

CColorStatic::CColorStatic(QWidget* parent) : QLabel(parent) {}

void CColorStatic::SetTextColor(const QColor& color, bool redraw)
{
    m_color = color;
    if (redraw)
        update();
}

void CColorStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color);
    const int flags = (alignment() & Qt::AlignHCenter) ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop;
    p.drawText(rect(), flags, text());
}

// ---- CSplashWnd ----

void CSplashWnd::SetSplashAllowed(bool enable)
{
    g_splashAllowed = enable;
}

bool CSplashWnd::IsSplashAllowed()
{
    return g_splashAllowed;
}

CSplashWnd* CSplashWnd::Current()
{
    return g_splash;
}

CSplashWnd::CSplashWnd(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    m_bitmap = LoadResBitmap(158);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(m_bitmap.size());
    g_splash = this;
}

CSplashWnd::~CSplashWnd()
{
    if (g_splash == this)
        g_splash = nullptr;
}

void CSplashWnd::ShowSplash(QWidget* parent)
{
    if (!g_splashAllowed || g_splash)
        return;
    if (LoadResBitmap(158).isNull())
        return;
    auto* w = new CSplashWnd(parent);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        w->move(g.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    w->show();
    w->raise();
    QPointer<CSplashWnd> guard(w);
    QTimer::singleShot(1000, w, [guard] {
        if (guard)
            CloseSplash();
    });
}

void CSplashWnd::ShowSplashOnceShown(QWidget* main)
{
    if (!g_splashAllowed || g_splash || !main)
        return;
    // Waits for the main window's first paint event, then shows the splash
    // from the event loop, after that paint has been put on the screen.
    class FirstPaintWatch : public QObject {
    public:
        explicit FirstPaintWatch(QWidget* w) : QObject(w), m_window(w) { w->installEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == m_window && event->type() == QEvent::Paint && !m_done) {
                m_done = true;
                m_window->removeEventFilter(this);
                QPointer<QWidget> window = m_window;
                QTimer::singleShot(0, m_window, [window] {
                    if (window && window->isVisible())
                        ShowSplash(window);
                });
                deleteLater();
            }
            return false;
        }

    private:
        QWidget* m_window;
        bool m_done = false;
    };
    new FirstPaintWatch(main);
}

bool CSplashWnd::FilterStartupInput(QEvent* event)
{
    if (!g_splash)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress: {
        // A splash the user never saw (not painted yet, or hidden behind a
        // message box of the start-up) takes no press meant for something else.
        const bool seen = g_splash->m_bPainted && g_splash->isVisible() && !QApplication::activeModalWidget();
        CloseSplash();
        return seen;
    }
    default:
        return false;
    }
}

void CSplashWnd::CloseSplash()
{
    if (!g_splash)
        return;
    CSplashWnd* w = g_splash;
    g_splash = nullptr;
    QWidget* main = w->parentWidget();
    w->close();
    if (main)
        main->update();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_bitmap);
    PaintPictureTexts(p, true);
    m_bPainted = true;
}

// ---- CAboutDlg ----

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ToUi(MxFormat(LoadResFormat(13029, "s").c_str(), kAppDisplayTitle)).remove(QLatin1Char('&')));
    m_ok = new QPushButton(ToUi(LoadResDialogText(100, 1)), this);
    m_ok->setDefault(true);
    m_ok->resize(75, 23);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    m_link = new CLinkStatic(this);
    const std::string address = MakerWebAddress();
    m_link->setText(ToUi(address));
    m_link->SetTarget(address);
    m_bitmap = LoadResBitmap(158);
    if (!m_bitmap.isNull()) {
        setFixedSize(m_bitmap.size());
        m_ok->move(425, 293);
        m_link->move(150, 290);
    } else {
        resize(400, 200);
        m_ok->move(300, 160);
        m_link->move(20, 160);
    }
}

void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_bitmap.isNull())
        p.drawImage(0, 0, m_bitmap);
    PaintPictureTexts(p, false);
}

// ---- CLabelRemarkDlg ----

CLabelRemarkDlg::CLabelRemarkDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ToUi(LoadResDialogText(227, 0)));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(ToUi(LoadResDialogText(227, 2549)), this);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("remark2550"));
    label->setBuddy(m_edit);
    m_show = new QCheckBox(ToUi(LoadResDialogText(227, 2551)), this);
    m_show->setObjectName(QStringLiteral("show2551"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ToUi(LoadResDialogText(227, 1)), QDialogButtonBox::AcceptRole);
    buttons->addButton(ToUi(LoadResDialogText(227, 2)), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(ToUi(LoadResDialogText(227, 9)), QDialogButtonBox::HelpRole);
    help->setEnabled(false);  // no help file on this platform
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addWidget(m_show);
    layout->addWidget(buttons);
    resize(380, 260);
}

void CLabelRemarkDlg::OnInitDialog()
{
    m_bInitDone = true;
    if (m_strMemo.empty()) {
        m_show->setChecked(false);
        m_edit->setPlainText(QString());
        return;
    }
    m_show->setChecked(m_strMemo[0] == 'Y');
    m_edit->setPlainText(ToUi(m_strMemo.substr(1)));
}

void CLabelRemarkDlg::showEvent(QShowEvent* e)
{
    if (!m_bInitDone)
        OnInitDialog();
    QDialog::showEvent(e);
}

void CLabelRemarkDlg::accept()
{
    m_strMemo = std::string(m_show->isChecked() ? "Y" : "N") + FromUi(m_edit->toPlainText());
    QDialog::accept();
}

bool RunLabelRemarkDialog(std::string& memo, QWidget* parent)
{
    CLabelRemarkDlg dlg(parent);
    dlg.m_strMemo = memo;
    dlg.OnInitDialog();
    if (RunModalDialog(dlg) != QDialog::Accepted)
        return false;
    memo = dlg.m_strMemo;
    return true;
}
