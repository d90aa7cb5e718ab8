/*
 * Counts the pages a job would fill and steps the status dialog through them without writing
 * output. RunJob takes the count from CountPages, shows the page numbers and checks for a cancel
 * after each page. Without a label format there are zero pages, so the dialog opens and closes at
 * once.
 */
#include "drivers/null/nulldriver.h"

#include "drivers/escraster/escraster.h"
#include "model/document.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <algorithm>

namespace {

// The "on %1" line of the status dialog for a job that goes nowhere.
std::string OnImageText()
{
    std::string on = LoadResString(61504);
    const size_t at = on.find("%1");
    if (at != std::string::npos)
        on.replace(at, 2, "Image");
    return on;
}

}  // namespace

const LanguageDriverEntry kNullDriver = {
    LanguageNone,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverNull(&doc); },
};

CPrnDriverNull::CPrnDriverNull(CMXDoc* doc) : CLanguageDriver(doc, LanguageNone) {}

int CPrnDriverNull::CountPages(int labels, int startLabel, int labelsPerPage)
{
    if (labels <= 0)
        return 0;
    const int64_t perPage = std::max(1, labelsPerPage);
    const int64_t skipped = std::max(0, startLabel);
    // Adding perPage - 1 rounds up: 10 labels after 2 skipped, 4 to a page, give (10 + 2 + 3) / 4
    // = 3. The 64-bit sum cannot overflow from int inputs.
    const int64_t pages = (int64_t(labels) + skipped + perPage - 1) / perPage;
    return SaturateToInt(pages);
}

int CPrnDriverNull::RunJob(std::string printerName, int)
{
    const CLabelFormat* format = GetLabelFormat();
    const int pages =
        format ? CountPages(GetTotalLabels(), format->m_nStartLabel, format->GetLabelsPerPage()) : 0;
    const std::string pageFormat = LoadResFormat(61507, "d");
    PrintStatusUi* ui = GetPrintStatusUi();
    if (ui)
        ui->Begin(GetDocument() ? GetDocument()->GetTitle() : std::string(),
                  format ? format->m_strPrinterName : printerName, OnImageText());
    for (int page = 1; page <= pages; ++page) {
        if (ui && !pageFormat.empty())
            ui->SetPageText(MxFormat(pageFormat.c_str(), page));
        if (PrintAbortProc() == 0 || IsUserAbort()) {
            // End runs on the cancel path too, so Begin has its match on both exits.
            if (ui)
                ui->End();
            return RunJobCancelled;
        }
    }
    if (ui)
        ui->End();
    return RunJobDone;
}

int CPrnDriverNull::ClassifyObject(CDrawObj* obj) { return ClassifyAsRasterBitmap(obj); }
