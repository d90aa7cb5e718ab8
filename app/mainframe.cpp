#include "app/mainframe.h"

#include "dialogs/dialogbase.h"

#include "app/designer.h"
#include "app/formatbar.h"
#include "app/platformui.h"
#include "app/statics.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "print/docprinting.h"
#include "res/menus.h"
#include "res/strings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPainter>
#include <QTimer>
#include <QToolBar>

namespace {

// Commands that work in this build; every other command stays disabled.
// The shell's print command (a print without the dialog).
constexpr unsigned kIdFilePrintDirect = 57608;

bool IsBuiltCommand(unsigned c)
{
    switch (c) {
    case ID_FILE_NEW: case ID_FILE_OPEN: case ID_FILE_CLOSE: case ID_FILE_CLOSE_ALL: case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS: case ID_FILE_SAVE_AS_TEMPLATE: case ID_LABEL_MEMO: case ID_APP_EXIT:
    case ID_VIEW_TOOLBAR: case ID_VIEW_STATUS_BAR: case ID_VIEW_ALIGN_BAR: case ID_VIEW_FORMAT_BAR:
    case ID_VIEW_DATABASE_BAR: case ID_VIEW_SHOW_REMARK: case ID_VIEW_FIT: case ID_VIEW_ZOOM_IN:
    case ID_VIEW_ZOOM_OUT: case ID_WINDOW_CASCADE: case ID_WINDOW_TILE_HORZ: case ID_WINDOW_TILE_VERT:
    case ID_WINDOW_NEW: case ID_HELP_ONLINE: case ID_APP_ABOUT: case ID_HELP_INDEX: case ID_EDIT_UNDO:
    case ID_EDIT_REDO: case ID_HELP: case ID_NEXT_PANE: case ID_PREV_PANE:
    case ID_FILE_PRINT: case kIdFilePrintDirect: case ID_FILE_PRINT_PREVIEW: case ID_SYSTEM_CONFIG:
        return true;
    default:
        return c >= ID_FILE_MRU_FILE1 && c < ID_FILE_MRU_FILE1 + 8;
    }
}

// Commands the active design view answers (tools, editing, zoom, arrange,
// label rotation); without a view they are disabled.
bool IsViewCommand(unsigned c)
{
    switch (c) {
    case ID_TOOL_SELECT: case ID_TOOL_BARCODE: case ID_TOOL_TEXT: case ID_TOOL_LINE: case ID_TOOL_RECT:
    case ID_TOOL_PICTURE: case ID_TOOL_DATA: case ID_TOOL_OBLIQUE_LINE: case ID_TOOL_ZOOM_IN:
    case ID_VIEW_ZOOM_IN: case ID_VIEW_ZOOM_OUT: case ID_VIEW_FIT:
    case ID_EDIT_SELECT_ALL: case ID_EDIT_COPY: case ID_EDIT_CUT: case ID_EDIT_PASTE: case ID_EDIT_CLEAR:
    case ID_EDIT_PROPERTY: case ID_LABEL_SETUP: case ID_SETUP_DATABASE: case kIdDeleteDatabase:
    case kIdExportBarcode: case kIdInputVarOrder:
        return true;
    default:
        return (c >= 32830 && c <= 32853 && c != 32851) || (c >= 32924 && c <= 32927) || (c >= 32930 && c <= 32933) ||
               (c >= 32870 && c <= 32878);
    }
}

bool NeedsDocument(unsigned c)
{
    switch (c) {
    case ID_FILE_CLOSE: case ID_FILE_SAVE: case ID_FILE_SAVE_AS: case ID_FILE_SAVE_AS_TEMPLATE: case ID_LABEL_MEMO:
    case ID_VIEW_SHOW_REMARK: case ID_VIEW_FIT: case ID_VIEW_ZOOM_IN: case ID_VIEW_ZOOM_OUT: case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ: case ID_WINDOW_TILE_VERT: case ID_WINDOW_NEW: case ID_EDIT_UNDO: case ID_EDIT_REDO:
    case ID_NEXT_PANE: case ID_PREV_PANE: case ID_FILE_PRINT: case kIdFilePrintDirect: case ID_FILE_PRINT_PREVIEW:
        return true;
    default:
        return false;
    }
}

std::string TitleFormat(unsigned id)
{
    return MxFormat(LoadResFormat(id, "s").c_str(), kAppDisplayTitle);
}

}  // namespace

