// Linear dispatcher and the linear entry points.
#include "barcode/linear.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace barcode {

namespace {

enum class CharRule { Code39Set, Ascii, Digits, Codabar };
enum class Layout { General, Ean13, UpcA, Ean8, UpcE, AddOn };

struct LinearType {
    int type;
    const char* suffix;
    int exactLength;  // 0: 1 to 100 characters
    CharRule chars;
    bool wideCheck;
    Layout layout;
};

constexpr LinearType kTypes[] = {
    {SymbologyId::Code39, "__CODE 39", 0, CharRule::Code39Set, true, Layout::General},
    {SymbologyId::Code128, "__CODE 128", 0, CharRule::Ascii, false, Layout::General},
    {SymbologyId::Ean13, "__EAN 13", 13, CharRule::Digits, false, Layout::Ean13},
    {SymbologyId::Interleaved2of5, "__ITF 25", 0, CharRule::Digits, true, Layout::General},
    {SymbologyId::Code93, "__Code 93", 0, CharRule::Ascii, false, Layout::General},
    {SymbologyId::UpcA, "__UPC A", 12, CharRule::Digits, false, Layout::UpcA},
    {SymbologyId::Ean8, "__EAN 8", 8, CharRule::Digits, false, Layout::Ean8},
    {SymbologyId::UpcE, "__UPC E", 8, CharRule::Digits, false, Layout::UpcE},
    {SymbologyId::Codabar, "__CodaBar", 0, CharRule::Codabar, true, Layout::General},
    {SymbologyId::Industrial2of5, "__CODE 25", 0, CharRule::Digits, true, Layout::General},
    {SymbologyId::Matrix2of5, "__Matrix 25", 0, CharRule::Digits, true, Layout::General},
    {SymbologyId::Code39FullAscii, "__全 ASCII 39", 0, CharRule::Ascii, true, Layout::General},
    {SymbologyId::Ean128, "__EAN 128", 0, CharRule::Ascii, false, Layout::General},
    {SymbologyId::Code128Control, "__CODE 128", 0, CharRule::Ascii, false, Layout::General},
    {SymbologyId::EanAddOn2, "ADDON2", 2, CharRule::Digits, false, Layout::AddOn},
    {SymbologyId::EanAddOn5, "ADDON5", 5, CharRule::Digits, false, Layout::AddOn},
    {SymbologyId::ChinaPost, "中国邮政码", 0, CharRule::Digits, true, Layout::General},
};

const LinearType* findType(int type) {
    for (const LinearType& t : kTypes)
        if (t.type == type)
            return &t;
    return nullptr;
}

const char* exactLengthMessage(int length) {
    switch (length) {
    case 13: return EngineText::Need13Digits;
    case 12: return EngineText::Need12Digits;
    case 8: return EngineText::Need8Digits;
    case 2: return EngineText::Need2Digits;
    case 5: return EngineText::Need5Digits;
    default: return EngineText::LengthOutOfRange;
    }
}

bool isCode39SetChar(char c) {
    return IsDigitChar(c) || IsLetterChar(c) || std::strchr("-. $/+%", c) != nullptr;
}

bool isCodabarMiddleChar(char c) {
    return IsDigitChar(c) || (c != 0 && std::strchr("$-:/.+", c) != nullptr);
}

bool validRotation(int rotation) {
    return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
}

// The character check of a type: 0 or the message of the failure.
const char* checkCharacters(CharRule rule, const char* data, std::size_t n) {
    switch (rule) {
    case CharRule::Code39Set:
        for (std::size_t i = 0; i < n; ++i)
            if (!isCode39SetChar(data[i]))
                return EngineText::IllegalCharacter;
        return nullptr;
    case CharRule::Ascii:
        for (std::size_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(data[i]) > 127)
                return EngineText::IllegalCharacter;
        return nullptr;
    case CharRule::Digits:
        for (std::size_t i = 0; i < n; ++i)
            if (!IsDigitChar(data[i]))
                return EngineText::IllegalCharacter;
        return nullptr;
    case CharRule::Codabar:
        if (!IsCodabarStartStop(static_cast<unsigned char>(data[0])))
            return EngineText::CodabarBadStart;
        if (!IsCodabarStartStop(static_cast<unsigned char>(data[n - 1])))
            return EngineText::CodabarBadStop;
        for (std::size_t i = 1; i + 1 < n; ++i)
            if (!isCodabarMiddleChar(data[i]))
                return EngineText::IllegalCharacter;
        return nullptr;
    }
    return nullptr;
}

// Human-readable form of Code 128 control text: the data characters without
// the caret escapes ("^^" shows one caret).
std::string withoutCaretEscapes(const char* data) {
    std::string out;
    for (const char* p = data; *p; ++p) {
        if (*p != '^') {
            out.push_back(*p);
            continue;
        }
        if (!p[1])
            break;
        ++p;
        if (*p == '^')
            out.push_back('^');
    }
    return out;
}

BarRows encode(const LinearType& t, char* data, int module, int wide, const EngineCall& call,
               bool checkGiven) {
    switch (t.type) {
    case SymbologyId::Code39: return EncodeCode39(data, module, wide);
    case SymbologyId::Code128: return EncodeCode128Auto(data, module);
    case SymbologyId::Ean13: return EncodeEan13(data, module, call, checkGiven);
    case SymbologyId::Interleaved2of5: return EncodeInterleaved2of5(data, module, wide);
    case SymbologyId::Code93: return EncodeCode93(data, module);
    case SymbologyId::UpcA: return EncodeUpcA(data, module, call, checkGiven);
    case SymbologyId::Ean8: return EncodeEan8(data, module, call, checkGiven);
    case SymbologyId::UpcE: return EncodeUpcE(data, module, call, checkGiven);
    case SymbologyId::Codabar: return EncodeCodabar(data, module, wide);
    case SymbologyId::Industrial2of5: return EncodeIndustrial2of5(data, module, wide);
    case SymbologyId::Matrix2of5: return EncodeMatrix2of5(data, module, wide);
    case SymbologyId::Code39FullAscii: return EncodeCode39FullAscii(data, module, wide);
    case SymbologyId::Ean128: {
        const std::optional<std::string> control =
            ConvertCode128Text(data, Code128Charset::Ean128Auto);
        if (!control)
            return FailedBarRows(EngineError::IllegalCharacter);
        return EncodeCode128(control->c_str(), module);
    }
    case SymbologyId::Code128Control: return EncodeCode128(data, module);
    case SymbologyId::EanAddOn2: return EncodeAddOn2(data, module);
    case SymbologyId::EanAddOn5: return EncodeAddOn5(data, module);
    case SymbologyId::ChinaPost: return EncodeChinaPost(data, module, wide);
    default: return FailedBarRows(EngineError::UnsupportedSymbology);
    }
}

// The picture row of a bar row (bars set) is its inverse (bars dark).
std::vector<std::uint8_t> invertedRow(const std::uint8_t* bars, int rowBytes) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    for (int i = 0; i < rowBytes; ++i)
        row[std::size_t(i)] = std::uint8_t(~bars[i]);
    return row;
}

