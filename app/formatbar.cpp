#include "app/formatbar.h"

#include "app/designer.h"
#include "dialogs/pagehelpers.h"
#include "model/document.h"
#include "model/fontcatalog.h"
#include "platform/codepage.h"
#include "platform/numbers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>

#include <cctype>

namespace {

constexpr const char* kSmallestNamedSize = "七号";

// The size list of a resident font, filled through the catalogue.
class ComboSizeList : public FontSizeList {
public:
    explicit ComboSizeList(QComboBox* c) : m_combo(c) {}
    void InsertString(int index, const std::string& text) override
    {
        m_combo->insertItem(index, QString::fromStdString(text));
    }

private:
    QComboBox* m_combo;
};

QString SizeText(int size)
{
    if (size % 100 == 0)
        return QString::number(size / 100);
    return FormatFixed("%.1f", size / 100.0);
}

bool IgnoredFocusChange(const QFocusEvent* e)
{
    // The drop-down opening and the window losing activation move no focus
    // inside the window.
    return e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason;
}

}  // namespace

bool ParseTypedFontSize(const std::string& text, int& size)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    // The digits themselves: no binary fraction turns "1.15" into 114.
    int64_t whole = 0;
    size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > 100000000)
            whole = 100000000;  // far beyond any size: refused by the font action
    }
    int fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (int digits = 0; digits < 2; ++digits) {
            fraction *= 10;
            if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                fraction += text[i++] - '0';
        }
    }
    size = int(std::min<int64_t>(whole * 100 + fraction, INT32_MAX));
    return true;
}

// ---- The boxes ----

CFormatBarFontCombo::CFormatBarFontCombo(QWidget* parent) : CFontNameCombo(parent)
{
    setEditable(false);
    setObjectName(QString::number(kFontNameComboId));
}

void CFormatBarFontCombo::focusInEvent(QFocusEvent* e)
{
    CFontNameCombo::focusInEvent(e);
    if (!IgnoredFocusChange(e))
        emit focusGained();
}

void CFormatBarFontCombo::focusOutEvent(QFocusEvent* e)
{
    CFontNameCombo::focusOutEvent(e);
    if (!IgnoredFocusChange(e))
        emit focusLost();
}

CFormatBarSizeCombo::CFormatBarSizeCombo(CFormatBar* bar) : QComboBox(bar), m_pBar(bar)
{
    setObjectName(QString::number(kFontSizeComboId));
    installEventFilter(this);
    SetEditableStyle(true);
}

void CFormatBarSizeCombo::SetEditableStyle(bool editable)
{
    if (isEditable() == editable)
        return;
    setEditable(editable);
    if (editable) {
        setInsertPolicy(NoInsert);
        lineEdit()->installEventFilter(this);
    }
}

bool CFormatBarSizeCombo::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(e)))
        return true;
    return QComboBox::eventFilter(watched, e);
}

bool CFormatBarSizeCombo::HandleKey(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        focusNextPrevChild(e->key() == Qt::Key_Tab);
        return true;
    case Qt::Key_Escape:
        m_pBar->UpdateControls();
        m_pBar->OnComboCloseUp(this);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_pBar->OnComboCloseUp(this);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            return false;
        if (!view()->isVisible())
            showPopup();
        return true;
    default:
        return false;
    }
}

void CFormatBarSizeCombo::focusInEvent(QFocusEvent* e)
{
    QComboBox::focusInEvent(e);
    if (!IgnoredFocusChange(e))
        emit focusGained();
}

void CFormatBarSizeCombo::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    if (!IgnoredFocusChange(e))
        emit focusLost();
}

// ---- The bar ----