// ---- CZoomEdit ----

CZoomEdit::CZoomEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    setMaxLength(8);
    setObjectName(QStringLiteral("zoom32890"));
}

void CZoomEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        const std::string t = FromUi(text());
        emit returnPressedWithValue(text(), MxAtoi(t));
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        emit escapePressed();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ---- CStatusPane ----

CStatusPane::CStatusPane(QWidget* parent, int iconOffset) : QWidget(parent), m_iconOffset(iconOffset)
{
    setFixedWidth(100);
}

void CStatusPane::SetPaneText(const std::string& text)
{
    m_text = text;
    update();
}

void CStatusPane::paintEvent(QPaintEvent*)
{
    if (m_text.empty())
        return;
    QPainter p(this);
    static const QImage icons = LoadResBitmap(157);
    const QPixmap cell = BitmapCell(icons, m_iconOffset, 15, 14);
    p.drawPixmap(2, (height() - 14) / 2, cell);
    const QFontMetrics fm(font());
    const int avg = MxDesigner() ? MxDesigner()->m_nAvgCharWidth : fm.averageCharWidth();
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(avg + 18, 0, width() - avg - 18, height()), Qt::AlignLeft | Qt::AlignVCenter,
               CatalogueTextToUi(m_text));
}

// ---- CMXStatusBar ----

CMXStatusBar::CMXStatusBar(CMainFrame* frame) : QStatusBar(frame), m_frame(frame)
{
    setSizeGripEnabled(false);
    m_icons = LoadResBitmap(157);
    m_pane0 = new QWidget(this);
    m_pane0->setFixedSize(54, 20);
    m_zoom = new CZoomEdit(m_pane0);
    m_zoom->setGeometry(QRect(QPoint(10, 3), QPoint(50, 16)));
    addWidget(m_pane0);
    static const int offsets[6] = {0, 0, 15, 45, 30, 75};
    for (int i = 1; i <= 5; ++i) {
        m_panes[i] = new CStatusPane(this, offsets[i]);
        m_panes[i]->setObjectName(QStringLiteral("pane%1").arg(i));
        addWidget(m_panes[i]);
    }
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    addWidget(m_prompt, 1);
    SetPrompt(LoadResString(57345));

    connect(m_zoom, &CZoomEdit::returnPressedWithValue, this, [this](const QString&, int value) {
        CMXView* view = m_frame->ActiveView();
        if (!view)
            return;
        view->setFocus();
        view->SetZoom(ZoomTyped, nullptr, value);
        UpdatePanes();
    });
    connect(m_zoom, &CZoomEdit::escapePressed, this, [this] {
        m_zoom->clearFocus();
        UpdatePanes();
        if (CMXView* view = m_frame->ActiveView())
            view->setFocus();
    });
}

CStatusPane* CMXStatusBar::Pane(int index) const
{
    return index >= 1 && index <= 5 ? m_panes[index] : nullptr;
}

void CMXStatusBar::SetPrompt(const std::string& text)
{
    m_prompt->setText(ToUi(text));
}

std::string CMXStatusBar::Prompt() const
{
    return FromUi(m_prompt->text());
}

void CMXStatusBar::UpdatePanes()
{
    if (m_zoom->hasFocus())
        return;
    CMXView* view = m_frame->ActiveView();
    if (!view) {
        for (int i = 1; i <= 5; ++i)
            m_panes[i]->SetPaneText({});
        m_zoom->clear();
        m_zoom->setEnabled(false);
        return;
    }
    StatusBarInfo info;
    view->FillStatusBarInfo(info);
    const int avg = MxDesigner() ? MxDesigner()->m_nAvgCharWidth : 6;
    const std::string texts[3] = {info.printer, info.label, info.database};
    for (int i = 0; i < 3; ++i) {
        CStatusPane* pane = m_panes[i + 1];
        pane->SetPaneText(texts[i]);
        // The width of the text's characters at the average width, and never
        // less than the text itself needs in a proportional font.
        const int measured = QFontMetrics(pane->font()).horizontalAdvance(CatalogueTextToUi(texts[i])) + avg + 18 + 4;
        pane->setFixedWidth(std::max(int(texts[i].size() + 2) * avg + 18, texts[i].empty() ? 0 : measured));
    }
    const bool noDatabase = info.database == LoadResString(13010) || info.database == LoadResString(12003);
    m_panes[3]->SetIconOffset(noDatabase ? 60 : 45);
    m_zoom->setText(ToUi(MxFormat("%d %%", info.zoom)));
    m_zoom->setEnabled(true);
}

