// The label setup sheet: five pages (Printer, Page, Label, Block, Other) on
// one working copy of a label format, with the layout preview and a status
// line above them. Every page writes each accepted change straight into the
// working copy and asks the sheet to update the preview; OK hands the copy
// back to the caller, Cancel drops it.
#pragma once

#include "dialogs/dialogbase.h"
#include "dialogs/layoutpreview.h"
#include "model/labelformat.h"

#include <QColor>

class CLabelFormatSheet;
class CPrinterInfo;
class QLabel;

// A page of the label setup sheet. Load and Save of the base have nothing to
// do: the page edits the sheet's working copy as the user types.
class CLabelSetupPage : public CPropertyPage<CLabelFormat> {
    Q_OBJECT
public:
    CLabelSetupPage(unsigned dialogId, CLabelFormatSheet* sheet);
    CLabelFormat& Format();
    CLabelFormatSheet* Sheet() const { return m_pSheet; }

    // Once, when the sheet opens.
    virtual void OnInitDialog() {}
    // Every time the page comes to the front: the controls from the working copy.
    virtual void OnSetActive() {}

    void Load(const CLabelFormat&) override {}
    bool Save(CLabelFormat&) override { return true; }

protected:
    // True while the page fills its own controls (their signals write nothing back).
    bool m_bFilling = false;

private:
    CLabelFormatSheet* m_pSheet;
};

class CSelectPrinterPage;
class CPageFormatPage;
class CLabelFormatPage;
class CLabelBlockPage;
class CLabelOtherPage;

class CLabelFormatSheet : public CPropertySheet<CLabelFormat> {
    Q_OBJECT
public:
    static constexpr int kPreviewId = 1050;
    static constexpr int kStatusId = 1051;
    enum PageIndex { PagePrinter = 0, PagePage, PageLabel, PageBlock, PageOther };

    explicit CLabelFormatSheet(unsigned captionId = 14001, QWidget* parent = nullptr, int firstPage = 0);
    ~CLabelFormatSheet() override;

    // Takes a working copy of `record`, opens every page and runs the sheet;
    // on OK the copy is written back. The dialog's result.
    int DoModal(CLabelFormat& record);
    // Binds and opens the pages without running (DoModal's first half).
    void Open(CLabelFormat& record);

    // The preview, the page size (when "settings"/"AutoSetPage" is 1) and the status line.
    void UpdatePreview();
    // The status line's text and colour.
    void SetStatusText(const QString& text, const QColor& colour);
    QString StatusText() const;
    QColor StatusColour() const { return m_statusColour; }

    CLabelFormat& Format() { return Working(); }
    CLayoutPreview* Preview() const { return m_pPreview; }
    // The catalogue entry chosen on the Printer page; null until it sets one
    // (and for a printer that is not installed).
    CPrinterInfo* CurrentPrinter() const { return m_pCurrentPrinter; }
    void SetCurrentPrinter(CPrinterInfo* printer) { m_pCurrentPrinter = printer; }
    CLabelSetupPage* SetupPage(int index) const;

    void RetranslateTexts() override;

private:
    void Activate(int index);

    unsigned m_nCaptionId;
    int m_nFirstPage;
    CLayoutPreview* m_pPreview;
    QLabel* m_pStatus;
    QColor m_statusColour = Qt::black;
    CPrinterInfo* m_pCurrentPrinter = nullptr;
    std::vector<CLabelSetupPage*> m_setupPages;
    bool m_bOpen = false;
};

// "settings"/"AutoSetPage" (default 1).
bool AutoSetPageOn();
void SetAutoSetPage(bool on);

class QComboBox;
class QLineEdit;
// Lengths of the pages in the Unit setting: two decimals, or trimmed.
void ShowLength(QLineEdit* edit, int length, bool trimmed = false);
int ReadLength(const QLineEdit* edit);
// An integer typed in an edit (text that is not a number reads as 0).
int ReadInteger(const QLineEdit* edit);
// Fills a combo with the strings of the ids, item data the index.
void FillCombo(QComboBox* combo, std::initializer_list<unsigned> stringIds);
// The status and texts of the pages: a printf format of the string table
// with "%s" slots filled in order by texts already made for the screen.
QString FormatUi(unsigned stringId, const char* kinds, std::initializer_list<QString> texts);
