#include "print/docprinting.h"

#include "print/printer_language.h"
#include "print/printerlist.h"
#include "print/prndriverwin.h"

DocPrinterEntry MakeDocPrinterEntry(const CPrinterInfo& info)
{
    DocPrinterEntry e;
    e.name = info.m_strPrinterName;
    e.language = info.m_nLanguage;
    e.presetLanguage = info.m_nPresetLanguage;
    e.speedMin = info.m_nSpeedMin;
    e.speedMax = info.m_nSpeedMax;
    e.xDpi = info.m_nXDpi;
    e.yDpi = info.m_nYDpi;
    e.customForm = info.m_bCustomForm;
    e.devMode = info.m_devMode;
    e.modelIndex = info.m_nModelIndex;
    e.modelGroup = info.m_nModelGroup;
    e.makerWord = info.m_strMakerWord;
    return e;
}

CPrnDriver* MakePrinterDriver(CMXDoc& doc, int languageId)
{
    const PrinterLanguageRow* row = FindPrinterLanguage(languageId);
    if (row && row->makeDriver)
        if (CPrnDriver* driver = row->makeDriver(doc))
            return driver;
    return new CPrnDriverWin(&doc);
}

std::optional<DocPrinterEntry> CDocumentPrinting::FindPrinter(const std::string& name)
{
    if (const CPrinterInfo* info = MxPrinters().FindByName(name))
        return MakeDocPrinterEntry(*info);
    return std::nullopt;
}

std::optional<DocPrinterEntry> CDocumentPrinting::DefaultPrinter()
{
    if (const CPrinterInfo* info = MxPrinters().GetDefaultPrinter())
        return MakeDocPrinterEntry(*info);
    return std::nullopt;
}

void CDocumentPrinting::EnsureCustomForm(const std::string& name)
{
    if (CPrinterInfo* info = MxPrinters().FindByName(name))
        info->EnsureCustomForm();
}

CPrnDriver* CDocumentPrinting::CreateDriver(CMXDoc& doc, int languageId)
{
    return MakePrinterDriver(doc, languageId);
}

void CDocumentPrinting::PrinterFontsChanged(CMXDoc& doc)
{
    if (m_fontsListener)
        m_fontsListener(doc);
}

CDocumentPrinting::FontsListener CDocumentPrinting::SetFontsListener(FontsListener listener)
{
    std::swap(m_fontsListener, listener);
    return listener;
}

CDocumentPrinting& DocumentPrintingServices()
{
    static CDocumentPrinting services;
    return services;
}

DocumentPrinting* InstallDocumentPrinting()
{
    SetPrinterLanguageFacts(&PrinterLanguageTableFacts());
    return SetDocumentPrinting(&DocumentPrintingServices());
}