// ---- CChildFrame ----

CChildFrame::CChildFrame(CMXDoc* doc, QWidget* parent) : QMdiSubWindow(parent)
{
    m_view = new CMXView(doc, this);
    setWidget(m_view);
    setAttribute(Qt::WA_DeleteOnClose);
    // The frame's File > Close owns Ctrl+W; the child's own window menu would
    // make the key ambiguous, so nothing happens at all.
    if (QMenu* menu = systemMenu())
        for (QAction* a : menu->actions())
            a->setShortcuts({});
    setWindowTitle(ToUi(doc->GetTitle()));
}

void CChildFrame::ActivateFrame()
{
    showMaximized();
    if (mdiArea())
        mdiArea()->setActiveSubWindow(this);
}

void CChildFrame::closeEvent(QCloseEvent* e)
{
    CMXDesignerApp* app = MxDesigner();
    CMXDoc* doc = Document();
    // The last view of a document closes the document.
    if (app && doc && doc->GetViews().size() <= 1) {
        if (!app->CloseDocument(doc)) {
            e->ignore();
            return;
        }
    }
    QMdiSubWindow::closeEvent(e);
}

// ---- CMainFrame ----

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("MainFrame"));
    // The objects' status icons; the mask is made from the strip's top-left colour.
    CDrawObj::SetStatusIconStrip(LoadResBitmap(161), QImage());
    setAcceptDrops(true);
    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::SubWindowView);
    m_mdi->setBackground(QColor(128, 128, 128));
    setCentralWidget(m_mdi);
    BuildActions();
    m_wndStatusBar = new CMXStatusBar(this);
    setStatusBar(m_wndStatusBar);
    BuildToolbars();
    LoadMenus();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);
    // The idle update of the bars.
    auto* idle = new QTimer(this);
    idle->setInterval(200);
    connect(idle, &QTimer::timeout, this, [this] {
        UpdateCommandUI();
        m_wndStatusBar->UpdatePanes();
        m_pFormatBar->OnUpdateCmdUI();
    });
    idle->start();
    // A printer change of the shown label brings its fonts into the bar.
    DocumentPrintingServices().SetFontsListener([this](CMXDoc& doc) {
        if (CChildFrame* c = ActiveChild(); c && c->Document() == &doc)
            m_pFormatBar->SetDocument(&doc);
    });
    UpdateTitle();
    UpdateCommandUI();
    m_wndStatusBar->UpdatePanes();
}

CMainFrame::~CMainFrame()
{
    // Child frames close while the frame goes; nothing of this class may run then.
    disconnect(m_mdi, nullptr, this, nullptr);
    DocumentPrintingServices().SetFontsListener(nullptr);
}

void CMainFrame::BuildActions()
{
    std::vector<unsigned> ids;
    auto collect = [&ids](auto&& self, const std::vector<ResMenuItem>& items) -> void {
        for (const ResMenuItem& it : items) {
            if (it.kind == ResMenuItem::Command)
                ids.push_back(it.id);
            else if (it.kind == ResMenuItem::Popup)
                self(self, it.items);
        }
    };
    collect(collect, LoadResMenu(129).popups);
    for (unsigned bar : {128u, 133u, 135u, 131u, 154u})
        for (unsigned c : LoadResToolbar(bar))
            if (c)
                ids.push_back(c);
    for (const ResAccelerator& a : LoadResAccelerators(128))
        ids.push_back(a.command);
    for (unsigned id : ids) {
        if (m_actions.count(id))
            continue;
        auto* a = new QAction(this);
        a->setData(id);
        if (const QPixmap icon = CommandIcon(id); !icon.isNull())
            a->setIcon(QIcon(icon));
        a->setObjectName(QStringLiteral("cmd%1").arg(id));
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(a);
        m_actions[id] = a;
    }
    for (unsigned bar : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_ALIGN_BAR, ID_VIEW_FORMAT_BAR, ID_VIEW_DATABASE_BAR}) {
        m_actions[bar]->setCheckable(true);
        m_actions[bar]->setIconVisibleInMenu(false);  // the check mark shows
    }
    std::map<unsigned, QList<QKeySequence>> keys;
    for (const ResAccelerator& a : LoadResAccelerators(128))
        keys[a.command].append(QKeySequence(QString::fromLatin1(a.key.c_str())));
    for (auto& [id, list] : keys)
        if (m_actions.count(id)) {
            m_actions[id]->setShortcuts(list);
            // Shown in every menu the action is in, whatever the desktop's
            // theme says of menus that Qt takes for context menus.
            m_actions[id]->setShortcutVisibleInContextMenu(true);
        }
    SaveCommandIcons();
}

