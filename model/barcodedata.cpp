/*
 * Turns the text of a barcode into the data its symbology can encode, and turns that data back
 * into the line printed for people to read. Normalize runs three stages in a fixed order: Stage1
 * settles the length, Stage2 swaps refused characters for '0', and Stage3 adds check characters
 * and padding. Each stage relies on the one before, since a check digit must cover the final,
 * cleaned characters. Lengths are counted in code-page characters throughout, so a double-byte
 * pair is not split. HumanReadable takes the prepared data, not the raw text.
 */
#include "model/barcodedata.h"

#include "barcode/engine.h"
#include "platform/codepage.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace barcodedata {

namespace {

namespace Sym = barcode::SymbologyId;

// The length in bytes of the character at `pos` (a double-byte pair is one
// character; a lone lead byte at the end is one of its own).
size_t CharBytesAt(const std::string& text, size_t pos)
{
    // The result is at least 1 and stays inside the text, so loops that advance by it terminate
    // and a substr of that size is complete.
    const size_t n = CharLengthAt(text, pos);
    return n == 0 || pos + n > text.size() ? 1 : n;
}

// A text as its code-page characters (a double-byte pair is one element).
class Chars {
public:
    explicit Chars(const std::string& text)
    {
        for (size_t pos = 0; pos < text.size();) {
            const size_t n = CharBytesAt(text, pos);
            m_chars.push_back(text.substr(pos, n));
            pos += n;
        }
    }
    int size() const { return static_cast<int>(m_chars.size()); }
    bool empty() const { return m_chars.empty(); }
    // Characters [from, from + count) from 0, held to the text.
    std::string Mid(int from, int count = -1) const
    {
        std::string out;
        // A negative count means "to the end", so a caller that subtracts from a size must rule
        // out a negative result or accept the rest of the text.
        const int end = count < 0 ? size() : std::min(size(), from + count);
        for (int i = std::max(0, from); i < end; ++i)
            out += m_chars[static_cast<size_t>(i)];
        return out;
    }
    std::string Left(int count) const { return Mid(0, count); }
    std::string Right(int count) const { return Mid(size() - count); }
    // Unchecked: the index must lie in [0, size), so an empty text has to be turned away before
    // At(0) is called.
    const std::string& At(int i) const { return m_chars[static_cast<size_t>(i)]; }
    std::string& At(int i) { return m_chars[static_cast<size_t>(i)]; }
    std::string Join() const { return Mid(0); }

private:
    std::vector<std::string> m_chars;
};

int CharCount(const std::string& text)
{
    int count = 0;
    for (size_t pos = 0; pos < text.size(); pos += CharBytesAt(text, pos))
        ++count;
    return count;
}

std::string PadLeft(const std::string& text, int length)
{
    // Measures characters but prepends single '0' bytes; a text already long enough comes back
    // whole, as nothing is cut here.
    const int n = CharCount(text);
    return n >= length ? text : std::string(static_cast<size_t>(length - n), '0') + text;
}

std::string CutTo(const std::string& text, int length)
{
    // Steps over whole characters, so the cut falls on a character boundary and the byte length
    // may exceed `length`.
    size_t pos = 0;
    for (int i = 0; i < length && pos < text.size(); ++i)
        pos += CharBytesAt(text, pos);
    return pos < text.size() ? text.substr(0, pos) : text;
}

// A character the engine may carry in data of a type: a double-byte
// character only when both of its bytes may stand there.
bool Valid(int code, std::string_view ch)
{
    for (char b : ch)
        if (!barcode::IsValidBarcodeChar(code, b))
            return false;
    return true;
}

// Replaces every character of [from, to) that the code refuses by '0'.
void CleanRange(Chars& c, int code, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (!Valid(code, c.At(i)))
            c.At(i) = "0";
}

// The text with every character that the code refuses replaced by '0'.
std::string Cleaned(const std::string& text, int code)
{
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        // One refused character gives one '0', even when it had two bytes. The character count set
        // by Stage1 therefore survives, though the byte count can shrink.
        const std::string_view ch(text.data() + pos, CharBytesAt(text, pos));
        if (Valid(code, ch))
            out.append(ch);
        else
            out.push_back('0');
        pos += ch.size();
    }
    return out;
}

