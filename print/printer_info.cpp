#include "print/printer_info.h"

#include "platform/codepage.h"
#include "platform/cups/spooler.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "print/detect.h"
#include "print/printer_tables.h"
#include "res/strings.h"

const char* const kUserPaperFormName = "Mervantix user paper";

namespace {

constexpr unsigned kIdsCustomPaper = 14007;
constexpr size_t kPaperNameChars = 64;

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

bool AllDigits(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A paper name as the system keeps it: at most 64 bytes, not cutting a character.
std::string PaperName(const std::string& utf8)
{
    std::string text = Utf8ToCodePage(utf8);
    if (text.size() <= kPaperNameChars)
        return text;
    size_t end = 0;
    while (end < text.size()) {
        const size_t len = CharLengthAt(text, end);
        if (end + len > kPaperNameChars)
            break;
        end += len;
    }
    return text.substr(0, end);
}

void ApplyLanguageExtras(int language, CPrinterInfo& p)
{
    // The speed range and media lock of the language's row.
    if (HasLanguageRange(language)) {
        const PrinterLanguageRow& row = *FindPrinterLanguage(language);
        p.m_nMediaMethodLock = row.mediaMethodLock;
        p.m_nSpeedMin = row.speedMin;
        p.m_nSpeedMax = row.speedMax;
    }
}

}  // namespace

std::string CPaperInfo::GetDisplayName() const
{
    if (m_nPaperId == DMPAPER_USER)
        return LoadResString(kIdsCustomPaper);
    return m_strName;
}

const std::string& StandbyPrinterNameUtf8()
{
    static const std::string utf8 = "\xE6\x9C\xAA\xE5\xAE\x89\xE8\xA3\x85";  // 未安装
    return utf8;
}

std::string StandbyPrinterName()
{
    const std::string& utf8 = StandbyPrinterNameUtf8();
    const std::string text = Utf8ToCodePage(utf8);
    // A code page without these characters keeps the bytes as they are.
    return text.find('?') == std::string::npos ? text : utf8;
}

std::string SystemDriverRefusal(const CPrinterInfo& printer)
{
    if (!printer.m_bRawQueue || printer.m_bStandby || printer.m_nLanguage != 0)
        return {};
    const std::string& name = printer.m_strPrinterName;
    return "The printer \"" + name +
           "\" is a raw CUPS queue: it passes documents to the device unchanged, and its command language is "
           "not known, so nothing was sent to it. Name the printer's language in the section [Printers] of the "
           "settings file " + Utf8ToCodePage(CSettingsStore::Instance().FileName()) + ", for example \"" + name +
           "=1,Zebra,203\" for a ZPL printer, and start Mervantix again.";
}

bool ParsePrinterLanguageOverride(const std::string& text, PrinterLanguageOverride& out)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        parts.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() > 3 || !AllDigits(parts[0]) || parts[0].size() > 3)
        return false;
    PrinterLanguageOverride o;
    o.language = MxAtoi(parts[0]);
    if (!IsKnownPrinterLanguage(o.language))
        return false;
    o.language = StoredPrinterLanguage(o.language);
    if (parts.size() > 1)
        o.makerWord = parts[1];
    if (parts.size() > 2 && !parts[2].empty()) {
        if (!AllDigits(parts[2]) || parts[2].size() > 5)
            return false;
        o.dpi = MxAtoi(parts[2]);
    }
    out = o;
    return true;
}

bool ReadPrinterLanguageOverride(const std::string& printerName, PrinterLanguageOverride& out)
{
    if (printerName.empty())
        return false;
    const std::string value = GetProfileString("Printers", printerName, "");
    if (value.empty())
        return false;
    return ParsePrinterLanguageOverride(value, out);
}

const CPaperInfo* CPrinterInfo::GetPaper(int index) const
{
    if (index < 0 || index >= int(m_papers.size()))
        return nullptr;
    return &m_papers[size_t(index)];
}

std::string CPrinterInfo::GetPaperNameById(int id) const
{
    for (const CPaperInfo& p : m_papers) {
        if (p.GetId() == id)
            return p.GetDisplayName();
    }
    return {};
}

const CPaperInfo* CPrinterInfo::FindPaperByName(const std::string& displayName) const
{
    for (const CPaperInfo& p : m_papers) {
        if (p.GetDisplayName() == displayName)
            return &p;
    }
    return nullptr;
}

int CPrinterInfo::ReadPaperList()
{
    if (m_bStandby) {
        m_papers.emplace_back("A4", 2100, 2970, DMPAPER_A4);
        return 1;
    }
    std::optional<SpoolerPaperList> list = ActiveSpooler().GetPapers(m_strQueueName);
    if (!list)
        return 1;  // the printer cannot be asked: no papers
    m_nMaxExtentX = list->maxExtentX;
    m_nMaxExtentY = list->maxExtentY;
    m_nMinExtentX = list->minExtentX;
    m_nMinExtentY = list->minExtentY;
    for (const SpoolerPaper& sp : list->papers) {
        const std::string name = PaperName(sp.name);
        if (name == kUserPaperFormName) {
            m_nCustomFormPaperId = sp.id;
            continue;
        }
        SpoolerPaper nominal = sp;
        UseNominalPaperSize(nominal);
        m_papers.emplace_back(name, nominal.width, nominal.height, sp.id);
    }
    return 1;
}

