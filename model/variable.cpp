#include "model/variable.h"

#include "model/document.h"
#include "model/drawobj.h"
#include "platform/numbers.h"
#include "res/strings.h"

#include <algorithm>

MX_IMPLEMENT_SERIAL(CVariable, 0)

namespace {

// String-table texts the variables use, with the built-in English text for a
// table that does not carry them.
std::string ResText(unsigned id, const char* fallback)
{
    return HasResString(id) ? LoadResString(id) : std::string(fallback);
}

constexpr unsigned kIdPromptDefault = 14099;
constexpr unsigned kIdFirstDateFormat = 20100;
constexpr unsigned kIdFirstTimeFormat = 20200;

const char* const kDefaultScript = "Function OnGetData()\r\n    OnGetData = \"12345678\"\r\nEnd Function";
const char* const kNewObjectValue = "12345678";

}  // namespace

const char* CVariable::DefaultScript()
{
    return kDefaultScript;
}

CVariable::CVariable()
{
    ResetVariable();
}

CVariable::CVariable(const std::string& value) : CVariable()
{
    m_strValue = value;
}

CVariable::CVariable(int kind)
{
    ResetVariable();
    m_nKind = kind;
    if (kind == SourceDate)
        m_strValue = FormatNow(ResText(kIdFirstDateFormat, "%Y-%m-%d"));
    else if (kind == SourceTime)
        m_strValue = FormatNow(ResText(kIdFirstTimeFormat, "%H:%M:%S\n(24 Hour Format)"));
    else
        m_strValue = kNewObjectValue;
}

CVariable::~CVariable() = default;

void CVariable::ResetVariable()
{
    m_nId = 0;
    m_nKind = SourceFixed;
    m_strName.clear();
    m_strValue.clear();
    m_nSerialCharset = SerialDigits;
    m_nStep = 1;
    m_nRepeat = 1;
    m_nSerialBasis = SerialByLabelNumber;
    m_strSequence = "0123456789";
    m_strReserved1.clear();
    m_strReserved2.clear();
    m_strDatabaseField.clear();
    m_nFormatIndex = 0;
    m_nOffset = 0;
    m_strReserved3.clear();
    m_strPrompt = ResText(kIdPromptDefault, "Input Data:");
    m_strReserved4.clear();
    m_nFormatFlags = 0;
    m_nMinLength = 1;
    m_nPadSide = 0;
    m_nPadChar = '0';
    m_nMaxLength = 8;
    m_nCutSide = 0;
    m_nReservedInt = 0;
    m_nDropLeft = 0;
    m_nDropRight = 0;
    m_nKeepMode = KeepLeft;
    m_nKeepCount = 1;
    m_nAllowedKind = 0;
    m_strAllowedChars = "1234567890";
    m_nInvalidAction = 0;
    m_nReplaceChar = '0';
    m_pDocument = nullptr;
    m_properties.Set(VarPropScript, kDefaultScript);
}

void CVariable::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nId << m_nKind << m_strName << m_strValue << m_nSerialCharset << m_nStep << m_nRepeat
           << m_nSerialBasis << m_strSequence << m_strReserved1 << m_strReserved2 << m_strDatabaseField
           << m_nFormatIndex << m_nOffset << m_strReserved3 << m_strPrompt << m_strReserved4 << m_nFormatFlags
           << m_nMinLength << m_nPadSide << m_nPadChar << m_nMaxLength << m_nCutSide << m_nReservedInt
           << m_nDropLeft << m_nDropRight << m_nKeepMode << m_nKeepCount << m_nAllowedKind << m_strAllowedChars
           << m_nInvalidAction << m_nReplaceChar;
        m_properties.Store(ar);
    } else {
        ar >> m_nId >> m_nKind >> m_strName >> m_strValue >> m_nSerialCharset >> m_nStep >> m_nRepeat >>
            m_nSerialBasis >> m_strSequence >> m_strReserved1 >> m_strReserved2 >> m_strDatabaseField >>
            m_nFormatIndex >> m_nOffset >> m_strReserved3 >> m_strPrompt >> m_strReserved4 >> m_nFormatFlags >>
            m_nMinLength >> m_nPadSide >> m_nPadChar >> m_nMaxLength >> m_nCutSide >> m_nReservedInt >>
            m_nDropLeft >> m_nDropRight >> m_nKeepMode >> m_nKeepCount >> m_nAllowedKind >> m_strAllowedChars >>
            m_nInvalidAction >> m_nReplaceChar;
        // The list goes over the map as it stands (the default script included):
        // later entries win.
        m_properties.Load(ar);
        m_pDocument = ar.m_pDocument;
    }
}

void CVariable::CopyFrom(const CVariable& o)
{
    if (&o == this)
        return;
    m_nId = o.m_nId;
    m_nKind = o.m_nKind;
    m_strName = o.m_strName;
    m_strValue = o.m_strValue;
    m_nSerialCharset = o.m_nSerialCharset;
    m_nStep = o.m_nStep;
    m_nRepeat = o.m_nRepeat;
    m_nSerialBasis = o.m_nSerialBasis;
    m_strSequence = o.m_strSequence;
    m_strReserved1 = o.m_strReserved1;
    m_strReserved2 = o.m_strReserved2;
    m_strDatabaseField = o.m_strDatabaseField;
    m_nFormatIndex = o.m_nFormatIndex;
    m_nOffset = o.m_nOffset;
    m_strReserved3 = o.m_strReserved3;
    m_strPrompt = o.m_strPrompt;
    m_strReserved4 = o.m_strReserved4;
    m_nFormatFlags = o.m_nFormatFlags;
    m_nMinLength = o.m_nMinLength;
    m_nPadSide = o.m_nPadSide;
    m_nPadChar = o.m_nPadChar;
    m_nMaxLength = o.m_nMaxLength;
    m_nCutSide = o.m_nCutSide;
    m_nReservedInt = o.m_nReservedInt;
    m_nDropLeft = o.m_nDropLeft;
    m_nDropRight = o.m_nDropRight;
    m_nKeepMode = o.m_nKeepMode;
    m_nKeepCount = o.m_nKeepCount;
    m_nAllowedKind = o.m_nAllowedKind;
    m_strAllowedChars = o.m_strAllowedChars;
    m_nInvalidAction = o.m_nInvalidAction;
    m_nReplaceChar = o.m_nReplaceChar;
    m_pDocument = o.m_pDocument;
    m_properties = o.m_properties;
}

