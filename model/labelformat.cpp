#include "model/labelformat.h"

#include "model/language_facts.h"
#include "model/mxapp.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/odbc/odbc.h"
#include "res/strings.h"

#include <algorithm>
#include <cstdint>

MX_IMPLEMENT_SERIAL(CLabelFormat, 0)

CLabelFormat::CLabelFormat()
{
    m_strLabelName = LoadResString(14000);
    m_settings.Set(kSettingScript, CMXApp::LoadScriptResource(138));
}

CLabelFormat::~CLabelFormat() = default;

// ---- Stored part ----

void CLabelFormat::RefreshSettingsFromMembers()
{
    m_settings.Set(kSettingBlockLayout, m_blockLayout.Format());
    m_settings.Set(kSettingExcelPath, m_dataSource.excelPath);
    m_settings.Set(kSettingExcelOptions, m_dataSource.excelOptions);
    m_settings.Set(kSettingExcludeList, m_excludeList.Format());
    m_settings.Set(kSettingPageNumberStyle, m_pageNumberStyle.Format());
}

void CLabelFormat::RebuildMembersFromSettings()
{
    if (const std::string& s = GetSetting(kSettingBlockLayout); !s.empty())
        m_blockLayout.Parse(s);
    m_dataSource.excelPath = GetSetting(kSettingExcelPath);
    m_dataSource.excelOptions = GetSetting(kSettingExcelOptions);
    if (const std::string& s = GetSetting(kSettingExcludeList); !s.empty())
        m_excludeList.Parse(s);
    if (const std::string& s = GetSetting(kSettingPageNumberStyle); !s.empty())
        m_pageNumberStyle.Parse(s);
}

void CLabelFormat::LoadDevMode(CArchive& ar)
{
    const int32_t length = ar.ReadInt();
    m_devMode.clear();
    if (length <= 0)
        return;  // 0: no block; negative: nothing follows, the block is dropped
    if (size_t(length) > ar.BytesLeft())
        throw ArchiveError(ArchiveError::endOfFile,
                           "device settings of " + std::to_string(length) + " bytes beyond the end of data");
    const std::vector<uint8_t> bytes = ar.ReadBytes(size_t(length));
    // A block that disagrees with its own dmSize + dmDriverExtra is dropped.
    if (auto block = DevModeBlock::FromBytes(bytes))
        m_devMode = std::move(*block);
}