QToolBar* CMainFrame::MakeBar(unsigned id, unsigned captionId, const std::vector<unsigned>& buttons, QToolBar* bar)
{
    if (!bar)
        bar = new QToolBar(ToUi(LoadResString(captionId)), this);
    bar->setObjectName(QStringLiteral("bar%1").arg(id));
    bar->setIconSize(QSize(16, 16));
    for (unsigned c : buttons) {
        if (c == 0)
            bar->addSeparator();
        else
            bar->addAction(m_actions.at(c));
    }
    m_bars[id] = bar;
    return bar;
}

void CMainFrame::BuildToolbars()
{
    QToolBar* main = MakeBar(59392, 19000, LoadResToolbar(128));
    // The format bar: the font boxes take the leading empty slots.
    std::vector<unsigned> format = LoadResToolbar(154);
    while (!format.empty() && format.front() == 0)
        format.erase(format.begin());
    m_pFormatBar = new CFormatBar(ToUi(LoadResString(19002)), this);
    m_pFormatBar->SetOwner([this](FormatBarInfo& info) {
        CMXView* view = ActiveView();
        return view ? view->OnFormatBarNotify(info) : 0;
    });
    QToolBar* fmt = MakeBar(kFormatBarId, 19002, format, m_pFormatBar);
    m_pFormatBar->PositionCombos();
    fmt->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    QToolBar* align = MakeBar(133, 19001, LoadResToolbar(133));
    QToolBar* db = MakeBar(135, 19005, LoadResToolbar(135));
    addToolBar(Qt::TopToolBarArea, db);
    addToolBar(Qt::TopToolBarArea, main);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, fmt);
    addToolBar(Qt::LeftToolBarArea, align);
}

QAction* CMainFrame::Action(unsigned command) const
{
    auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

QToolBar* CMainFrame::Bar(unsigned id) const
{
    auto it = m_bars.find(id);
    return it == m_bars.end() ? nullptr : it->second;
}

QMenu* CMainFrame::PopupOf(const std::string& title) const
{
    for (QAction* a : menuBar()->actions())
        if (a->menu() && FromUi(a->text()) == title)
            return a->menu();
    return nullptr;
}

void CMainFrame::FillMenu(QMenu* menu, const std::vector<ResMenuItem>& items)
{
    for (const ResMenuItem& it : items) {
        switch (it.kind) {
        case ResMenuItem::Separator:
            menu->addSeparator();
            break;
        case ResMenuItem::Popup:
            FillMenu(menu->addMenu(MenuText(it.text)), it.items);
            break;
        case ResMenuItem::RecentFiles: {
            const std::vector<std::string> files = MxDesigner() ? MxDesigner()->RecentFiles() : std::vector<std::string>();
            if (files.empty()) {
                QAction* a = menu->addAction(MenuText(it.text));
                a->setEnabled(false);
            }
            for (size_t i = 0; i < files.size(); ++i) {
                QAction* a = menu->addAction(QStringLiteral("&%1 ").arg(i + 1) + ToUi(files[i]));
                const std::string path = files[i];
                connect(a, &QAction::triggered, this, [path] {
                    if (MxDesigner())
                        MxDesigner()->OpenDocumentFile(path);
                });
            }
            break;
        }
        case ResMenuItem::Command: {
            QAction* a = Action(it.id);
            if (!a)
                break;
            std::string text = it.text;
            if (it.id == ID_HELP_ONLINE)
                text = TitleFormat(13028);
            else if (it.id == ID_APP_ABOUT)
                text = TitleFormat(13029);
            a->setText(MenuText(text));
            menu->addAction(a);
            break;
        }
        }
    }
}

void CMainFrame::LoadMenus()
{
    m_documentMenu = ActiveChild() != nullptr;
    QMenuBar* bar = menuBar();
    bar->clear();
    for (const ResMenuItem& popup : LoadResMenu(m_documentMenu ? 129 : 128).popups) {
        QMenu* menu = bar->addMenu(MenuText(popup.text));
        FillMenu(menu, popup.items);
        if (menu->actions().contains(Action(ID_WINDOW_CASCADE))) {
            FillWindowList(menu);
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
        }
    }
    UpdateCommandUI();
}

void CMainFrame::FillWindowList(QMenu* menu)
{
    static const char* const kListEntry = "mxWindowListEntry";
    for (QAction* a : menu->actions())
        if (a->property(kListEntry).toBool()) {
            menu->removeAction(a);
            delete a;
        }
    CChildFrame* active = ActiveChild();
    int number = 0;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        auto* child = qobject_cast<CChildFrame*>(w);
        if (!child || !child->Document() || number == 9)
            continue;
        if (number++ == 0)
            menu->addSeparator()->setProperty(kListEntry, true);
        QAction* a = menu->addAction(QStringLiteral("&%1 ").arg(number) + child->windowTitle());
        a->setProperty(kListEntry, true);
        a->setCheckable(true);
        a->setChecked(child == active);
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdi->setActiveSubWindow(target);
        });
    }
}