bool CVariable::IsEqual(const CVariable& o) const
{
    if (&o == this)
        return true;
    return m_nKind == o.m_nKind && m_strName == o.m_strName && m_strValue == o.m_strValue &&
           m_pDocument == o.m_pDocument && m_nSerialCharset == o.m_nSerialCharset && m_nStep == o.m_nStep &&
           m_nRepeat == o.m_nRepeat && m_nSerialBasis == o.m_nSerialBasis && m_strSequence == o.m_strSequence &&
           m_strReserved1 == o.m_strReserved1 && m_strReserved2 == o.m_strReserved2 &&
           m_strDatabaseField == o.m_strDatabaseField && m_nFormatIndex == o.m_nFormatIndex &&
           m_nOffset == o.m_nOffset && m_strReserved3 == o.m_strReserved3 && m_strPrompt == o.m_strPrompt &&
           m_strReserved4 == o.m_strReserved4 && m_nFormatFlags == o.m_nFormatFlags &&
           m_nMinLength == o.m_nMinLength && m_nPadSide == o.m_nPadSide && m_nPadChar == o.m_nPadChar &&
           m_nMaxLength == o.m_nMaxLength && m_nCutSide == o.m_nCutSide && m_nReservedInt == o.m_nReservedInt &&
           m_nDropLeft == o.m_nDropLeft && m_nDropRight == o.m_nDropRight && m_nKeepMode == o.m_nKeepMode &&
           m_nKeepCount == o.m_nKeepCount && m_nAllowedKind == o.m_nAllowedKind &&
           m_strAllowedChars == o.m_strAllowedChars && m_nInvalidAction == o.m_nInvalidAction &&
           m_nReplaceChar == o.m_nReplaceChar && m_properties == o.m_properties;
}

CVariable* CVariable::Clone(CMXDoc* doc) const
{
    auto* v = new CVariable(m_strValue);
    v->CopyFrom(*this);
    if (doc)
        doc->AddVariable(v);
    return v;
}

// ---- Users ----

void CVariable::AddUser(CDrawObj* object)
{
    m_users.push_back(object);
}

bool CVariable::RemoveVariableUser(CDrawObj* object)
{
    auto it = std::find(m_users.begin(), m_users.end(), object);
    if (it != m_users.end())
        m_users.erase(it);
    return m_users.empty();
}

void CVariable::UpdateUsers()
{
    // A user's update may not change the list, but walk a copy all the same.
    const std::vector<CDrawObj*> users = m_users;
    for (CDrawObj* o : users)
        o->UpdateBounds();
}

bool CVariable::IsPrompted() const
{
    return (m_nKind == SourceSerial && (m_nFormatFlags & FormatPromptSerialStart)) || m_nKind == SourceKeyboard;
}

// ---- Texts ----

std::string CVariable::GetCharset() const
{
    switch (m_nSerialCharset) {
    case SerialDigits:
        return "0123456789";
    case SerialUpperLetters:
        return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    case SerialDigitsAndLetters:
        return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    case SerialHexadecimal:
        return "0123456789ABCDEF";
    case SerialOwnSequence:
        return m_strSequence;
    default:
        return {};
    }
}

int CVariable::FindCharsetIndex(char c) const
{
    const std::string set = GetCharset();
    const size_t at = set.find(c);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

char CVariable::GetCharsetChar(int position) const
{
    const std::string set = GetCharset();
    return position >= 0 && position < static_cast<int>(set.size()) ? set[position] : 0;
}

int CVariable::GetRowsPerValue() const
{
    if (!m_pDocument)
        return 0;
    const CLabelFormat& fmt = m_pDocument->GetLabelFormat();
    if (m_nSerialBasis == SerialByRunningIndex && fmt.m_nQuantity == 1)
        return 1;
    const int64_t n = int64_t(fmt.m_nCopies) * m_nRepeat;
    if (n < 0)
        return 0;  // counts of a damaged file: nothing the printer could count
    const int columns = fmt.SafeColumns();
    if (n % columns == 0)
        return SaturateToInt(n / columns);
    if (n > 0 && n <= columns && columns % n == 0)
        return 1;
    return 0;
}

int CVariable::GetPrinterIncrement(int rows) const
{
    if (!m_pDocument)
        return 0;
    const CLabelFormat& fmt = m_pDocument->GetLabelFormat();
    if (m_nSerialBasis == SerialByRunningIndex && fmt.m_nQuantity == 1)
        return m_nStep;
    const int64_t per = int64_t(fmt.m_nCopies) * m_nRepeat;
    if (per <= 0)
        return 0;  // no copies or no repeat: nothing the printer could count
    const __int128 v = static_cast<__int128>(fmt.SafeColumns()) * m_nStep * rows / per;
    return static_cast<int>(std::clamp<__int128>(v, INT32_MIN, INT32_MAX));
}

