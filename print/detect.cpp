#include "print/detect.h"

#include <cctype>

#include "platform/devmode.h"
#include "platform/numbers.h"
#include "print/printer_language.h"
#include "print/printer_tables.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Both sides in small letters (ASCII; bytes of other characters compare as they are).
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size() || Lower(text[i]) != Lower(prefix[i]))
            return false;
    }
    return true;
}

bool Fits(const DevModeShape& dm, uint16_t spec, uint16_t extra)
{
    return dm.present && (dm.synthesised || (dm.specVersion == spec && dm.driverExtra == extra));
}

bool SignatureFits(const DriverSignatureRow& row, const DevModeShape& dm)
{
    return dm.synthesised || (row.specVersion == dm.specVersion && row.driverVersion == dm.driverVersion &&
                              row.driverExtra == dm.driverExtra);
}

// The speed range and media lock that the language's row gives its printers.
void TakeLanguageRange(LanguageDetection& out)
{
    const PrinterLanguageRow* row = FindPrinterLanguage(out.language);
    if (!row || row->mediaMethodLock < 0)
        return;
    out.mediaMethodLock = row->mediaMethodLock;
    out.speedMin = row->speedMin;
    out.speedMax = row->speedMax;
}

// The model table's rule for the row's language.
void ApplyModelRow(const PrinterModelRow& row, const DevModeShape& dm, LanguageDetection& out)
{
    out.modelIndex = row.index;
    out.modelGroup = row.group;
    if (!dm.present)
        return;
    switch (row.language) {
    case LanguageDplDevice:
    case LanguageDplDevice4:
    case LanguageDplDevice16:
        if (Fits(dm, 0x400, 1172) || Fits(dm, 0x401, 1272))
            out.language = row.language;
        break;
    case LanguageZpl:
    case LanguageTpcl:
        if (Fits(dm, 0x400, 1208) || Fits(dm, 0x401, 1308))
            out.language = row.language;
        break;
    case LanguageSbpl:
        if (Fits(dm, 0x400, 1184) || Fits(dm, 0x401, 1284))
            out.language = row.language;
        break;
    case LanguageIpl:
        out.language = row.language;
        TakeLanguageRange(out);
        break;
    case LanguageTspl:
    case LanguageEpl:
    case LanguageEplPostek:
        out.language = row.language;
        break;
    default:  // LanguageSystemIntermec, LanguageSystemDatamax: printed through the Windows driver
        break;
    }
}

}  // namespace

DevModeShape DevModeShape::Of(const DevModeBlock& block)
{
    if (block.empty())
        return None();
    return Of(block.SpecVersion(), block.DriverVersion(), block.DriverExtra());
}

DevModeShape DevModeShape::OfQueue(const DevModeBlock& block)
{
    DevModeShape shape = Of(block);
    shape.synthesised = shape.present && shape.driverExtra == 0;
    return shape;
}

LanguageDetection DetectPrinterLanguage(const std::string& name, const DevModeShape& dm)
{
    LanguageDetection out;

    // 1. Driver signatures.
    if (dm.present) {
        for (const DriverSignatureRow& row : DriverSignatureTable()) {
            if (StartsWithNoCase(name, row.signature) && SignatureFits(row, dm)) {
                out.language = row.language;
                out.makerWord = row.makerWord;
                return out;
            }
        }
    }
    // 2, 3. Prefixes that decide alone.
    if (StartsWith(name, "BY BTP")) {
        out.language = LanguageDplFormat;
        TakeLanguageRange(out);
        return out;
    }
    if (StartsWith(name, "Label Dr.")) {
        out.language = LanguageDplArgox;
        TakeLanguageRange(out);
        return out;
    }
    // 4. Godex: decided as soon as device settings are there.
    if (StartsWith(name, "Godex EZ-") && dm.present) {
        if (Fits(dm, 0x400, 1410) || Fits(dm, 0x401, 2052))
            out.language = LanguageEzpl;
        if (name == "Godex EZ-2 203dpi" || name == "Godex EZ-4 203dpi")
            out.language = LanguageSystem;
        return out;
    }
    // 5.
    if (StartsWith(name, "TSC T") && (Fits(dm, 0x400, 553) || Fits(dm, 0x401, 553) || Fits(dm, 0x401, 1049))) {
        out.language = LanguageTsplDevice;
        return out;
    }
    // 6, 7.
    if (StartsWithNoCase(name, "postek ")) {
        out.language = LanguageEplPostek;
        return out;
    }
    if (StartsWithNoCase(name, "tavro ")) {
        out.language = LanguageEpl;
        return out;
    }
    // 8 to 10.
    if ((StartsWith(name, "Intermec") || StartsWith(name, "easycoder")) && Fits(dm, 0x401, 1320)) {
        out.language = LanguageEpl;
        return out;
    }
    if (StartsWith(name, "FARS ") && Fits(dm, 0x401, 1049)) {
        out.language = LanguageSbplFars;
        return out;
    }
    if (StartsWith(name, "Argox ") && Fits(dm, 0x401, 1276)) {
        out.language = LanguageEplArgox;
        return out;
    }
    // 11. Known models.
    if (const PrinterModelRow* row = LookupPrinterModel(name))
        ApplyModelRow(*row, dm, out);
    return out;
}

int ResolutionFromDriverName(const std::string& driverName)
{
    std::string lower(driverName);
    for (char& c : lower)
        c = Lower(c);
    const size_t at = lower.find("dpi");
    if (at == std::string::npos || at == 0)
        return 0;
    std::string digits;
    for (size_t i = at; i-- > 0;) {
        const char c = lower[i];
        if (c >= '0' && c <= '9')
            digits.insert(digits.begin(), c);
        else if (c == ' ' && digits.empty())
            continue;
        else
            break;
    }
    if (digits.empty())
        return 0;
    // A run of digits too long for any resolution is not one.
    if (digits.size() > 5)
        return 0;
    return MxAtoi(digits);
}

bool IsKnownPrinterLanguage(int language)
{
    const PrinterLanguageRow* row = FindPrinterLanguage(language);
    return row && row->detected;
}
