#include "drivers/null/nulldriver.h"

#include "drivers/driverfamily.h"
#include "drivers/escraster/escraster.h"
#include "model/document.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <algorithm>
#include <climits>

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

CPrnDriverNull::CPrnDriverNull(CMXDoc* doc) : CPrnDriver(doc) {}

int CPrnDriverNull::CountPages(int labels, int startLabel, int labelsPerPage)
{
    if (labels <= 0)
        return 0;
    const int64_t perPage = std::max(1, labelsPerPage);
    const int64_t skipped = std::max(0, startLabel);
    const int64_t pages = (int64_t(labels) + skipped + perPage - 1) / perPage;
    return pages > INT_MAX ? INT_MAX : int(pages);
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
            if (ui)
                ui->End();
            return RunJobCancelled;
        }
    }
    if (ui)
        ui->End();
    return RunJobDone;
}

int CPrnDriverNull::GetCapability(int capability, int kind)
{
    switch (capability) {
    case CapMaxNativeModule:
        return MulDiv(100, GetLabelFormat() ? GetLabelFormat()->m_nResolutionX : 0, 1000);
    case CapReverseText:
    case CapColours:
    case CapShapes:
    case 6:
    case 7:
    case CapPrintsOwnLabels:
        return 1;
    default:
        return CPrnDriver::GetCapability(capability, kind);
    }
}

int CPrnDriverNull::ClassifyObject(CDrawObj* obj) { return ClassifyAsRasterBitmap(obj); }

void CPrnDriverNull::ToPrinterPoint(CPoint& point, int column)
{
    if (const CLabelFormat* format = GetLabelFormat())
        PlacePrinterPoint(point, column, *format, PlaceByOffset);
    DotsToCommandUnits(point);
}

CPoint& CPrnDriverNull::GetAnchorPoint(CPoint& out, int left, int top, int right, int bottom, int rotation)
{
    out = AnchorPoint(AnchorTopLeftAlways, left, top, right, bottom, rotation);
    return out;
}