// The main digits of EAN-13 (12), UPC-A (11), EAN-8 and UPC-E (7).
int EanUpcMainDigits(int symbology)
{
    switch (symbology) {
    case Sym::Ean13:
        return 12;
    case Sym::UpcA:
        return 11;
    default:
        return 7;
    }
}

// EAN/UPC: the main digits without their check digit, then the add-on.
std::string EanUpcLength(const std::string& text, int symbology, int addOnKind)
{
    const int main = EanUpcMainDigits(symbology);
    const Chars c(text);
    if (addOnKind == barcode::EanAddOnKind::TwoDigits || addOnKind == barcode::EanAddOnKind::FiveDigits) {
        const int addOn = addOnKind == barcode::EanAddOnKind::TwoDigits ? 2 : 5;
        // main digits, the check digit, the add-on
        const int full = main + 1 + addOn;
        // For EAN-13 with a two-digit add-on, full is 15. From 15 characters on, the one at index
        // 12 is taken as the check digit and skipped, giving 12 + 2. A text of 14 is read as
        // having no check digit and stays as it is; a shorter one gets leading zeros up to 14.
        if (c.size() > full - 1)
            return c.Left(main) + c.Mid(main + 1, addOn);
        return PadLeft(text, full - 1);
    }
    // An EAN-13 text of 13 digits loses its last one here, the check digit; "123" for EAN-8
    // becomes "0000123".
    if (c.size() >= main)
        return c.Left(main);
    return PadLeft(text, main);
}

// A Codabar start or stop letter (a single-byte character).
bool IsStartStop(const std::string& ch)
{
    return ch.size() == 1 && barcode::IsCodabarStartStop(static_cast<unsigned char>(ch[0]));
}

std::string CodabarLength(const std::string& text)
{
    std::string t = text;
    // Reading character 0 needs a non-empty text, which Normalize guarantees. "123" becomes
    // "A123A", while a lone "A" counts as both start and stop and stays one character long.
    if (!IsStartStop(Chars(t).At(0)))
        t = "A" + t;
    const Chars c(t);
    if (!IsStartStop(c.At(c.size() - 1)))
        t += "A";
    const Chars d(t);
    // The excess is taken from the characters before the stop letter, because cutting the end
    // would lose the stop letter itself.
    if (d.size() > kMaxLinearLength)
        return d.Left(kMaxLinearLength - 1) + d.At(d.size() - 1);
    return t;
}

std::string Stage1(const BarcodeDataOptions& o, const std::string& text)
{
    switch (o.symbology) {
    case Sym::Code39:
    case Sym::Code128:
    case Sym::Interleaved2of5:
    case Sym::Code93:
    case Sym::Industrial2of5:
    case Sym::Matrix2of5:
    case Sym::ChinaPost:
        return CutTo(text, kMaxLinearLength);
    case Sym::Ean13:
    case Sym::UpcA:
    case Sym::Ean8:
    case Sym::UpcE:
        return EanUpcLength(text, o.symbology, o.addOnKind);
    case Sym::Codabar:
        return CodabarLength(text);
    case Sym::Itf14:
        // Thirteen characters leave room for the check digit that Stage3 may append to reach 14.
        return CutTo(text, 13);
    case Sym::DataBar:
        if (o.dataBarType == DataBarExpanded || o.dataBarType == DataBarExpandedStacked)
            return text;
        return CutTo(text, 16);
    default:
        return text;
    }
}

char CodabarLetter(int option)
{
    // Options 1 to 4 give 'A' to 'D', so 3 is 'C'; 0 tells Stage2 to keep the letter the text
    // already has.
    return option >= 1 && option <= 4 ? static_cast<char>('A' + option - 1) : 0;
}

