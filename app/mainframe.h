// The main window: the MDI area with one maximised child frame per view, the
// menus, the four toolbars, and the status bar with its icon panes and the
// zoom box.
#pragma once

#include "app/mxview.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QStatusBar>
#include <QUrl>

#include <map>
#include <string>

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
struct ResMenuItem;

class CMainFrame;
class CFormatBar;

// The zoom box of pane 0: Enter sets the zoom, Esc drops what was typed.
class CZoomEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CZoomEdit(QWidget* parent);
signals:
    void returnPressedWithValue(const QString& text, int value);
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// One owner-drawn pane: an icon cell and a text.
class CStatusPane : public QWidget {
    Q_OBJECT
public:
    CStatusPane(QWidget* parent, int iconOffset);
    void SetPaneText(const std::string& text);
    const std::string& PaneText() const { return m_text; }
    void SetIconOffset(int x) { m_iconOffset = x; update(); }
    int IconOffset() const { return m_iconOffset; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::string m_text;
    int m_iconOffset;
};

class CMXStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CMXStatusBar(CMainFrame* frame);
    // Panes 1 to 3 and the zoom box from the active view (none: emptied and disabled).
    void UpdatePanes();
    void SetPrompt(const std::string& text);
    std::string Prompt() const;
    CStatusPane* Pane(int index) const;  // 1 to 5
    CZoomEdit* ZoomEdit() const { return m_zoom; }

private:
    CMainFrame* m_frame;
    QWidget* m_pane0 = nullptr;
    CZoomEdit* m_zoom = nullptr;
    CStatusPane* m_panes[6] = {};
    QLabel* m_prompt = nullptr;
    QImage m_icons;
};

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CMXDoc* doc, QWidget* parent = nullptr);
    CMXView* View() const { return m_view; }
    CMXDoc* Document() const { return m_view ? m_view->GetDocument() : nullptr; }
    // Always shown maximised.
    void ActivateFrame();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    CMXView* m_view;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    QMdiArea* MdiArea() const { return m_mdi; }
    CChildFrame* ActiveChild() const;
    CMXView* ActiveView() const;
    CChildFrame* AddChild(CMXDoc* doc);
    CMXStatusBar* StatusBar() const { return m_wndStatusBar; }
    QAction* Action(unsigned command) const;
    QToolBar* Bar(unsigned id) const;
    CFormatBar* FormatBar() const { return m_pFormatBar; }
    QMenu* PopupOf(const std::string& title) const;

    void UpdateTitle();
    // Rebuilds the menus (no document: 128, else 129) from the resources.
    void LoadMenus();
    // Lists the open label windows at the end of the Window menu ("&1 NewLabel1",
    // the active one checked); choosing one activates it.
    void FillWindowList(QMenu* menu);
    // Refreshes the enabled and checked state of every command.
    void UpdateCommandUI();
    // Runs a command id as the menus and bars do.
    void OnCommand(unsigned command);
    bool IsCommandEnabled(unsigned command) const;
    bool SwitchLanguage(int row);
    // Opens the local files of a drop; false when it holds none.
    bool OpenDroppedUrls(const QList<QUrl>& urls);
    // Saves the control-bar state under "FloatBars".
    void SaveBarState();

protected:
    void closeEvent(QCloseEvent* e) override;
    // Label files dropped on the window are opened.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void BuildActions();
    void BuildToolbars();
    void FillMenu(QMenu* menu, const std::vector<ResMenuItem>& items);
    QToolBar* MakeBar(unsigned id, unsigned captionId, const std::vector<unsigned>& buttons, QToolBar* bar = nullptr);
    void OnSubWindowActivated(QMdiSubWindow* w);

    QMdiArea* m_mdi = nullptr;
    CMXStatusBar* m_wndStatusBar = nullptr;
    CFormatBar* m_pFormatBar = nullptr;
    std::map<unsigned, QAction*> m_actions;
    std::map<unsigned, QToolBar*> m_bars;
    CMXView* m_lastActive = nullptr;
    bool m_documentMenu = false;
};
