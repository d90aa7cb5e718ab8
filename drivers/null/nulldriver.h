// The driver of the user-defined printer that prints nothing: it runs the
// pages of a job through the status dialog, so that the operator sees the
// job go by page by page, and sends no byte anywhere. Every object counts as
// a bitmap that changes from label to label, and the design may use every
// drawing feature (white-on-black text, colours, round shapes).
#pragma once

#include "drivers/driverfamily.h"

#include <string>

// The driver library's entry for the printer that prints nothing (LanguageNone).
extern const LanguageDriverEntry kNullDriver;

// Its capability answers, placement and anchor rule are its language row's.
class CPrnDriverNull : public CLanguageDriver {
public:
    explicit CPrnDriverNull(CMXDoc* doc);

    // Steps through the pages of the job: RunJobDone when every page went
    // by, RunJobCancelled when the user stopped it. Opens no output.
    int RunJob(std::string printerName, int toFile) override;
    // Every object: a bitmap, varying per label.
    int ClassifyObject(CDrawObj* obj) override;

    // The pages a job fills: labels of the job plus the labels skipped on
    // the first page, over the labels per page, rounded up.
    static int CountPages(int labels, int startLabel, int labelsPerPage);
};