std::string Stage2(const BarcodeDataOptions& o, const std::string& text)
{
    switch (o.symbology) {
    case Sym::Code39FullAscii:
    case Sym::Ean128:
    case Sym::Code128Control:
    case Sym::EanAddOn2:
    case Sym::EanAddOn5:
        return text;
    case Sym::Code128:
        return Cleaned(text, o.Code128Charset());
    case Sym::Codabar: {
        Chars c(text);
        if (const char start = CodabarLetter(o.codabarStart))
            c.At(0) = std::string(1, start);
        if (const char stop = CodabarLetter(o.codabarStop))
            c.At(c.size() - 1) = std::string(1, stop);
        // The range leaves out both ends, so the start and stop letters are not tested as data.
        CleanRange(c, Sym::Codabar, 1, c.size() - 1);
        return c.Join();
    }
    case Sym::DataBar:
        return Cleaned(text, 120 + o.dataBarType);
    default:
        return Cleaned(text, o.symbology);
    }
}

// The text with a check character appended (nothing when the check function
// yields none). A text of the longest length makes room for it first.
std::string AppendCheck(std::string text, int option, bool makeRoom)
{
    char check = 0;
    if (option != CheckModulo10 && option != CheckModulo43 && option != CheckLuhn)
        return text;
    if (makeRoom) {
        // Shortening before the check is computed makes the check cover exactly the characters
        // that are kept, and the result still fits kMaxLinearLength.
        const Chars c(text);
        if (c.size() == kMaxLinearLength)
            text = c.Left(kMaxLinearLength - 1);
    }
    switch (option) {
    case CheckModulo10:
        check = barcode::EanUpcCheckDigit(text.c_str());
        break;
    case CheckModulo43:
        check = barcode::Code39CheckChar(text.c_str());
        break;
    default:
        check = barcode::Luhn10CheckDigit(text.c_str());
        break;
    }
    // Zero means no check character; a check digit of '0' is a non-zero char and is appended.
    if (check)
        text.push_back(check);
    return text;
}

std::string CodabarCheck(const std::string& text, int option)
{
    if (option != CheckModulo10 && option != CheckLuhn)
        return text;
    Chars c(text);
    // Start and stop are distinct characters only from two characters on.
    if (c.size() < 2)
        return text;
    // The check covers only the characters between start and stop and goes in front of the stop
    // letter: for "A123A" it is computed over "123" and placed after the 3. At the longest length
    // the last body character gives way to it.
    std::string body = c.Mid(1, c.size() - 2);
    if (c.size() == kMaxLinearLength)
        body = Chars(body).Left(Chars(body).size() - 1);
    const char check = option == CheckModulo10 ? barcode::EanUpcCheckDigit(body.c_str())
                                               : barcode::Luhn10CheckDigit(body.c_str());
    std::string out = c.At(0) + body;
    if (check)
        out.push_back(check);
    return out + c.At(c.size() - 1);
}

// The digits followed by their EAN/UPC check digit (none when a character
// cannot be weighed).
std::string WithCheckDigit(const std::string& digits)
{
    const char check = barcode::EanUpcCheckDigit(digits.c_str());
    return check ? digits + check : digits;
}

// GS1 DataBar: the 13-digit item number and its check digit; 15 and 16
// characters are read as "01" and a GTIN.
std::string DataBarCheck(const std::string& text)
{
    const Chars c(text);
    // Stage1 has cut the text to 16 characters, so the default case sees 13 or fewer: "12345" is
    // padded to "0000000012345" before its check digit. With 14 or 16 characters the last one is
    // dropped and computed afresh; with 15 or 16 the first two are replaced by "01" whatever they
    // were.
    switch (c.size()) {
    case 14:
        return WithCheckDigit(c.Left(13));
    case 15:
        return "01" + WithCheckDigit(c.Right(13));
    case 16:
        return "01" + WithCheckDigit(c.Mid(2, 13));
    default:
        return WithCheckDigit(PadLeft(text, 13));
    }
}