CFormatBar::CFormatBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setObjectName(QStringLiteral("bar%1").arg(kFormatBarId));
    if (CMXDesignerApp* app = MxDesigner(); app && app->m_nAvgCharWidth > 0)
        m_nAvgCharWidth = app->m_nAvgCharWidth;
    const QFont gui = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_pFontCombo = new CFormatBarFontCombo(this);
    m_pFontCombo->setFont(gui);
    m_pFontCombo->setFixedWidth(48 * m_nAvgCharWidth);
    m_pFontCombo->view()->setMinimumHeight(0);
    m_pFontCombo->setMaxVisibleItems(12);  // about 200 pixels of the drop-down
    m_pSizeCombo = new CFormatBarSizeCombo(this);
    m_pSizeCombo->setFont(gui);
    m_pSizeCombo->setFixedWidth(10 * m_nAvgCharWidth);

    connect(m_pFontCombo, &QComboBox::activated, this, [this] { OnComboCloseUp(m_pFontCombo); });
    connect(m_pSizeCombo, &QComboBox::activated, this, [this] { OnComboCloseUp(m_pSizeCombo); });
    connect(m_pFontCombo, &CFormatBarFontCombo::focusLost, this, &CFormatBar::OnFontKillFocus);
    connect(m_pSizeCombo, &CFormatBarSizeCombo::focusLost, this, &CFormatBar::OnSizeKillFocus);
    connect(m_pFontCombo, &CFormatBarFontCombo::focusGained, this, &CFormatBar::OnComboSetFocus);
    connect(m_pSizeCombo, &CFormatBarSizeCombo::focusGained, this, &CFormatBar::OnComboSetFocus);
}

CFormatBar::~CFormatBar() = default;

void CFormatBar::PositionCombos()
{
    QAction* first = actions().isEmpty() ? nullptr : actions().front();
    insertWidget(first, m_pFontCombo);
    insertWidget(first, m_pSizeCombo);
    if (first)
        insertSeparator(first);
}

bool CFormatBar::IsChineseInterface()
{
    return DialogLanguageRow() == kSimplifiedChineseRow;
}

bool CFormatBar::FocusInside() const
{
    // An open drop-down keeps the boxes as the user is choosing in them.
    if (QApplication::activePopupWidget())
        return true;
    const QWidget* f = QApplication::focusWidget();
    return f && (f == this || isAncestorOf(f));
}

void CFormatBar::OnUpdateCmdUI()
{
    if (!FocusInside())
        UpdateControls();
}

int CFormatBar::NotifyOwner(int code)
{
    FormatBarInfo info;
    info.code = code;
    return m_owner ? m_owner(info) : 0;
}

int CFormatBar::SendChange(const std::string& face, int size)
{
    FormatBarInfo info;
    info.code = kFormatBarChange;
    info.face = face;
    info.size = size;
    return m_owner ? m_owner(info) : 0;
}

void CFormatBar::UpdateControls()
{
    CMXDesignerApp* app = MxDesigner();
    if (app && app->IsPrintOnlyMode()) {
        m_pFontCombo->setCurrentIndex(-1);
        m_pSizeCombo->setCurrentIndex(-1);
        m_pSizeCombo->setEditText({});
        m_pFontCombo->setEnabled(false);
        m_pSizeCombo->setEnabled(false);
        return;
    }
    FormatBarInfo info;
    info.code = kFormatBarQuery;
    if (!m_owner || m_owner(info) == 0) {
        m_pFontCombo->clear();
        m_pSizeCombo->clear();
        m_bSizeListValid = false;
        m_pFontCombo->setEnabled(false);
        m_pSizeCombo->setEnabled(false);
        m_pDoc = nullptr;
        return;
    }
    if (info.document != m_pDoc) {
        m_pDoc = info.document;
        FillFontNames();
    }
    if (info.face.empty()) {
        m_pFontCombo->setCurrentIndex(-1);
        m_pSizeCombo->setCurrentIndex(-1);
        m_pSizeCombo->setEditText({});
        m_pFontCombo->setEnabled(false);
        m_pSizeCombo->setEnabled(false);
        return;
    }
    if (info.face == "\n") {
        m_pFontCombo->setCurrentIndex(-1);
    } else {
        const int index = m_pFontCombo->findText(CodePageToQString(info.face), Qt::MatchExactly);
        m_pFontCombo->setCurrentIndex(index);
        if (index >= 0)
            FillSizeCombo(info.face);
    }
    if (info.size > 0) {
        SelectSize(info.size);
    } else {
        m_pSizeCombo->setCurrentIndex(-1);
        m_pSizeCombo->setEditText({});
        m_shownSize.clear();
    }
    const bool enabled = !(m_pDoc && m_pDoc->IsTemplateFile());
    m_pFontCombo->setEnabled(enabled);
    m_pSizeCombo->setEnabled(enabled);
}

