/*
 * Edits a label's print options in a property sheet. RunAdvancedOptions copies the stored records
 * into one AdvancedOptions, adds the pages that apply, and writes the records back only if the
 * sheet is accepted.
 */
#include "dialogs/prnadvancedsheet.h"

#include "dialogs/prnpagedatabase.h"
#include "dialogs/prnpagemarks.h"
#include "dialogs/prnpagenumpage.h"
#include "dialogs/prnpagesprint.h"
#include "model/labelformat.h"

namespace {
constexpr unsigned kCaption = 14152;
}

CPrnAdvancedSheet::CPrnAdvancedSheet(QWidget* parent) : CPropertySheet<AdvancedOptions>(CPrnPageSprint::kDialogId, parent)
{
    Control(DialogIds::Apply)->hide();
    setWindowTitle(ResText(kCaption));
}

void CPrnAdvancedSheet::RetranslateTexts()
{
    CPropertySheet<AdvancedOptions>::RetranslateTexts();
    // The title is set apart from the base class's texts, so it must be set again here.
    setWindowTitle(ResText(kCaption));
}

bool RunAdvancedOptions(CLabelFormat& format, int recordCount, QWidget* parent)
{
    const bool gdi = format.PrintsThroughGdi();
    // A data source with 0 records still gets the database page.
    const bool database = recordCount != -1;
    AdvancedOptions record;
    CPrnAdvancedSheet sheet(parent);
    if (gdi) {
        record.pageNumber = format.m_pageNumberStyle;
        sheet.AddPage(new CPrnPageNumPage);
        // An empty setting is not parsed, so the record keeps its default values.
        if (const std::string& s = format.GetSetting(kSettingPageMarks); !s.empty())
            record.marks.Parse(s);
        sheet.AddPage(new CPrnPageMarks);
    }
    if (database) {
        record.fieldList = format.m_dataSource.fieldList;
        if (const std::string& s = format.GetSetting(kSettingDatabaseCopy); !s.empty())
            record.database.Parse(s);
        sheet.AddPage(new CPrnPageDatabase);
    }
    if (const std::string& s = format.GetSetting(kSettingPrinterOptions); !s.empty())
        record.options.Parse(s);
    sheet.AddPage(new CPrnPageSprint);
    if (sheet.RunOn(record) != QDialog::Accepted)
        return false;
    // The same conditions as above: a record whose page was not added holds only defaults and must
    // not replace the stored setting.
    if (gdi) {
        // Stored both as the style and as its text, so the two stay equal.
        format.m_pageNumberStyle = record.pageNumber;
        format.SetSetting(kSettingPageNumberStyle, record.pageNumber.Format());
        format.SetSetting(kSettingPageMarks, record.marks.Format());
    }
    if (database)
        format.SetSetting(kSettingDatabaseCopy, record.database.Format());
    format.SetSetting(kSettingPrinterOptions, record.options.Format());
    return true;
}