void CLabelFormat::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt(kVersion);
        ar.WriteString(m_strReserved1);
        ar.WriteString(CMXApp::EncodeText(m_strCreateStamp));
        ar.WriteString(CMXApp::EncodeText(m_strModifyStamp));
        ar.WriteString(CMXApp::EncodeText(m_strReserved2));
        ar.WriteString(m_strMemo);
        ar.WriteString(m_strLabelName);
        for (int v : {m_nReservedA, m_nReservedB, m_nReservedC, m_nReservedD, m_nPaperCode, m_nPageWidth,
                      m_nPageHeight, m_nLeftMargin, m_nTopMargin, m_nReservedE, m_nReservedF, m_nOrientation,
                      m_nRows, m_nColumns, m_nVGap, m_nHGap, m_nLabelWidth, m_nLabelHeight, m_nLabelSensor,
                      m_nLabelShape, m_nHoleShape, m_nHoleSize, m_nOffsetX, m_nOffsetY, m_nStartCorner,
                      m_nFillOrder, m_nReservedG, m_dataSource.kind})
            ar.WriteInt(v);
        ar.WriteString(m_dataSource.fieldList);
        ar.WriteString(m_dataSource.searchSetting);
        ar.WriteString(m_dataSource.textFilePath);
        ar.WriteString(m_dataSource.textOptions);
        ar.WriteString(m_dataSource.tableName);
        // A password never goes into the file: the program asks for it when it reopens.
        ar.WriteString(CMXApp::EncodeText(odbc::StripConnectPassword(m_dataSource.connectString)));
        for (int v : {m_nQuantity, m_nReservedH, m_nCopies, m_nStartRecord})
            ar.WriteInt(v);
        ar.WriteString(m_strReserved3);
        ar.WriteString(m_strPrinterName);
        ar.WriteString(m_strReserved4);
        for (int v : {m_nResolutionX, m_nResolutionY, m_nPrinterLanguage, m_nSpeed, m_nDarkness, m_nTopOffset,
                      m_nAfterPrint, m_nReservedK, m_nFormatFlags, m_nTearOffset})
            ar.WriteInt(v);
        ar.WriteInt(static_cast<int32_t>(m_devMode.size()));
        ar.Write(m_devMode.bytes());
        for (int v : {m_nLabelColor, m_nSurroundColor, m_nReservedM, m_nReservedN, m_nReservedO, m_nReservedP,
                      m_nNextObjectId})
            ar.WriteInt(v);
        RefreshSettingsFromMembers();
        m_settings.Store(ar);
        return;
    }

    const int32_t version = ar.ReadInt();
    const int32_t major = version / (1 << 24);
    if (major > 1) {
        MxMessageBox(MxFormat(LoadResFormat(11009, "ssd").c_str(), kMxDisplayTitle, kMxDisplayTitle, int(major)),
                     MB_OK);
        throw CUserException();
    }
    m_nVersion = version;
    m_strReserved1 = ar.ReadString();
    m_strCreateStamp = CMXApp::DecodeText(ar.ReadString());
    m_strModifyStamp = CMXApp::DecodeText(ar.ReadString());
    m_strReserved2 = CMXApp::DecodeText(ar.ReadString());
    m_strMemo = ar.ReadString();
    m_strLabelName = ar.ReadString();
    for (int* v : {&m_nReservedA, &m_nReservedB, &m_nReservedC, &m_nReservedD, &m_nPaperCode, &m_nPageWidth,
                   &m_nPageHeight, &m_nLeftMargin, &m_nTopMargin, &m_nReservedE, &m_nReservedF, &m_nOrientation,
                   &m_nRows, &m_nColumns, &m_nVGap, &m_nHGap, &m_nLabelWidth, &m_nLabelHeight, &m_nLabelSensor,
                   &m_nLabelShape, &m_nHoleShape, &m_nHoleSize, &m_nOffsetX, &m_nOffsetY, &m_nStartCorner,
                   &m_nFillOrder, &m_nReservedG, &m_dataSource.kind})
        *v = ar.ReadInt();
    m_dataSource.fieldList = ar.ReadString();
    m_dataSource.searchSetting = ar.ReadString();
    m_dataSource.textFilePath = ar.ReadString();
    m_dataSource.textOptions = ar.ReadString();
    m_dataSource.tableName = ar.ReadString();
    m_dataSource.connectString = CMXApp::DecodeText(ar.ReadString());
    for (int* v : {&m_nQuantity, &m_nReservedH, &m_nCopies, &m_nStartRecord})
        *v = ar.ReadInt();
    m_strReserved3 = ar.ReadString();
    m_strPrinterName = ar.ReadString();
    m_strReserved4 = ar.ReadString();
    for (int* v : {&m_nResolutionX, &m_nResolutionY, &m_nPrinterLanguage, &m_nSpeed, &m_nDarkness, &m_nTopOffset,
                   &m_nAfterPrint, &m_nReservedK, &m_nFormatFlags, &m_nTearOffset})
        *v = ar.ReadInt();
    LoadDevMode(ar);
    for (int* v : {&m_nLabelColor, &m_nSurroundColor, &m_nReservedM, &m_nReservedN, &m_nReservedO, &m_nReservedP,
                   &m_nNextObjectId})
        *v = ar.ReadInt();
    m_settings.Load(ar);
    RebuildMembersFromSettings();
}

// ---- Copying and comparing ----