void CFormatBar::SetDocument(CMXDoc* doc)
{
    m_pDoc = doc;
    FillFontNames();
}

void CFormatBar::FillFontNames()
{
    m_pFontCombo->Fill(m_pDoc ? &m_pDoc->GetFontCatalog() : nullptr, 0);
    m_bSizeListValid = false;  // the face's entry may have changed with the fonts
}

void CFormatBar::FillSizeCombo(const std::string& face)
{
    // The idle update asks for the same list again and again.
    if (m_bSizeListValid && face == m_strSizeFace && m_pSizeCombo->count() > 0)
        return;
    m_strSizeFace = face;
    m_bSizeListValid = true;
    m_pSizeCombo->clear();
    if (face.empty())
        return;
    const FontEntry* entry = m_pDoc ? m_pDoc->GetFontCatalog().FindFont(face) : nullptr;
    if (!entry || entry->IsTrueType()) {
        m_pSizeCombo->SetEditableStyle(true);
        for (const FontSizeName& s : TrueTypeFontSizes())
            m_pSizeCombo->addItem(QString::fromUtf8(s.text), s.value);
        if (IsChineseInterface())
            for (const FontSizeName& s : ChineseFontSizes())
                m_pSizeCombo->addItem(QString::fromUtf8(s.text), s.value);
    } else {
        m_pSizeCombo->SetEditableStyle(false);
        ComboSizeList list(m_pSizeCombo);
        entry->FillSizeCombo(list, m_pDoc);
    }
    m_pSizeCombo->setCurrentIndex(-1);
}

void CFormatBar::SelectSize(int size)
{
    QComboBox* c = m_pSizeCombo;
    if (c->count() == 0)
        return;
    const QString text = SizeText(size);
    m_shownSize = text;
    if (c->itemText(c->count() - 1) != QString::fromUtf8(kSmallestNamedSize)) {
        const int index = c->findText(text, Qt::MatchExactly);
        c->setCurrentIndex(index);
        if (index < 0 && c->isEditable())
            c->setEditText(text);
        return;
    }
    for (int i = c->count() - 1; i >= 0; --i)
        if (c->itemData(i).toInt() == size) {
            c->setCurrentIndex(i);
            return;
        }
    c->setCurrentIndex(-1);
    c->setEditText(text);
}

void CFormatBar::OnFontKillFocus()
{
    ++m_nFontKillFocus;
    NotifyOwner(kNotifyKillFocus);
    if (m_pFontCombo->currentIndex() < 0)
        return;
    const std::string face = QStringToCodePage(m_pFontCombo->currentText());
    FillSizeCombo(face);
    SendChange(face, 0);
}

void CFormatBar::OnSizeKillFocus()
{
    ++m_nSizeKillFocus;
    NotifyOwner(kNotifyKillFocus);
    QComboBox* c = m_pSizeCombo;
    const QString text = c->currentText();
    const int index = c->currentIndex();
    const bool selected = index >= 0 && c->itemText(index) == text;
    int size = 0;
    const std::string bytes = text.toStdString();
    if (!selected) {
        // The size shown for the selection, unchanged: a shown "12.3" of
        // 12.34 pt does not become 12.3 pt by leaving the box.
        if (text == m_shownSize)
            return;
        if (!ParseTypedFontSize(bytes, size))
            return;
    } else if (!ParseTypedFontSize(bytes, size)) {
        size = c->itemData(index).toInt();  // a named size
    }
    SendChange(std::string(), size);
}

void CFormatBar::OnComboCloseUp(QComboBox* combo)
{
    const bool font = combo == m_pFontCombo;
    const int before = font ? m_nFontKillFocus : m_nSizeKillFocus;
    NotifyOwner(kNotifyReturn);
    // Where the window has no focus to move (it is not the active one) the
    // box keeps it; what it holds is sent all the same.
    if ((font ? m_nFontKillFocus : m_nSizeKillFocus) == before) {
        if (font)
            OnFontKillFocus();
        else
            OnSizeKillFocus();
    }
}
