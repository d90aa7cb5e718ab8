#include "platform/cups/cups_library.h"

#include <algorithm>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/cups/spooler.h"

namespace {

struct StandardPaper {
    int code;
    int width, height;  // 0.1 mm
};

// The standard Windows paper codes the queues are likely to offer.
const StandardPaper kStandardPapers[] = {
    {1, 2159, 2794},   // Letter
    {3, 2794, 4318},   // Tabloid
    {5, 2159, 3556},   // Legal
    {6, 1397, 2159},   // Statement
    {7, 1842, 2667},   // Executive
    {8, 2970, 4200},   // A3
    {9, 2100, 2970},   // A4
    {11, 1480, 2100},  // A5
    {12, 2570, 3640},  // B4 (JIS)
    {13, 1820, 2570},  // B5 (JIS)
    {14, 2159, 3302},  // Folio
    {20, 1048, 2413},  // Envelope #10
    {27, 1100, 2200},  // Envelope DL
    {28, 1620, 2290},  // Envelope C5
    {34, 2500, 3530},  // B4 (ISO)
    {70, 1050, 1480},  // A6
};

bool Near(int a, int b)
{
    return std::abs(a - b) <= 10;
}

}  // namespace

int StandardPaperCode(int width, int height)
{
    for (const StandardPaper& p : kStandardPapers) {
        if ((Near(width, p.width) && Near(height, p.height)) || (Near(width, p.height) && Near(height, p.width)))
            return p.code;
    }
    return 0;
}

void UseNominalPaperSize(SpoolerPaper& paper)
{
    for (const StandardPaper& p : kStandardPapers) {
        if (p.code != paper.id)
            continue;
        const bool wide = paper.width > paper.height;
        paper.width = wide ? p.height : p.width;
        paper.height = wide ? p.width : p.height;
        return;
    }
}

DevModeBlock BuildQueueDevMode(const SpoolerPrinter& printer, const SpoolerPaperList& papers)
{
    DevModeBlock dm = DevModeBlock::Create(Utf8ToCodePage(printer.name), 0);
    uint32_t fields = DM_ORIENTATION | DM_COPIES;
    dm.SetOrientation(printer.orientationDefault == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    int copies = printer.copiesDefault;
    if (copies < 1)
        copies = 1;
    if (copies > 9999)
        copies = 9999;
    dm.SetCopies(int16_t(copies));
    if (papers.defaultIndex >= 0 && size_t(papers.defaultIndex) < papers.papers.size()) {
        const SpoolerPaper& p = papers.papers[size_t(papers.defaultIndex)];
        dm.SetPaperSize(int16_t(p.id));
        dm.SetPaperWidth(int16_t(p.width > 32767 ? 32767 : p.width));
        dm.SetPaperLength(int16_t(p.height > 32767 ? 32767 : p.height));
        dm.SetFormName(Utf8ToCodePage(p.name));
        fields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME;
    }
    if (printer.xDpi > 0 && printer.xDpi <= 32767) {
        dm.SetPrintQuality(int16_t(printer.xDpi));
        dm.SetYResolution(int16_t(printer.yDpi > 0 && printer.yDpi <= 32767 ? printer.yDpi : printer.xDpi));
        fields |= DM_PRINTQUALITY | DM_YRESOLUTION;
    }
    dm.SetFields(fields);
    return dm;
}

SpoolerPaperList PapersFromMedia(const std::vector<std::string>& supported, const std::string& mediaDefault)
{
    SpoolerPaperList list;
    int ownId = 257;
    int customMin[2] = {0, 0}, customMax[2] = {0, 0};
    for (const std::string& kw : supported) {
        pwg_media_t* m = Cups().pwgMediaForPWG(kw.c_str());
        if (!m || m->width <= 0 || m->length <= 0)
            continue;
        const int w = (m->width + 5) / 10, h = (m->length + 5) / 10;  // hundredths to tenths of a mm
        if (kw.compare(0, 11, "custom_min_") == 0) {
            customMin[0] = w;
            customMin[1] = h;
            continue;
        }
        if (kw.compare(0, 11, "custom_max_") == 0) {
            customMax[0] = w;
            customMax[1] = h;
            continue;
        }
        SpoolerPaper p;
        p.name = m->ppd ? m->ppd : kw;
        p.width = w;
        p.height = h;
        p.id = StandardPaperCode(w, h);
        for (const SpoolerPaper& q : list.papers) {
            if (q.id == p.id)
                p.id = 0;
        }
        if (p.id == 0)
            p.id = ownId++;
        if (mediaDefault == kw)
            list.defaultIndex = int(list.papers.size());
        list.papers.push_back(p);
    }
    for (const SpoolerPaper& p : list.papers) {
        list.maxExtentX = std::max(list.maxExtentX, p.width);
        list.maxExtentY = std::max(list.maxExtentY, p.height);
        list.minExtentX = list.minExtentX ? std::min(list.minExtentX, p.width) : p.width;
        list.minExtentY = list.minExtentY ? std::min(list.minExtentY, p.height) : p.height;
    }
    if (customMax[0] > 0 && customMax[1] > 0) {
        list.customSizes = true;
        list.maxExtentX = std::max(list.maxExtentX, customMax[0]);
        list.maxExtentY = std::max(list.maxExtentY, customMax[1]);
        if (customMin[0] > 0 && customMin[1] > 0) {
            list.minExtentX = list.minExtentX ? std::min(list.minExtentX, customMin[0]) : customMin[0];
            list.minExtentY = list.minExtentY ? std::min(list.minExtentY, customMin[1]) : customMin[1];
        }
        list.papers.push_back({"Custom", list.maxExtentX, list.maxExtentY, DMPAPER_USER});
    }
    return list;
}