std::string Code128PairDigits(const BarcodeDataOptions& o, const std::string& text)
{
    if (o.codeSet != 3)
        return text;
    const bool odd = CharCount(text) % 2 != 0;
    // Without "^1" marks an odd text gets a leading zero, so "123" becomes "0123".
    if (!o.ean128 || text.find("^1") == std::string::npos)
        return odd ? "0" + text : text;
    std::string out;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find("^1", from);
        std::string piece = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        // Each piece between marks must pair up by itself, and here the zero goes at the end:
        // "123^14567" becomes "1230^14567". An empty piece, as before a leading mark, is even and
        // stays empty.
        if (CharCount(piece) % 2 != 0)
            piece += '0';
        out += piece;
        if (at == std::string::npos)
            break;
        out += "^1";
        from = at + 2;
    }
    return out;
}

std::string Stage3(const BarcodeDataOptions& o, const std::string& text)
{
    switch (o.symbology) {
    case Sym::Code39:
        return AppendCheck(text, o.checkOption, true);
    case Sym::Interleaved2of5: {
        // The check digit comes first because it counts towards the even length: "1234" grows to
        // five digits and then takes a leading zero, while "123" with its check digit is already
        // even.
        std::string t = o.checkOption == CheckModulo10 ? AppendCheck(text, CheckModulo10, true) : text;
        return CharCount(t) % 2 != 0 ? "0" + t : t;
    }
    case Sym::Industrial2of5:
    case Sym::Matrix2of5:
    case Sym::ChinaPost:
        return o.checkOption == CheckModulo10 ? AppendCheck(text, CheckModulo10, true) : text;
    case Sym::Codabar:
        return CodabarCheck(text, o.checkOption);
    case Sym::UpcE: {
        Chars c(text);
        // The first digit is overwritten, not inserted, so the length set by Stage1 holds.
        c.At(0) = "0";
        return c.Join();
    }
    case Sym::Itf14: {
        std::string t = text;
        if (o.itf14CheckDigit) {
            if (const char check = barcode::EanUpcCheckDigit(t.c_str()))
                t.push_back(check);
        }
        // Padding runs whether or not a check digit was added, so a shorter number still fills 14
        // positions.
        return PadLeft(t, 14);
    }
    case Sym::DataBar:
        if (o.dataBarType == DataBarExpanded || o.dataBarType == DataBarExpandedStacked)
            return text;
        return DataBarCheck(text);
    case Sym::Code128:
        return Code128PairDigits(o, text);
    default:
        return text;
    }
}

}  // namespace

std::string Normalize(const BarcodeDataOptions& options, const std::string& text)
{
    // The stages index the first and last character without checking, so an empty text must stop
    // here.
    if (text.empty())
        return text;
    std::string t = Stage1(options, text);
    t = Stage2(options, t);
    return Stage3(options, t);
}

std::string RemoveCaretEscapes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Moving by whole characters keeps a trail byte equal to '^' from being taken for an
        // escape.
        const size_t n = std::max<size_t>(1, CharLengthAt(text, i));
        // A '^' at the very end has nothing to escape and is kept as text. Traced through the
        // loop, "AB^1C^^D" gives "ABC^D".
        if (text[i] != '^' || i + 1 >= text.size()) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        if (text[i + 1] == '^') {
            out.push_back('^');
            i += 2;
            continue;
        }
        // The escape and the whole character after it.
        i += 1 + std::max<size_t>(1, CharLengthAt(text, i + 1));
    }
    return out;
}

std::string HumanReadable(const BarcodeDataOptions& options, const std::string& prepared)
{
    std::string t = prepared;
    if (options.symbology == Sym::Code128 && (options.ean128 || options.codeSet == 4))
        t = RemoveCaretEscapes(t);
    if (options.symbology == Sym::Codabar && !options.startStopShown) {
        const Chars c(t);
        // The ends are removed by position, without testing for letters, so the text must already
        // have been through Normalize. With fewer than two characters nothing is shown.
        t = c.size() >= 2 ? c.Mid(1, c.size() - 2) : std::string();
    }
    if (options.symbology == Sym::Code39 && options.startStopShown)
        t = "*" + t + "*";
    return t;
}

}  // namespace barcodedata
