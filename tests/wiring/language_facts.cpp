// The model's tests see the print engine's language table, as the application
// installs it at start.
#include "model/language_facts.h"
#include "print/printer_language.h"

#include <gtest/gtest.h>

namespace {

class LanguageFactsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { SetPrinterLanguageFacts(&PrinterLanguageTableFacts()); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new LanguageFactsEnvironment);

}  // namespace