void CLabelFormat::CopyFrom(const CLabelFormat& o)
{
    if (&o == this)
        return;
    m_nVersion = o.m_nVersion;
    m_strReserved1 = o.m_strReserved1;
    m_strCreateStamp = o.m_strCreateStamp;
    m_strModifyStamp = o.m_strModifyStamp;
    m_strReserved2 = o.m_strReserved2;
    m_strMemo = o.m_strMemo;
    m_strLabelName = o.m_strLabelName;
    m_nReservedA = o.m_nReservedA;
    m_nReservedB = o.m_nReservedB;
    m_nReservedC = o.m_nReservedC;
    m_nReservedD = o.m_nReservedD;
    m_nPaperCode = o.m_nPaperCode;
    m_nPageWidth = o.m_nPageWidth;
    m_nPageHeight = o.m_nPageHeight;
    m_nLeftMargin = o.m_nLeftMargin;
    m_nTopMargin = o.m_nTopMargin;
    m_nReservedE = o.m_nReservedE;
    m_nReservedF = o.m_nReservedF;
    m_nOrientation = o.m_nOrientation;
    m_nRows = o.m_nRows;
    m_nColumns = o.m_nColumns;
    m_nVGap = o.m_nVGap;
    m_nHGap = o.m_nHGap;
    m_nLabelWidth = o.m_nLabelWidth;
    m_nLabelHeight = o.m_nLabelHeight;
    m_nLabelSensor = o.m_nLabelSensor;
    m_nLabelShape = o.m_nLabelShape;
    m_nHoleShape = o.m_nHoleShape;
    m_nHoleSize = o.m_nHoleSize;
    m_nOffsetX = o.m_nOffsetX;
    m_nOffsetY = o.m_nOffsetY;
    m_nStartCorner = o.m_nStartCorner;
    m_nFillOrder = o.m_nFillOrder;
    m_nReservedG = o.m_nReservedG;
    m_dataSource = o.m_dataSource;  // with the spreadsheet path and options
    m_nQuantity = o.m_nQuantity;
    m_nReservedH = o.m_nReservedH;
    m_nCopies = o.m_nCopies;
    m_nStartRecord = o.m_nStartRecord;
    m_strReserved3 = o.m_strReserved3;
    m_strPrinterName = o.m_strPrinterName;
    m_strReserved4 = o.m_strReserved4;
    m_nResolutionX = o.m_nResolutionX;
    m_nResolutionY = o.m_nResolutionY;
    m_nPrinterLanguage = o.m_nPrinterLanguage;
    m_nSpeed = o.m_nSpeed;
    m_nDarkness = o.m_nDarkness;
    m_nTopOffset = o.m_nTopOffset;
    m_nAfterPrint = o.m_nAfterPrint;
    m_nReservedK = o.m_nReservedK;
    m_nFormatFlags = o.m_nFormatFlags;
    m_nTearOffset = o.m_nTearOffset;
    m_devMode = o.m_devMode;
    m_nLabelColor = o.m_nLabelColor;
    m_nSurroundColor = o.m_nSurroundColor;
    m_nReservedM = o.m_nReservedM;
    m_nReservedN = o.m_nReservedN;
    m_nReservedO = o.m_nReservedO;
    m_nReservedP = o.m_nReservedP;
    m_nNextObjectId = o.m_nNextObjectId;
    m_settings = o.m_settings;
    m_nStartLabel = o.m_nStartLabel;
    m_blockLayout = o.m_blockLayout;
    m_excludeList.CopyFrom(o.m_excludeList);  // flag and positions; the owner stays this
    // Not copied: the repeat value and the page-number style member.
}