int CPrinterInfo::EnsureCustomForm()
{
    m_papers.clear();
    const int result = ReadPaperList();
    if (FindPaperByName(LoadResString(kIdsCustomPaper))) {
        m_bCustomForm = 1;
        return result;
    }
    if (m_nCustomFormPaperId == -1) {
        // CUPS keeps no forms: the printer stays without the user form, as when
        // adding it fails. A printer that cannot be reached ends here.
        if (m_bStandby || !ActiveSpooler().GetPrinter(m_strQueueName))
            return result;
    }
    m_papers.emplace_back(LoadResString(kIdsCustomPaper), 10000, 10000, DMPAPER_USER);
    return result;
}

int CPrinterInfo::CanSetPaperSize() const
{
    if (m_nLanguage == LanguageEplPostek && !m_devMode.empty() && m_devMode.DriverVersion() == 769)
        return m_bCustomForm;
    return 1;
}

bool CPrinterInfo::ReadPrinter(const SpoolerPrinter& queue)
{
    Spooler& spooler = ActiveSpooler();
    m_strQueueName = queue.name;
    if (m_strPrinterName.empty())
        m_strPrinterName = Utf8ToCodePage(queue.name);
    m_strPort = Utf8ToCodePage(CleanDeviceUri(queue.port));
    m_bRawQueue = queue.rawQueue;
    m_bHasOverride = ReadPrinterLanguageOverride(m_strPrinterName, m_override);

    m_nXDpi = m_nYDpi = 0;
    m_devMode = spooler.GetDefaultDevMode(queue.name);
    if (!m_devMode.empty()) {
        m_nXDpi = m_devMode.PrintQuality();
        m_nYDpi = m_devMode.YResolution();
    }
    // In place of the device context: the queue's own resolution, else the one
    // the settings file gives.
    auto deviceResolution = [&](int& x, int& y) {
        if (queue.bestXDpi > 0) {
            x = queue.bestXDpi;
            y = queue.bestYDpi;
            return true;
        }
        if (m_bHasOverride && m_override.dpi > 0) {
            x = y = m_override.dpi;
            return true;
        }
        return false;
    };
    if (m_nXDpi < 1)
        deviceResolution(m_nXDpi, m_nYDpi);
    if (m_nXDpi < 1) {
        m_nXDpi = ResolutionFromDriverName(queue.driverName);
        if (m_nXDpi < 1)
            return false;
    }
    if (m_nYDpi == 0)
        m_nYDpi = m_nXDpi;
    if (m_nXDpi != m_nYDpi) {
        deviceResolution(m_nXDpi, m_nYDpi);
        if (m_nXDpi != m_nYDpi)
            m_nYDpi = m_nXDpi;
    }
    if (!spooler.GetPapers(queue.name))
        return false;

    m_nSpeedMin = m_nSpeedMax = 0;
    m_strDriverName = Utf8ToCodePage(queue.driverName);
    DetectPrinterLanguage();
    return true;
}

void CPrinterInfo::DetectPrinterLanguage()
{
    DecideLanguage();
    // A queue of a known language takes its labels in that language, also
    // those made to print through the system driver: no CUPS driver speaks it.
    m_nPresetLanguage = m_nLanguage != 0 ? m_nLanguage : 255;
}

void CPrinterInfo::DecideLanguage()
{
    if (m_bHasOverride) {
        m_nLanguage = m_override.language;
        m_strMakerWord = m_override.makerWord;
        if (const PrinterModelRow* row = LookupPrinterModel(m_strDriverName)) {
            m_nModelIndex = row->index;
            m_nModelGroup = row->group;
        }
        ApplyLanguageExtras(m_nLanguage, *this);
        return;
    }
    const LanguageDetection d = ::DetectPrinterLanguage(m_strDriverName, DevModeShape::OfQueue(m_devMode));
    m_nLanguage = d.language;
    if (!d.makerWord.empty())
        m_strMakerWord = d.makerWord;
    if (HasLanguageRange(d.language)) {
        m_nMediaMethodLock = d.mediaMethodLock;
        m_nSpeedMin = d.speedMin;
        m_nSpeedMax = d.speedMax;
    }
    if (d.modelGroup != 0) {
        m_nModelIndex = d.modelIndex;
        m_nModelGroup = d.modelGroup;
    }
}

CPrinterInfo CPrinterInfo::MakeStandby()
{
    CPrinterInfo p;
    p.m_strPrinterName = StandbyPrinterName();
    p.m_bStandby = true;
    p.m_nLanguage = LanguageSystem;
    p.m_nXDpi = p.m_nYDpi = 600;
    p.m_nMaxExtentX = 2100;
    p.m_nMaxExtentY = 2970;
    p.m_nMinExtentX = 1000;
    p.m_nMinExtentY = 1000;
    p.m_papers.emplace_back("A4", 2100, 2970, DMPAPER_A4);
    return p;
}
