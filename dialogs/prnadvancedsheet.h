// "Advanced Option" (string 14152): the print options kept with a label, on
// the pages that apply to it. Each page edits a copy of its record; the label
// format takes the records back only when the sheet ends with OK.
//
//   page number  (dialog 229)  the page-number stamp, setting 257   labels printed through the system driver
//   align mark   (dialog 232)  setting 262                          labels printed through the system driver
//   database     (dialog 230)  setting 258 and the field list       labels with a data source
//   print setup  (dialog 239)  setting 267                          always
#pragma once

#include "dialogs/dialogbase.h"
#include "model/labelsettings.h"

#include <string>

class CMXDoc;
class CLabelFormat;

// The records the pages edit.
struct AdvancedOptions {
    PageNumberStyle pageNumber;
    PageMarksRecord marks;
    DatabaseCopyRecord database;
    std::string fieldList;  // the label's field list: "index\rname" lines joined by '\n'
    PrinterOptionRecord options;
    bool operator==(const AdvancedOptions&) const = default;
};

using CAdvancedPage = CPropertyPage<AdvancedOptions>;

class CPrnAdvancedSheet : public CPropertySheet<AdvancedOptions> {
    Q_OBJECT
public:
    explicit CPrnAdvancedSheet(QWidget* parent = nullptr);
    void RetranslateTexts() override;
};

// Opens the sheet on the label format with the pages that apply (the record
// count tells whether the document has a data source: -1 none). On OK the
// records are written into the label format (257 with the page-number style,
// 258, 262, 267 as their pages apply); true for OK. Cancel writes nothing.
bool RunAdvancedOptions(CLabelFormat& format, int recordCount, QWidget* parent = nullptr);