CChildFrame* CMainFrame::ActiveChild() const
{
    // Frames whose document has closed are on their way out.
    auto usable = [](QMdiSubWindow* w) {
        auto* c = qobject_cast<CChildFrame*>(w);
        return c && c->Document() ? c : nullptr;
    };
    if (CChildFrame* c = usable(m_mdi->activeSubWindow()))
        return c;
    const QList<QMdiSubWindow*> list = m_mdi->subWindowList(QMdiArea::StackingOrder);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (CChildFrame* c = usable(*it))
            return c;
    return nullptr;
}

CMXView* CMainFrame::ActiveView() const
{
    CChildFrame* c = ActiveChild();
    return c ? c->View() : nullptr;
}

CChildFrame* CMainFrame::AddChild(CMXDoc* doc)
{
    auto* child = new CChildFrame(doc);
    m_mdi->addSubWindow(child);
    child->View()->OnInitialUpdate();
    child->ActivateFrame();
    OnSubWindowActivated(child);
    return child;
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* w)
{
    auto* child = qobject_cast<CChildFrame*>(w);
    CMXView* view = child ? child->View() : nullptr;
    if (m_lastActive != view) {
        bool stillThere = false;
        for (QMdiSubWindow* s : m_mdi->subWindowList())
            if (auto* c = qobject_cast<CChildFrame*>(s); c && c->View() == m_lastActive)
                stillThere = true;
        if (m_lastActive && stillThere)
            m_lastActive->OnActivateView(false);
        m_lastActive = view;
        m_pFormatBar->SetDocument(view ? view->GetDocument() : nullptr);
        if (view) {
            view->OnActivateView(true);
            if (MxDesigner())
                MxDesigner()->m_bPrintOnlyOverride = view->GetDocument()->IsEditInPrintOnlyAllowed() ? 1 : 0;
        }
    }
    if (child && !child->isMaximized())
        child->showMaximized();
    if ((ActiveChild() != nullptr) != m_documentMenu)
        LoadMenus();
    UpdateTitle();
    UpdateCommandUI();
    m_wndStatusBar->UpdatePanes();
}

void CMainFrame::UpdateTitle()
{
    std::string title = std::string(kAppDisplayTitle) + MxFormat(" %d.%d", kVersionMajor, kVersionMinor);
    if (MxDesigner() && MxDesigner()->IsPrintOnlyMode()) {
        std::string mark = LoadResString(10026);
        if (mark.empty())
            mark = "Print Only";
        title += " [" + mark + "]";
    }
    if (CChildFrame* c = ActiveChild())
        title += " - " + c->Document()->GetTitle();
    setWindowTitle(ToUi(title));
    // Each child shows its document's title (it changes with Save As).
    for (QMdiSubWindow* w : m_mdi->subWindowList())
        if (auto* c = qobject_cast<CChildFrame*>(w); c && c->Document())
            c->setWindowTitle(ToUi(c->Document()->GetTitle()));
}