bool CLabelFormat::IsEqual(const CLabelFormat& o) const
{
    if (&o == this)
        return true;
    const DataSourceBinding& a = m_dataSource;
    const DataSourceBinding& b = o.m_dataSource;
    if (m_strLabelName != o.m_strLabelName)
        return false;
    if (m_nPaperCode != o.m_nPaperCode || m_nPageWidth != o.m_nPageWidth || m_nPageHeight != o.m_nPageHeight ||
        m_nLeftMargin != o.m_nLeftMargin || m_nTopMargin != o.m_nTopMargin || m_nReservedE != o.m_nReservedE ||
        m_nReservedF != o.m_nReservedF || m_nOrientation != o.m_nOrientation || m_nRows != o.m_nRows ||
        m_nColumns != o.m_nColumns || m_nVGap != o.m_nVGap || m_nHGap != o.m_nHGap ||
        m_nLabelWidth != o.m_nLabelWidth || m_nLabelHeight != o.m_nLabelHeight ||
        m_nLabelSensor != o.m_nLabelSensor || m_nLabelShape != o.m_nLabelShape || m_nHoleShape != o.m_nHoleShape ||
        m_nHoleSize != o.m_nHoleSize || m_nOffsetX != o.m_nOffsetX || m_nOffsetY != o.m_nOffsetY ||
        m_nStartCorner != o.m_nStartCorner || m_nFillOrder != o.m_nFillOrder)
        return false;
    if (a.kind != b.kind || a.fieldList != b.fieldList || a.searchSetting != b.searchSetting ||
        a.textFilePath != b.textFilePath || a.textOptions != b.textOptions || a.tableName != b.tableName ||
        a.connectString != b.connectString)
        return false;
    if (m_strReserved3 != o.m_strReserved3 || m_strReserved4 != o.m_strReserved4 ||
        m_strPrinterName != o.m_strPrinterName)
        return false;
    if (m_nResolutionX != o.m_nResolutionX || m_nResolutionY != o.m_nResolutionY ||
        m_nPrinterLanguage != o.m_nPrinterLanguage || m_nSpeed != o.m_nSpeed || m_nDarkness != o.m_nDarkness ||
        m_nTopOffset != o.m_nTopOffset || m_nAfterPrint != o.m_nAfterPrint || m_nReservedK != o.m_nReservedK ||
        m_nTearOffset != o.m_nTearOffset || m_nFormatFlags != o.m_nFormatFlags)
        return false;
    // A block on one side only does not make them differ.
    if (!m_devMode.empty() && !o.m_devMode.empty() && m_devMode != o.m_devMode)
        return false;
    if (m_nLabelColor != o.m_nLabelColor || m_nSurroundColor != o.m_nSurroundColor ||
        m_nReservedM != o.m_nReservedM || m_nReservedN != o.m_nReservedN || m_nReservedO != o.m_nReservedO ||
        m_nReservedP != o.m_nReservedP || m_nNextObjectId != o.m_nNextObjectId)
        return false;
    if (!m_blockLayout.IsEqual(o.m_blockLayout))
        return false;
    if (a.excelPath != b.excelPath || a.excelOptions != b.excelOptions)
        return false;
    if (!m_excludeList.IsEqual(o.m_excludeList))
        return false;
    return m_settings == o.m_settings;
}

// ---- Device settings ----

const DevModeBlock& CLabelFormat::SetDevMode(const DevModeBlock& devMode)
{
    if (&devMode != &m_devMode)
        m_devMode = devMode;
    return m_devMode;
}

bool CLabelFormat::IsDevModeCompatible(const DevModeBlock& other) const
{
    return m_devMode.HasSameLayout(other);
}

// ---- Layout arithmetic ----

// Lengths are summed in 64 bits and kept within int (SaturateToInt), so damaged sizes cannot overflow.

int CLabelFormat::GetLabelsPerPage() const
{
    return SaturateToInt(int64_t(m_nRows) * m_nColumns);
}

CPoint CLabelFormat::GetLabelCell(int index) const
{
    const int R = SafeRows();
    const int C = SafeColumns();
    const int64_t last = int64_t(R) * C - 1;
    int64_t idx = index < 0 ? 0 : index > last ? last : index;
    int column, row;
    if (!m_blockLayout.enabled || !m_blockLayout.blockFirst) {
        if (m_nFillOrder == 0) {
            column = int(idx % C);
            row = int(idx / C);
        } else {
            row = int(idx % R);
            column = int(idx / R);
        }
    } else {
        const int rpb = m_blockLayout.SafeRows();
        const int cpb = m_blockLayout.SafeColumns();
        const int r1 = std::min(rpb, R);
        const int c1 = std::min(cpb, C);
        const int nbR = (R - 1) / r1 + 1;
        const int nbC = (C - 1) / c1 + 1;
        if (m_nFillOrder == 0) {
            const int64_t band = int64_t(C) * r1;
            const int kb = int(idx / band);
            const int h = kb == nbR - 1 ? R - rpb * kb : rpb;
            const int64_t rest = idx % band;
            const int kc = int(rest / (int64_t(h) * c1));
            const int w = kc == nbC - 1 ? C - cpb * kc : cpb;
            const int64_t inner = rest % (int64_t(h) * c1);
            column = int(inner % w) + kc * c1;
            row = int(inner / w) + kb * r1;
        } else {
            const int64_t strip = int64_t(R) * c1;
            const int kc = int(idx / strip);
            const int w = kc == nbC - 1 ? C - cpb * kc : cpb;
            const int64_t rest = idx % strip;
            const int kr = int(rest / (int64_t(w) * r1));
            const int h = kr == nbR - 1 ? R - rpb * kr : rpb;
            const int64_t inner = rest % (int64_t(w) * r1);
            row = int(inner % h) + kr * r1;
            column = int(inner / h) + kc * c1;
        }
    }
    switch (m_nStartCorner) {
    case 1: column = C - 1 - column; break;
    case 2:
        column = C - 1 - column;
        row = R - 1 - row;
        break;
    case 3: row = R - 1 - row; break;
    default: break;
    }
    return CPoint(column, row);
}