void copyRow(MonoBitmap& picture, int y, const std::vector<std::uint8_t>& row) {
    std::memcpy(picture.row(y), row.data(), row.size());
}

// Rows [from, to) of the picture set to `row`: written once, then the rows
// done so far copied in one block, doubling each time.
void fillRows(MonoBitmap& picture, int from, int to, const std::vector<std::uint8_t>& row) {
    if (from >= to)
        return;
    if (row.size() != std::size_t(picture.rowBytes())) {
        for (int y = from; y < to; ++y)
            copyRow(picture, y, row);
        return;
    }
    copyRow(picture, from, row);
    for (int done = 1; done < to - from;) {
        const int n = std::min(done, to - from - done);
        std::memcpy(picture.row(from + done), picture.row(from), std::size_t(n) * row.size());
        done += n;
    }
}

void drawGroup(MonoBitmap& bitmap, std::string_view text, int x, int y, int fontHeight) {
    const MonoBitmap line = RenderTextLine(text, kHumanReadableFace, fontHeight, 0);
    DrawDarkPixels(bitmap, line, x, y);
}

void drawEanText(MonoBitmap& bitmap, Layout layout, const std::string& digits, int module) {
    const int m = module;
    const int y = bitmap.height() - 31 * m / 3;
    const int h = 12 * m;
    auto part = [&](std::size_t from, std::size_t count) {
        return std::string_view(digits).substr(std::min(from, digits.size()), count);
    };
    switch (layout) {
    case Layout::Ean13:
        drawGroup(bitmap, part(0, 1), 0, y, h);
        drawGroup(bitmap, part(1, 6), 12 * m, y, h);
        drawGroup(bitmap, part(7, 6), 58 * m, y, h);
        break;
    case Layout::UpcA:
        drawGroup(bitmap, part(0, 1), 0, y, h);
        drawGroup(bitmap, part(1, 5), 19 * m, y, h);
        drawGroup(bitmap, part(6, 5), 58 * m, y, h);
        drawGroup(bitmap, part(11, 1), 105 * m, y, h);
        break;
    case Layout::Ean8:
        drawGroup(bitmap, part(0, 4), 10 * m, y, h);
        drawGroup(bitmap, part(4, 4), 43 * m, y, h);
        break;
    case Layout::UpcE:
        drawGroup(bitmap, part(0, 1), 0, y, h);
        drawGroup(bitmap, part(1, 6), 12 * m, y, h);
        drawGroup(bitmap, part(7, 1), 60 * m, y, h);
        break;
    case Layout::AddOn: {
        const MonoBitmap line = RenderTextLine(digits, kHumanReadableFace, h, 0);
        if (!line.isNull())
            DrawDarkPixels(bitmap, line, (bitmap.width() - line.width()) / 2, 0);
        break;
    }
    case Layout::General:
        break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows and writers

BarRows AllocateBarRows(std::int64_t width, int rowCount) {
    BarRows rows;
    if (width <= 0 || width > MonoBitmap::kMaxSide || rowCount <= 0) {
        rows.error = EngineError::OutOfMemory;
        return rows;
    }
    try {
        rows.width = int(width);
        rows.rowWords = int((width + 15) / 16);
        rows.rowCount = rowCount;
        rows.bits.assign(std::size_t(rows.rowBytes()) * rowCount, 0);
    } catch (const std::bad_alloc&) {
        rows = BarRows{};
        rows.error = EngineError::OutOfMemory;
    }
    return rows;
}

BarRows FailedBarRows(int error) {
    BarRows rows;
    rows.error = error;
    return rows;
}

void BarWriter::modules(unsigned pattern, int count, int module, bool alsoSecondRow) {
    for (int i = count - 1; i >= 0; --i) {
        if ((pattern >> i) & 1u)
            bar(module, alsoSecondRow);
        else
            space(module);
    }
}

void ReduceBarsFromLeft(std::uint8_t* row, int width, int reduction) {
    if (reduction <= 0)
        return;
    int run = 0;
    for (int x = 0; x < width; ++x) {
        if (!RowBit(row, x)) {
            run = 0;
            continue;
        }
        if (run < reduction)
            ClearRowBit(row, x);
        ++run;
    }
}

void DrawGeneralText(MonoBitmap& bitmap, const std::string& text, int module, int textMode) {
    if (text.empty() || bitmap.isNull())
        return;
    const int placement = textMode & LinearTextMode::PlacementMask;
    const int width = bitmap.width();
    int fontWidth = 0;
    MonoBitmap line = RenderTextLine(text, kHumanReadableFace, -12 * module, fontWidth);
    if (line.isNull())
        return;
    if (line.width() > width) {
        fontWidth = -6 * module;
        line = RenderTextLine(text, kHumanReadableFace, -12 * module, fontWidth);
        if (line.isNull())
            return;
    }
    const int y = (textMode & LinearTextMode::Above) ? 0 : bitmap.height() - 11 * module;
    const int textWidth = line.width();
    switch (placement) {
    case LinearTextMode::Left:
        DrawDarkPixels(bitmap, line, 0, y);
        break;
    case LinearTextMode::Right:
        DrawDarkPixels(bitmap, line, width - textWidth, y);
        break;
    case LinearTextMode::Centred:
        DrawDarkPixels(bitmap, line, (width - textWidth) / 2, y);
        break;
    default: {  // each character on its own, spread over the width
        const int n = int(text.size());
        if (n == 1) {
            DrawDarkPixels(bitmap, line, (width - textWidth) / 2, y);
            break;
        }
        const std::int64_t span = width - textWidth / n;
        for (int i = 0; i < n; ++i) {
            const MonoBitmap glyph = RenderTextLine(std::string_view(text).substr(i, 1),
                                                    kHumanReadableFace, -12 * module, fontWidth);
            DrawDarkPixels(bitmap, glyph, int(i * span / (n - 1)), y);
        }
        break;
    }
    }
}

// ---------------------------------------------------------------------------
// Dispatcher

MonoBitmap EncodeLinear(int flags, int type, char* data, int module, int reduction,
                        int wide, int height, int rotation, int mirror, int textMode,
                        int* status) {
    EngineCall call(status);
    const LinearType* t = findType(type);
    if (!t)
        return call.fail(EngineError::UnsupportedSymbology);
    call.appendCaption(t->suffix);

    if (!data)
        return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);
    const std::size_t n = std::strlen(data);
    if (t->exactLength == 0) {
        if (n < 1 || n > 100)
            return call.fail(EngineError::LengthOutOfRange, EngineText::LengthOutOfRange);
    } else if (n != std::size_t(t->exactLength)) {
        return call.fail(EngineError::LengthOutOfRange, exactLengthMessage(t->exactLength));
    }
    if (!validRotation(rotation))
        return call.fail(EngineError::BadRotation);
    if (module < 1)
        return call.fail(EngineError::ModuleTooSmall);
    if (height < 1)
        return call.fail(EngineError::HeightTooSmall);
    if (t->wideCheck &&
        !(2 * std::int64_t(module) <= wide && std::int64_t(wide) <= 3 * std::int64_t(module)))
        return call.fail(EngineError::BadWideNarrowRatio);
    if (const char* message = checkCharacters(t->chars, data, n))
        return call.fail(EngineError::IllegalCharacter, message);
    if (height > MonoBitmap::kMaxSide)
        return call.fail(EngineError::OutOfMemory);

    BarRows rows = encode(*t, data, module, wide, call, !(flags & kCheckDigitPlaceholder));
    if (!rows.ok())
        return call.fail(rows.error ? rows.error : EngineError::OutOfMemory);

    // Text decision.
    const int m = module;
    const int placement = textMode & LinearTextMode::PlacementMask;
    const bool eanLike = t->layout != Layout::General;
    bool withText = placement != 0;
    if (withText) {
        const bool tooLow = eanLike ? std::int64_t(height) < 12 * std::int64_t(m)
                                    : std::int64_t(height) <= 12 * std::int64_t(m);
        if (tooLow) {
            call.warn(EngineText::NoRoomForText, kEngineCaption);
            withText = false;
        }
    }
    const bool above = !eanLike && (textMode & LinearTextMode::Above);

    // Bar-width reduction: every bar loses pixels at its left edge.
    if (reduction > 0) {
        if (reduction >= m)
            reduction = m - 1;
        for (int r = 0; r < rows.rowCount; ++r)
            ReduceBarsFromLeft(rows.row(r), rows.width, reduction);
    }

    // Bar area. Bars alone turned a quarter are made turned at once.
    if (!withText && (rotation == 90 || rotation == 270) &&
        std::int64_t(MonoBitmap::RowBytesFor(rows.width)) * height <= MonoBitmap::kMaxBytes) {
        const std::vector<std::uint8_t> bars = invertedRow(rows.row(0), rows.rowBytes());
        MonoBitmap turned = TurnRepeatedRow(bars.data(), rows.width, height, rotation, mirror);
        if (turned.isNull())
            return call.fail(EngineError::OutOfMemory);
        return turned;
    }
    MonoBitmap picture(rows.width, height, true);
    if (picture.isNull())
        return call.fail(EngineError::OutOfMemory);
    const int rowBytes = rows.rowBytes();
    const std::vector<std::uint8_t> allBars = invertedRow(rows.row(0), rowBytes);
    const int top = 31 * m / 3;
    const int bottom = 16 * m / 3;
    if (!withText) {
        fillRows(picture, 0, height, allBars);
    } else if (t->layout == Layout::General) {
        const int from = above ? 12 * m : 0;
        const int to = above ? height : height - 12 * m;
        fillRows(picture, from, to, allBars);
    } else if (t->layout == Layout::AddOn) {
        fillRows(picture, top, height - bottom, allBars);
    } else {
        fillRows(picture, 0, height - top, allBars);
        const std::vector<std::uint8_t> longBars = invertedRow(rows.row(1), rowBytes);
        fillRows(picture, std::max(0, height - top), height - bottom, longBars);
    }

    if (withText) {
        if (t->layout == Layout::General) {
            const bool control =
                t->type == SymbologyId::Code128Control || t->type == SymbologyId::Ean128;
            DrawGeneralText(picture, control ? withoutCaretEscapes(data) : std::string(data), m,
                            textMode);
        } else {
            drawEanText(picture, t->layout, data, m);
        }
    }
    return call.finish(std::move(picture), rotation, mirror);
}

// ---------------------------------------------------------------------------
// Entry points

MonoBitmap MakeLinearBitmap(int type, const char* data, int module, int reduction, int wide,
                            int height, int rotation, int mirror, int textMode, int* status) {
    if (!data)
        return EncodeLinear(0, type, nullptr, module, reduction, wide, height, rotation, mirror,
                            textMode, status);
    std::array<char, 102> buffer{};
    std::size_t n = 0;
    while (n < 101 && data[n]) {
        buffer[n] = data[n];
        ++n;
    }
    int flags = 0;
    if ((type == SymbologyId::Ean13 && n == 12) || (type == SymbologyId::UpcA && n == 11) ||
        ((type == SymbologyId::Ean8 || type == SymbologyId::UpcE) && n == 7)) {
        buffer[n] = '0';  // check-digit place holder; the encoder computes it
        flags |= kCheckDigitPlaceholder;
    }
    return EncodeLinear(flags, type, buffer.data(), module, reduction, wide, height, rotation, mirror,
                        textMode, status);
}

MonoBitmap MakeCode128Bitmap(int charset, const char* data, int module, int reduction,
                             int height, int rotation, int mirror, int textMode, int* status) {
    const std::optional<std::string> control = ConvertCode128Text(data, charset);
    if (!control)
        return {};
    return MakeLinearBitmap(SymbologyId::Code128Control, control->c_str(), module, reduction, 0,
                            height, rotation, mirror, textMode, status);
}

MonoBitmap MakeEanUpcAddOnBitmap(int type, const char* data, int addOnKind, int module,
                                 int reduction, int height, int rotation, int mirror,
                                 int textMode, int* status) {
    if (addOnKind == EanAddOnKind::None)
        return MakeLinearBitmap(type, data, module, reduction, 0, height, rotation, mirror,
                                textMode, status);
    if (addOnKind != EanAddOnKind::TwoDigits && addOnKind != EanAddOnKind::FiveDigits)
        return {};

    int mainModules = 0;
    std::size_t mainMin = 0;  // the main part's length without its check digit
    switch (type) {
    case SymbologyId::Ean13: mainModules = 113; mainMin = 12; break;
    case SymbologyId::UpcA: mainModules = 113; mainMin = 11; break;
    case SymbologyId::Ean8: mainModules = 81; mainMin = 7; break;
    case SymbologyId::UpcE: mainModules = 67; mainMin = 7; break;
    default: return {};
    }
    if (!data)
        return {};
    const std::size_t n = strnlen(data, 64);
    const std::size_t addOnLength = addOnKind == EanAddOnKind::TwoDigits ? 2 : 5;
    if (n != mainMin + addOnLength && n != mainMin + 1 + addOnLength)
        return {};
    const std::string mainData(data, n - addOnLength);
    const std::string addOnData(data + n - addOnLength, addOnLength);
    const int addOnType =
        addOnKind == EanAddOnKind::TwoDigits ? SymbologyId::EanAddOn2 : SymbologyId::EanAddOn5;
    const int addOnModules = addOnKind == EanAddOnKind::TwoDigits ? 20 : 47;

    // Both parts are made upright and composed side by side; the whole
    // symbol is then turned and mirrored, so that the add-on stays after the
    // main symbol in its reading direction.
    const int flags = status ? *status : 0;
    if (!validRotation(rotation)) {
        EngineCall call(status);
        call.appendCaption(findType(type)->suffix);
        return call.fail(EngineError::BadRotation);
    }
    int partStatus = flags;
    MonoBitmap mainPart = MakeLinearBitmap(type, mainData.c_str(), module, reduction, 0, height,
                                           0, 0, textMode, status ? &partStatus : nullptr);
    if (mainPart.isNull()) {
        if (status)
            *status = partStatus;
        return {};
    }
    // The add-on's only warning (no room for the text) repeats the main
    // part's, so it is not shown twice.
    partStatus = flags & ~EngineStatusFlags::ShowWarnings;
    MonoBitmap addOnPart = MakeLinearBitmap(addOnType, addOnData.c_str(), module, reduction, 0,
                                            height, 0, 0, textMode, status ? &partStatus : nullptr);
    if (status)
        *status = partStatus;
    if (addOnPart.isNull())
        return {};

    const std::int64_t width = std::int64_t(mainModules + addOnModules) * module;
    MonoBitmap whole(int(std::min<std::int64_t>(width, MonoBitmap::kMaxSide + 1)),
                     mainPart.height(), true);
    if (whole.isNull()) {
        if (status)
            *status = EngineError::OutOfMemory;
        return {};
    }
    CopyPixels(whole, mainPart, 0, 0);
    CopyPixels(whole, addOnPart, mainModules * module, 0);
    if (rotation == 0 && mirror == 0)
        return whole;
    MonoBitmap turned = RotateMirrorBitmap(whole, rotation, mirror);
    if (turned.isNull() && status)
        *status = EngineError::OutOfMemory;
    return turned;
}

MonoBitmap MakeItf14Bitmap(const char* data, int module, int reduction, int wide, int height,
                           int bearerKind, int bearerWidth, int quietZone, int rotation,
                           int mirror, int textMode, int* status) {
    if (!data)
        return MakeItf14Symbol(0, nullptr, module, reduction, wide, height, bearerKind,
                               bearerWidth, quietZone, rotation, mirror, textMode, status);
    std::array<char, 102> buffer{};
    for (std::size_t n = 0; n < 101 && data[n]; ++n)
        buffer[n] = data[n];
    return MakeItf14Symbol(0, buffer.data(), module, reduction, wide, height, bearerKind,
                           bearerWidth, quietZone, rotation, mirror, textMode, status);
}

// ---------------------------------------------------------------------------
// Measurers

namespace {

int storeSize(BitmapSize* size, const MonoBitmap& bitmap) {
    if (size) {
        size->width = bitmap.isNull() ? 0 : bitmap.width();
        size->height = bitmap.isNull() ? 0 : bitmap.height();
    }
    return bitmap.isNull() ? 0 : 1;
}

}  // namespace

int MeasureLinearBitmap(BitmapSize* size, int type, const char* data, int module, int reduction,
                        int wide, int height, int rotation, int textMode, int* status) {
    return storeSize(size, MakeLinearBitmap(type, data, module, reduction, wide, height, rotation,
                                            0, textMode, status));
}

int MeasureEanUpcAddOn(BitmapSize* size, int type, const char* data, int addOnKind, int module,
                       int reduction, int height, int rotation, int textMode, int* status) {
    return storeSize(size, MakeEanUpcAddOnBitmap(type, data, addOnKind, module, reduction, height,
                                                 rotation, 0, textMode, status));
}

int MeasureCode128(BitmapSize* size, int charset, const char* data, int module, int reduction,
                   int height, int rotation, int textMode, int* status) {
    return storeSize(size, MakeCode128Bitmap(charset, data, module, reduction, height, rotation,
                                             0, textMode, status));
}

int MeasureItf14(BitmapSize* size, const char* data, int module, int reduction, int wide,
                 int height, int bearerKind, int bearerWidth, int quietZone, int rotation,
                 int textMode, int* status) {
    return storeSize(size, MakeItf14Bitmap(data, module, reduction, wide, height, bearerKind,
                                           bearerWidth, quietZone, rotation, 0, textMode, status));
}

}  // namespace barcode