bool CMainFrame::IsCommandEnabled(unsigned c) const
{
    if (CMXDoc::IsDatabaseCommand(c)) {
        CChildFrame* child = ActiveChild();
        return child && child->Document()->IsDatabaseCommandEnabled(c);
    }
    if (IsViewCommand(c)) {
        CMXView* view = ActiveView();
        ViewCommandState st;
        return view && view->QueryCommand(c, st) && st.enabled;
    }
    if (!IsBuiltCommand(c))
        return false;
    CChildFrame* child = ActiveChild();
    if (NeedsDocument(c) && !child)
        return false;
    CMXDesignerApp* app = MxDesigner();
    switch (c) {
    case ID_FILE_NEW:
        return !(app && app->IsPrintOnlyMode());
    case ID_EDIT_UNDO:
        return child && child->Document()->CanEditUndo() && !(app && app->IsPrintOnlyMode());
    case ID_EDIT_REDO:
        return child && child->Document()->CanEditRedo() && !(app && app->IsPrintOnlyMode());
    case ID_FILE_PRINT_PREVIEW:
        return child && child->View() && child->View()->CanPrintPreview();
    case ID_FILE_SAVE:
        return child && child->Document()->IsModified();
    default:
        return true;
    }
}

void CMainFrame::UpdateCommandUI()
{
    CMXView* active = ActiveView();
    for (auto& [id, a] : m_actions) {
        a->setEnabled(IsCommandEnabled(id));
        if (!IsViewCommand(id))
            continue;
        // Radio and check marks, and the Lock / Unlock text.
        ViewCommandState st;
        if (active)
            active->QueryCommand(id, st);
        else if (id == 32850)
            st.text = LoadResString(19006);
        if (st.checked >= 0 || a->isCheckable()) {
            a->setCheckable(true);
            a->setChecked(st.checked == 1);
        }
        if (!st.text.empty())
            a->setText(MenuText(st.text));
    }
    auto check = [this](unsigned cmd, QWidget* w) {
        if (QAction* a = Action(cmd))
            a->setChecked(w && w->isVisible());
    };
    check(ID_VIEW_TOOLBAR, Bar(59392));
    check(ID_VIEW_FORMAT_BAR, Bar(32815));
    check(ID_VIEW_ALIGN_BAR, Bar(133));
    check(ID_VIEW_DATABASE_BAR, Bar(135));
    check(ID_VIEW_STATUS_BAR, m_wndStatusBar);
    if (QAction* a = Action(ID_VIEW_SHOW_REMARK)) {
        a->setCheckable(true);
        a->setChecked(ActiveChild() && ActiveChild()->Document()->GetShowObjectRemark());
    }
    // Undo and Redo tooltips from the document's history.
    CChildFrame* child = ActiveChild();
    if (QAction* a = Action(ID_EDIT_UNDO))
        a->setToolTip(child ? ToUi(child->Document()->GetUndoManager().GetTipText(false)) : ToUi(LoadResString(14036)));
    if (QAction* a = Action(ID_EDIT_REDO))
        a->setToolTip(child ? ToUi(child->Document()->GetUndoManager().GetTipText(true)) : ToUi(LoadResString(14037)));
}