CPoint CLabelFormat::GetLabelOrigin(int index) const
{
    const CPoint cell = GetLabelCell(index);
    const int64_t c = cell.x, r = cell.y;
    if (!m_blockLayout.enabled) {
        return CPoint(SaturateToInt(int64_t(m_nOffsetX) + m_nLeftMargin + c * (int64_t(m_nLabelWidth) + m_nHGap)),
                      SaturateToInt(int64_t(m_nOffsetY) + m_nTopMargin + r * (int64_t(m_nLabelHeight) + m_nVGap)));
    }
    if (m_nStartCorner < 0 || m_nStartCorner > 3)
        return cell;
    const int R = SafeRows();
    const int C = SafeColumns();
    const int rpb = m_blockLayout.SafeRows();
    const int cpb = m_blockLayout.SafeColumns();
    const bool left = m_nStartCorner == 0 || m_nStartCorner == 3;
    const bool top = m_nStartCorner == 0 || m_nStartCorner == 1;
    const int64_t kC = left ? c / cpb : (C - 1) / cpb - (C - 1 - c) / cpb;
    const int64_t kR = top ? r / rpb : (R - 1) / rpb - (R - 1 - r) / rpb;
    return CPoint(SaturateToInt(int64_t(m_nLeftMargin) + m_nOffsetX + c * m_nLabelWidth + (c - kC) * m_nHGap +
                        kC * m_blockLayout.blockHGap),
                  SaturateToInt(int64_t(m_nTopMargin) + m_nOffsetY + r * m_nLabelHeight + (r - kR) * m_nVGap +
                        kR * m_blockLayout.blockVGap));
}

CPoint CLabelFormat::GetLabelOriginOnDevice(int index, int logPixelsX, int logPixelsY, int physicalOffsetX,
                                            int physicalOffsetY) const
{
    const CPoint p = GetLabelOrigin(index);
    // MulDiv(x × dpi, 10, 25402) with the product taken in 64 bits.
    auto toDevice = [](int v, int dpi) {
        const int64_t n = int64_t(v) * dpi * 10;
        const int64_t q = (n >= 0 ? n + 12701 : n - 12701) / 25402;
        return SaturateToInt(q);
    };
    return CPoint(SaturateToInt(int64_t(toDevice(p.x, logPixelsX)) - physicalOffsetX),
                  SaturateToInt(int64_t(toDevice(p.y, logPixelsY)) - physicalOffsetY));
}

CSize CLabelFormat::CalcAutoPageSize() const
{
    const int64_t R = SafeRows();
    const int64_t C = SafeColumns();
    int64_t width = C * m_nLabelWidth + (C - 1) * m_nHGap + 2 * int64_t(m_nLeftMargin);
    int64_t height = R * m_nLabelHeight + (R - 1) * m_nVGap + 2 * int64_t(m_nTopMargin);
    if (PrintsThroughGdi() && m_blockLayout.enabled) {
        width += (C - 1) / m_blockLayout.SafeColumns() * (int64_t(m_blockLayout.blockHGap) - m_nHGap);
        height += (R - 1) / m_blockLayout.SafeRows() * (int64_t(m_blockLayout.blockVGap) - m_nVGap);
    }
    return CSize(SaturateToInt(width), SaturateToInt(height));
}

int CLabelFormat::GetViewRotation() const
{
    return MxAtoi(GetSetting(kSettingViewRotation));
}

void CLabelFormat::SetViewRotation(int rotation)
{
    SetSetting(kSettingViewRotation, MxFormat("%d", rotation));
}

bool CLabelFormat::PrintsThroughGdi() const
{
    return m_nPrinterLanguage == kSystemPrinterLanguage || GetSetting(kSettingPrintThroughDriver) == "Y";
}
