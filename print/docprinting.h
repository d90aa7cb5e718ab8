// The printing services of documents: the printer catalogue of the process,
// the user-defined paper of a printer, the driver factory and the listener
// that refills the format bar's fonts. The designer installs them at start
// (InstallDocumentPrinting); documents then find their printers in
// MxPrinters() and get a driver object for every label.
#pragma once

#include "model/document.h"
#include "print/printer_info.h"
#include "print/prndriver.h"

#include <functional>

// The catalogue entry as the document sees it.
DocPrinterEntry MakeDocPrinterEntry(const CPrinterInfo& info);

// The driver object of a label language: the driver that the language's row
// makes (PrinterLanguageTable, filled in by the driver library), else the
// driver that prints through the system driver (every id without a class of
// its own). Never null.
CPrnDriver* MakePrinterDriver(CMXDoc& doc, int languageId);

class CDocumentPrinting : public DocumentPrinting {
public:
    std::optional<DocPrinterEntry> FindPrinter(const std::string& name) override;
    std::optional<DocPrinterEntry> DefaultPrinter() override;
    void EnsureCustomForm(const std::string& name) override;
    CPrnDriver* CreateDriver(CMXDoc& doc, int languageId) override;
    void PrinterFontsChanged(CMXDoc& doc) override;

    // Told when a document's printer fonts changed (the main frame's format
    // bar takes the document and refills its font list). Returns the
    // previous listener.
    using FontsListener = std::function<void(CMXDoc&)>;
    FontsListener SetFontsListener(FontsListener listener);

private:
    FontsListener m_fontsListener;
};

// The process's services (one instance for the life of the process).
CDocumentPrinting& DocumentPrintingServices();
// Installs them, and the language table's facts (resident fonts, default
// human-readable fonts), for every document; returns the services installed before.
DocumentPrinting* InstallDocumentPrinting();
