// The benchmarks of documents run with the application's wiring: the language
// table's facts installed and the driver library's drivers in their rows.
#include "drivers/driverfamily.h"
#include "model/language_facts.h"
#include "print/printer_language.h"

namespace {

const bool g_wired = [] {
    SetPrinterLanguageFacts(&PrinterLanguageTableFacts());
    RegisterLanguageDrivers();
    return true;
}();

}  // namespace
