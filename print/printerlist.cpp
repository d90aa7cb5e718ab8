#include "print/printerlist.h"

#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "print/printer_language.h"
#include "res/strings.h"

namespace {
constexpr unsigned kIdsNoPrinterInstalled = 11011;
}

int CPrinterList::RefreshPrinters()
{
    AddInstalledPrinters(SpoolerScope::Local);
    AddInstalledPrinters(SpoolerScope::Connections);
    return 1;
}

int CPrinterList::AddInstalledPrinters(SpoolerScope scope)
{
    std::vector<SpoolerPrinter> queues;
    if (!ActiveSpooler().EnumPrinters(scope, queues) || queues.empty())
        return 0;
    for (const SpoolerPrinter& queue : queues) {
        CPrinterInfo entry;
        entry.m_strPrinterName = Utf8ToCodePage(queue.name);
        entry.m_nLanguage = LanguageSystem;
        if (!entry.ReadPrinter(queue))
            continue;
        entry.m_nLanguage = StoredPrinterLanguage(entry.m_nLanguage);
        m_printers.push_back(std::make_unique<CPrinterInfo>(entry));
    }
    return 1;
}

void CPrinterList::AddStandbyPrinter()
{
    m_printers.push_back(std::make_unique<CPrinterInfo>(CPrinterInfo::MakeStandby()));
}

CPrinterInfo* CPrinterList::GetDefaultPrinter()
{
    if (m_printers.empty())
        return nullptr;
    const std::string name = ActiveSpooler().GetDefaultPrinterName();
    if (!name.empty()) {
        for (auto& p : m_printers) {
            if (!p->m_bStandby && p->m_strQueueName == name)
                return p.get();
        }
    }
    return m_printers.front().get();
}

CPrinterInfo* CPrinterList::FindByName(const std::string& name)
{
    for (auto& p : m_printers) {
        if (p->m_strPrinterName == name)
            return p.get();
    }
    return nullptr;
}

const CPrinterInfo* CPrinterList::FindByName(const std::string& name) const
{
    return const_cast<CPrinterList*>(this)->FindByName(name);
}

CPrinterInfo* CPrinterList::GetAt(int index)
{
    if (index < 0 || index >= int(m_printers.size()))
        return nullptr;
    return m_printers[size_t(index)].get();
}

bool CPrinterList::HoldsOnlyStandby() const
{
    for (const auto& p : m_printers) {
        if (!p->m_bStandby)
            return false;
    }
    return true;
}

CPrinterList& MxPrinters()
{
    static CPrinterList list;
    return list;
}

int CheckPrinters(CPrinterList& printers, CPrinterInfo** current)
{
    printers.RefreshPrinters();
    if (printers.GetCount() == 0) {
        MxMessageBox(LoadResString(kIdsNoPrinterInstalled), MB_OK | MB_ICONWARNING, kMxDisplayTitle);
        printers.m_bNoPrinterInstalled = 1;
        printers.AddStandbyPrinter();
    }
    CPrinterInfo* def = printers.GetDefaultPrinter();
    if (current)
        *current = def;
    return 1;
}
