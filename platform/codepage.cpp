#include "platform/codepage.h"

#include "platform/settings.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace {
std::atomic<int> g_codePage{1252};

// iconv descriptors are costly to open (the converter tables are looked up and
// loaded each time), so each thread keeps one per conversion direction and
// resets its shift state before every use. A descriptor is never shared
// between threads.
class IconvCache {
public:
    ~IconvCache()
    {
        for (auto& e : entries_)
            if (e.cd != kBad)
                iconv_close(e.cd);
    }
    // The descriptor for `from` -> `to`, reset to its initial state, or kBad.
    iconv_t Get(const std::string& to, const std::string& from)
    {
        for (auto& e : entries_)
            if (e.to == to && e.from == from) {
                if (e.cd != kBad)
                    iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        entries_.push_back({to, from, iconv_open(to.c_str(), from.c_str())});
        return entries_.back().cd;
    }
    static inline const iconv_t kBad = reinterpret_cast<iconv_t>(-1);

private:
    struct Entry {
        std::string to, from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

iconv_t CachedIconv(const std::string& to, const std::string& from)
{
    thread_local IconvCache cache;
    return cache.Get(to, from);
}

int Resolve(int cp)
{
    return cp == 0 ? g_codePage.load() : cp;
}

// Runs iconv over the whole input; an input byte that does not convert is
// replaced by `replacement` (the length of the bad sequence is guessed by `skip`).
template <typename Skip>
std::string Convert(const std::string& in, const std::string& to, const std::string& from,
                    const std::string& replacement, Skip skip)
{
    if (in.empty())
        return {};
    const iconv_t cd = CachedIconv(to, from);
    if (cd == IconvCache::kBad)
        return in;
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[1024];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (truncated sequence at the end): replace and go on.
            const size_t n = std::min(left, std::max<size_t>(1, skip(src, left)));
            out += replacement;
            src += n;
            left -= n;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Flush any shift state.
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, size_t(dst - buf));
    return out;
}

size_t Utf8SeqLen(const char* p, size_t left)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (n > left)
        n = left;
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
            return i;
    return n;
}
}  // namespace

int GetSystemCodePage()
{
    return g_codePage.load();
}

void SetSystemCodePage(int cp)
{
    if (IsSupportedCodePage(cp))
        g_codePage.store(cp);
}

int CodePageFromLocale(const std::string& name)
{
    std::string lang;
    for (char c : name) {
        if (c == '.' || c == '@')
            break;
        lang.push_back(c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    const std::string l2 = lang.substr(0, lang.find('_'));
    if (lang == "zh_cn" || lang == "zh_sg" || lang == "zh")
        return 936;
    if (lang == "zh_tw" || lang == "zh_hk" || lang == "zh_mo")
        return 950;
    if (l2 == "zh")
        return 936;
    if (l2 == "ja")
        return 932;
    if (l2 == "ko")
        return 949;
    if (l2 == "ru" || l2 == "uk" || l2 == "bg")
        return 1251;
    if (l2 == "cs" || l2 == "hu" || l2 == "pl" || l2 == "sk" || l2 == "sl" || l2 == "hr" || l2 == "ro")
        return 1250;
    if (l2 == "el")
        return 1253;
    if (l2 == "tr")
        return 1254;
    return 1252;
}

std::string EnvironmentLocaleName()
{
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return v;
    }
    return "C";
}

int InitSystemCodePage()
{
    int cp = CodePageFromLocale(EnvironmentLocaleName());
    const int configured = GetProfileInt("Settings", "CodePage", 0);
    if (configured != 0 && IsSupportedCodePage(configured))
        cp = configured;
    g_codePage.store(cp);
    return cp;
}

std::string IconvName(int cp)
{
    switch (cp) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: case 1251: case 1252: case 1253: case 1254:
    case 1255: case 1256: case 1257: case 1258:
        return "CP" + std::to_string(cp);
    case 65001: return "UTF-8";
    default: return {};
    }
}

bool IsSupportedCodePage(int cp)
{
    return !IconvName(cp).empty();
}

bool IsDoubleByteCodePage(int cp)
{
    cp = Resolve(cp);
    return cp == 932 || cp == 936 || cp == 949 || cp == 950;
}

bool IsDBCSLeadByteEx(int cp, unsigned char b)
{
    switch (Resolve(cp)) {
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
    }
}

bool IsDBCSLeadByte(unsigned char b)
{
    return IsDBCSLeadByteEx(0, b);
}

size_t CharLengthAt(const std::string& text, size_t pos, int cp)
{
    if (pos + 1 < text.size() && IsDBCSLeadByteEx(cp, static_cast<unsigned char>(text[pos])))
        return 2;
    return 1;
}

size_t FindLastOfMb(const std::string& text, const char* chars, int cp)
{
    size_t found = std::string::npos;
    for (size_t i = 0; i < text.size(); i += CharLengthAt(text, i, cp))
        if (text[i] != '\0' && std::strchr(chars, text[i]))
            found = i;
    return found;
}

size_t FindFirstOfMb(const std::string& text, const char* chars, size_t from, int cp)
{
    for (size_t i = 0; i < text.size(); i += CharLengthAt(text, i, cp))
        if (i >= from && text[i] != '\0' && std::strchr(chars, text[i]))
            return i;
    return std::string::npos;
}

std::string CodePageToUtf8(const std::string& text, int cp)
{
    cp = Resolve(cp);
    if (cp == 65001)
        return text;
    const std::string name = IconvName(cp);
    if (name.empty())
        return text;
    return Convert(text, "UTF-8", name, "\xEF\xBF\xBD", [cp](const char* p, size_t left) -> size_t {
        return (left >= 2 && IsDBCSLeadByteEx(cp, static_cast<unsigned char>(*p))) ? 2 : 1;
    });
}

std::string Utf8ToCodePage(const std::string& utf8, int cp)
{
    cp = Resolve(cp);
    if (cp == 65001)
        return utf8;
    const std::string name = IconvName(cp);
    if (name.empty())
        return utf8;
    return Convert(utf8, name, "UTF-8", "?", Utf8SeqLen);
}

QString CodePageToQString(const std::string& text, int cp)
{
    return QString::fromStdString(CodePageToUtf8(text, cp));
}

std::string QStringToCodePage(const QString& text, int cp)
{
    return Utf8ToCodePage(text.toStdString(), cp);
}
