// One printer of the catalogue and its papers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/devmode.h"

struct SpoolerPrinter;

// The paper that names the program's own user-defined form on a printer.
extern const char* const kUserPaperFormName;  // "Mervantix user paper"

class CPaperInfo {
public:
    CPaperInfo() = default;
    CPaperInfo(std::string name, int width, int height, int id)
        : m_strName(std::move(name)), m_nWidth(width), m_nHeight(height), m_nPaperId(int16_t(id))
    {
    }
    virtual ~CPaperInfo() = default;
    CPaperInfo(const CPaperInfo&) = default;
    CPaperInfo& operator=(const CPaperInfo&) = default;

    // The name, or "Custom Paper" for the user-defined size (256).
    std::string GetDisplayName() const;
    void GetSize(int& width, int& height) const
    {
        width = m_nWidth;
        height = m_nHeight;
    }
    int GetId() const { return m_nPaperId; }

    std::string m_strName;  // as the driver gives it
    int m_nWidth = 0;       // 0.1 mm
    int m_nHeight = 0;      // 0.1 mm
    int16_t m_nPaperId = 0;
};

// The settings-file entry that names the command language of a queue
// (section "Printers", entry = queue name, value "language[,maker word[,dpi]]").
struct PrinterLanguageOverride {
    int language = 0;
    std::string makerWord;
    int dpi = 0;  // 0: not given
};

class CPrinterInfo {
public:
    CPrinterInfo() = default;
    virtual ~CPrinterInfo() = default;
    CPrinterInfo(const CPrinterInfo&) = default;
    CPrinterInfo& operator=(const CPrinterInfo&) = default;

    const std::string& GetName() const { return m_strPrinterName; }
    int GetPaperCount() const { return int(m_papers.size()); }
    // The paper at an index; null outside the list.
    const CPaperInfo* GetPaper(int index) const;
    std::string GetPaperNameById(int id) const;
    const CPaperInfo* FindPaperByName(const std::string& displayName) const;
    // The default device settings (empty: none).
    const DevModeBlock& GetDevMode() const { return m_devMode; }

    // Appends the printer's papers; 1.
    int ReadPaperList();
    // Re-reads the papers and makes sure a user-defined size can be chosen.
    int EnsureCustomForm();
    // Whether a label's own paper size may be written into the device settings.
    int CanSetPaperSize() const;
    bool IsDirectPrinter() const { return false; }
    bool IsImagePrinter() const { return false; }
    bool IsStandby() const { return m_bStandby; }

    // Fills the entry from a queue of the spooler: resolution, device settings,
    // driver name, language. False when the printer is to be left out.
    bool ReadPrinter(const SpoolerPrinter& queue);
    // Decides language, maker word, model and speed range from the driver name
    // and the device settings, unless the settings file names the language;
    // a known language becomes the entry's preset language.
    void DetectPrinterLanguage();

    // The entry used when no printer is installed.
    static CPrinterInfo MakeStandby();

private:
    void DecideLanguage();

public:

    int m_nLanguage = 0;             // PrinterLanguageId; 0 = through the system driver
    int m_nPresetLanguage = 255;     // 255 = none
    int m_nMediaMethodLock = 0;      // 2 = fixed by the printer
    int m_nSpeedMin = 0;             // tenths of an inch per second
    int m_nSpeedMax = 0;
    DevModeBlock m_devMode;
    int m_nXDpi = 0;
    int m_nYDpi = 0;
    int m_nMaxExtentX = 0;  // 0.1 mm
    int m_nMaxExtentY = 0;
    int m_nMinExtentX = 0;
    int m_nMinExtentY = 0;
    std::string m_strDriverName;  // the queue's make and model
    int m_nModelIndex = 0;
    int m_nModelGroup = 0;
    std::string m_strMakerWord;
    int m_nCustomFormPaperId = -1;
    std::vector<CPaperInfo> m_papers;
    std::string m_strPrinterName;  // code-page text, the catalogue key
    int m_bCustomForm = 0;

    // The spooler's name of the queue (UTF-8) and its device URI (without user info).
    std::string m_strQueueName;
    std::string m_strPort;
    bool m_bStandby = false;
    // The queue passes documents to the device unchanged (no PPD, or a raw-only one).
    bool m_bRawQueue = false;
    // The settings-file entry, when the queue has one.
    bool m_bHasOverride = false;
    PrinterLanguageOverride m_override;
};

// "language[,maker word[,dpi]]"; no value when the text is not of that form or
// names no known language.
bool ParsePrinterLanguageOverride(const std::string& text, PrinterLanguageOverride& out);
// The entry of section "Printers" for a printer name, when there is a valid one.
bool ReadPrinterLanguageOverride(const std::string& printerName, PrinterLanguageOverride& out);

// Why a document of the system driver must not go to this printer: a raw
// queue whose command language is not known would print the document's bytes
// as text or not at all. The message names the queue and the settings-file
// entry that gives its language; empty when the printer takes such documents.
std::string SystemDriverRefusal(const CPrinterInfo& printer);

// The stand-by printer's name ("未安装" in the system code page; in UTF-8
// where the code page lacks these characters, so the UI converts it with
// the help of StandbyPrinterNameUtf8).
std::string StandbyPrinterName();
const std::string& StandbyPrinterNameUtf8();
