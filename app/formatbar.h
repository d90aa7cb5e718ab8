// The format toolbar: the font name and font size boxes in front of the
// style, colour and alignment buttons. The bar does not know the selection:
// it asks its owner (the main frame, which asks the active view) through a
// FormatBarInfo query what face and size the selected objects have, and tells
// it through a FormatBarInfo change which face or size the user chose.
#pragma once

#include "dialogs/fontcontrols.h"

#include <QComboBox>
#include <QToolBar>

#include <functional>
#include <string>

class CMXDoc;
class CFormatBar;

// Notification codes between the bar and its owner.
enum : int {
    kFormatBarChange = 0x1000,
    kFormatBarQuery = 0x1001,
    kNotifyReturn = -4,     // focus back to the view
    kNotifySetFocus = -7,
    kNotifyKillFocus = -8,
};
// The command ids of the two boxes and the bar's own id.
constexpr unsigned kFormatBarId = 32815;
constexpr unsigned kFontNameComboId = 32879;
constexpr unsigned kFontSizeComboId = 32880;

// The record of a notification. Query: the owner fills document, face and
// size. Change: the chosen face (empty when a size is sent) or size.
struct FormatBarInfo {
    unsigned senderId = kFormatBarId;
    int code = 0;
    CMXDoc* document = nullptr;
    // Query answer: the common face of the counting objects; "\n" when they
    // differ; empty when none counts.
    std::string face;
    int stretch = 0;  // the bar sends none
    // 1/100 pt. Query answer: the common size, 0 none, -1 when they differ.
    int size = 0;
};

// Reads a typed size locale-free ('.' decimals) in 1/100 pt, truncating
// digits beyond the second decimal. False unless the text begins with a digit.
bool ParseTypedFontSize(const std::string& text, int& size);

class CFormatBarFontCombo : public CFontNameCombo {
    Q_OBJECT
public:
    explicit CFormatBarFontCombo(QWidget* parent);
signals:
    void focusLost();
    void focusGained();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class CFormatBarSizeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CFormatBarSizeCombo(CFormatBar* bar);
    // An editable drop-down (TrueType sizes) or a drop-down list (the sizes of
    // a resident font).
    void SetEditableStyle(bool editable);
signals:
    void focusLost();
    void focusGained();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Tab, Esc, Enter, Up and Down; true when consumed.
    bool HandleKey(QKeyEvent* e);
    CFormatBar* m_pBar;
};

class CFormatBar : public QToolBar {
    Q_OBJECT
public:
    using Owner = std::function<int(FormatBarInfo&)>;
    CFormatBar(const QString& title, QWidget* parent);
    ~CFormatBar() override;

    // The receiver of the notifications (the bar's owner).
    void SetOwner(Owner owner) { m_owner = std::move(owner); }
    // Puts the boxes in front of the buttons; call after the buttons are added.
    void PositionCombos();
    // The idle update: the boxes follow the selection unless the keyboard
    // focus is inside the bar.
    void OnUpdateCmdUI();
    void UpdateControls();
    void SetDocument(CMXDoc* doc);
    CMXDoc* Document() const { return m_pDoc; }
    void FillFontNames();
    void FillSizeCombo(const std::string& face);
    void SelectSize(int size);

    CFormatBarFontCombo* FontCombo() const { return m_pFontCombo; }
    CFormatBarSizeCombo* SizeCombo() const { return m_pSizeCombo; }

    // Sends a bare notification; returns the owner's result (0 without one).
    int NotifyOwner(int code);
    int SendChange(const std::string& face, int size);

    void OnFontKillFocus();
    void OnSizeKillFocus();
    void OnComboSetFocus() { NotifyOwner(kNotifySetFocus); }
    // A choice in a drop-down, Enter: the focus goes back to the view, and the
    // box that lost it sends what it holds.
    void OnComboCloseUp(QComboBox* combo);

private:
    bool FocusInside() const;
    static bool IsChineseInterface();

    CFormatBarFontCombo* m_pFontCombo = nullptr;
    CFormatBarSizeCombo* m_pSizeCombo = nullptr;
    CMXDoc* m_pDoc = nullptr;  // the document whose fonts are listed; not owned
    std::string m_strSizeFace;  // the face the size list was filled for
    bool m_bSizeListValid = false;
    QString m_shownSize;  // the size text the last update showed
    int m_nFontKillFocus = 0;  // counts the focus losses, so a choice is sent once
    int m_nSizeKillFocus = 0;
    int m_nAvgCharWidth = 6;
    Owner m_owner;
};
