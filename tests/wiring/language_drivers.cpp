// The tests of the print engine and above run with the application's wiring:
// the language table's facts installed and the driver library's drivers in
// their rows.
#include "drivers/driverfamily.h"
#include "model/language_facts.h"
#include "print/printer_language.h"

#include <gtest/gtest.h>

namespace {

class LanguageDriversEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        SetPrinterLanguageFacts(&PrinterLanguageTableFacts());
        RegisterLanguageDrivers();
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LanguageDriversEnvironment);

}  // namespace