void CMainFrame::OnCommand(unsigned c)
{
    if (!IsCommandEnabled(c))
        return;
    CMXDesignerApp* app = MxDesigner();
    CChildFrame* child = ActiveChild();
    CMXView* view = child ? child->View() : nullptr;
    CMXDoc* doc = child ? child->Document() : nullptr;
    auto toggle = [this](QWidget* w) {
        if (w)
            w->setVisible(!w->isVisible());
        UpdateCommandUI();
    };
    switch (c) {
    case ID_FILE_NEW: if (app) app->OnFileNew(); break;
    case ID_FILE_OPEN: if (app) app->OnFileOpen(); break;
    case ID_FILE_CLOSE: if (child) child->close(); break;
    case ID_FILE_CLOSE_ALL: if (app) app->OnFileCloseAll(); break;
    case ID_FILE_SAVE: if (doc) doc->OnFileSave(); break;
    case ID_FILE_SAVE_AS: if (doc) doc->OnFileSaveAs(); break;
    case ID_FILE_SAVE_AS_TEMPLATE: if (doc) doc->OnFileSaveAsTemplate(); break;
    case ID_LABEL_MEMO: if (doc) doc->OnLabelMemo(); break;
    case ID_APP_EXIT: close(); break;
    case ID_VIEW_TOOLBAR: toggle(Bar(59392)); break;
    case ID_VIEW_FORMAT_BAR: toggle(Bar(32815)); break;
    case ID_VIEW_ALIGN_BAR: toggle(Bar(133)); break;
    case ID_VIEW_DATABASE_BAR: toggle(Bar(135)); break;
    case ID_VIEW_STATUS_BAR: toggle(m_wndStatusBar); break;
    case ID_VIEW_SHOW_REMARK: if (doc) doc->OnShowObjectRemark(); break;
    case ID_VIEW_FIT: if (view) view->OnViewFit(); break;
    case ID_VIEW_ZOOM_IN: if (view) view->OnViewZoomIn(); break;
    case ID_VIEW_ZOOM_OUT: if (view) view->OnViewZoomOut(); break;
    case ID_WINDOW_CASCADE: m_mdi->cascadeSubWindows(); break;
    case ID_WINDOW_TILE_HORZ: case ID_WINDOW_TILE_VERT: m_mdi->tileSubWindows(); break;
    case ID_WINDOW_NEW: if (doc) AddChild(doc); break;
    case ID_NEXT_PANE: m_mdi->activateNextSubWindow(); break;
    case ID_PREV_PANE: m_mdi->activatePreviousSubWindow(); break;
    case ID_EDIT_UNDO: if (doc) doc->OnEditUndo(); break;
    case ID_EDIT_REDO: if (doc) doc->OnEditRedo(); break;
    case ID_FILE_PRINT: if (view) view->OnFilePrint(false); break;
    case kIdFilePrintDirect: if (view) view->OnFilePrint(true); break;
    case ID_FILE_PRINT_PREVIEW: if (view) view->OnFilePrintPreview(); break;
    case ID_HELP_ONLINE: if (app) app->OnHelpOnline(); break;
    case ID_APP_ABOUT: if (app) app->OnAppAbout(); break;
    case ID_SYSTEM_CONFIG: if (app) app->OnSystemConfig(); break;
    case ID_HELP_INDEX: case ID_HELP: if (app) app->OnHelpContent(); break;
    default:
        if (doc && CMXDoc::IsDatabaseCommand(c))
            doc->OnDatabaseCommand(c);
        else if (view && IsViewCommand(c))
            view->RunCommand(c);
        break;
    }
    UpdateCommandUI();
    m_wndStatusBar->UpdatePanes();
}

bool CMainFrame::SwitchLanguage(int row)
{
    CMXDesignerApp* app = MxDesigner();
    if (!app || !app->SetLanguage(row))
        return false;
    LoadMenus();
    m_wndStatusBar->SetPrompt(LoadResString(57345));
    m_wndStatusBar->repaint();
    app->m_paperGroups.Clear();
    app->LoadLabelPapers();
    WriteProfileInt("Settings", "LanguageID", row);
    UpdateTitle();
    // The dialogs that are open take their texts from the new language too.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CDialogBase*>(w))
            dialog->RetranslateTexts();
    return true;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) {
            e->acceptProposedAction();
            return;
        }
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    e->acceptProposedAction();
    // After the drop has ended: opening may show messages.
    QTimer::singleShot(0, this, [this, urls] { OpenDroppedUrls(urls); });
}

bool CMainFrame::OpenDroppedUrls(const QList<QUrl>& urls)
{
    bool any = false;
    for (const QUrl& u : urls) {
        if (!u.isLocalFile())
            continue;
        any = true;
        if (CMXDesignerApp* app = MxDesigner())
            app->OpenDocumentFile(u.toLocalFile().toLocal8Bit().toStdString());
    }
    return any;
}

void CMainFrame::SaveBarState()
{
    const QByteArray state = saveState().toBase64();
    WriteProfileString("FloatBars", "State", std::string(state.constData(), size_t(state.size())));
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (CMXDesignerApp* app = MxDesigner()) {
        app->OnFileCloseAll();
        if (!app->Documents().empty()) {
            e->ignore();
            return;
        }
    }
    SaveBarState();
    QMainWindow::closeEvent(e);
}
