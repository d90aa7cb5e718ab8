// The splash window, the about box, the web-link and coloured-text statics,
// and the label remark dialog.
#pragma once

#include <QColor>
#include <QDialog>
#include <QLabel>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The maker's web address (kept encoded, decoded each time it is shown).
std::string MakerWebAddress();
// The address of Help > Online.
std::string OnlineHelpAddress();
// The title line of the splash and the about box.
std::string SplashTitleLine(bool printOnly);

// Opens a web address through the desktop opener: http and https only, the
// address as one argument, no shell. Tests replace the opener.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener SetUrlOpener(UrlOpener opener);
// 33 when opened; 2 for an address that is not http or https; 31 when the
// desktop has no opener for it.
int OpenWebAddress(const std::string& address);
// "Unable to open hyperlink:\n\n" and the reason for a result code.
std::string LinkErrorMessage(int code);

class CLinkStatic : public QLabel {
    Q_OBJECT
public:
    explicit CLinkStatic(QWidget* parent = nullptr);
    void SetTarget(const std::string& address);
    const std::string& GetTarget() const { return m_strTarget; }
    void SetVisited(bool visited);
    bool IsVisited() const { return m_bVisited; }
    bool IsOver() const { return m_bOver; }
    // The colour the text is drawn in now.
    QColor CurrentColor() const;
    static int OpenTarget(const std::string& address) { return OpenWebAddress(address); }

    QColor m_crLink{0, 0, 238};
    QColor m_crVisited{85, 26, 139};
    QColor m_crHover;
    bool m_bUnderline = true;
    bool m_bAdjustToFit = true;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void FitToText();
    std::string m_strTarget;
    bool m_bOver = false;
    bool m_bVisited = false;
};

class CColorStatic : public QLabel {
    Q_OBJECT
public:
    explicit CColorStatic(QWidget* parent = nullptr);
    void SetTextColor(const QColor& color, bool redraw = true);
    QColor GetTextColor() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_color{Qt::black};
};

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static void SetSplashAllowed(bool enable);
    static bool IsSplashAllowed();
    static void ShowSplash(QWidget* parent);
    // Shows the splash over the main window once that has been painted for
    // the first time (nothing when the splash is not allowed now).
    static void ShowSplashOnceShown(QWidget* main);
    // A press anywhere hides the splash; the press is consumed.
    static bool FilterStartupInput(QEvent* event);
    static void CloseSplash();
    static CSplashWnd* Current();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    explicit CSplashWnd(QWidget* parent);
    ~CSplashWnd() override;
    QImage m_bitmap;
    bool m_bPainted = false;  // the user has seen it
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    CLinkStatic* Link() const { return m_link; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_bitmap;
    CLinkStatic* m_link = nullptr;
    QPushButton* m_ok = nullptr;
};

class CLabelRemarkDlg : public QDialog {
    Q_OBJECT
public:
    explicit CLabelRemarkDlg(QWidget* parent = nullptr);
    // The memo in its stored form: 'Y' or 'N', then the remark; empty: none.
    std::string m_strMemo;
    // Fills the controls from the memo (called when the dialog is run).
    void OnInitDialog();
    void accept() override;
    QCheckBox* ShowBox() const { return m_show; }
    QPlainTextEdit* RemarkEdit() const { return m_edit; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QCheckBox* m_show = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    bool m_bInitDone = false;
};
// Runs the remark dialog on a memo; true for OK (the memo then holds the answer).
bool RunLabelRemarkDialog(std::string& memo, QWidget* parent = nullptr);
