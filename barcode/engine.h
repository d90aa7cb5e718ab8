// Barcode engine: public types and entry points.
//
// The engine turns the data of one barcode into a monochrome bitmap of the
// symbol, sized in device pixels (printer dots). It is a set of plain
// functions without exceptions; failures are reported through the optional
// status integer (EngineStatus) and, when asked for, through message boxes
// shown by a hook that the user interface installs.
//
// Text arguments are bytes in the system code page (barcode data mostly is
// 7-bit). Message texts and captions handed to the message-box hook are
// UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace barcode {

// ---------------------------------------------------------------------------
// Type numbers and codes
// ---------------------------------------------------------------------------

// Barcode type number shared by the barcode object, its property page, the
// engine and every printer driver.
namespace SymbologyId {
constexpr int Code39 = 1;
constexpr int Code128 = 2;          // code sets chosen automatically
constexpr int Ean13 = 3;
constexpr int Interleaved2of5 = 4;
constexpr int Code93 = 5;
constexpr int UpcA = 6;
constexpr int Ean8 = 7;
constexpr int UpcE = 8;
constexpr int Codabar = 9;
constexpr int Pdf417 = 10;
constexpr int QrCode = 11;
constexpr int Industrial2of5 = 12;
constexpr int Matrix2of5 = 13;
constexpr int Code39FullAscii = 14;
constexpr int Ean128 = 15;          // EAN-128 from plain data
constexpr int Code128Control = 16;  // Code 128 from a control string
constexpr int EanAddOn2 = 17;
constexpr int EanAddOn5 = 18;
constexpr int ChinaPost = 19;
constexpr int DataMatrix = 20;
constexpr int MaxiCode = 21;
constexpr int HanXin = 22;
constexpr int Itf14 = 23;
constexpr int DataBar = 24;
}  // namespace SymbologyId

// Add-on of an EAN/UPC symbol.
namespace EanAddOnKind {
constexpr int None = 0;
constexpr int TwoDigits = 1;   // type 17, 20 modules
constexpr int FiveDigits = 2;  // type 18, 47 modules
}  // namespace EanAddOnKind

// How ConvertCode128Text builds the control string.
namespace Code128Charset {
constexpr int Auto = 100;
constexpr int SetA = 101;
constexpr int SetB = 102;
constexpr int SetC = 103;
constexpr int ControlString = 104;
constexpr int Ean128Auto = 110;
constexpr int Ean128SetA = 111;
constexpr int Ean128SetB = 112;
constexpr int Ean128SetC = 113;
constexpr int Ean128ControlString = 114;
}  // namespace Code128Charset

// Human-readable text request of the linear encoders.
namespace LinearTextMode {
constexpr int None = 0;
constexpr int Left = 1;
constexpr int Right = 2;
constexpr int Centred = 3;
constexpr int Spread = 4;          // 4 to 7: each character on its own
constexpr int PlacementMask = 7;   // bits 0-2
constexpr int Above = 8;           // bit 3: text above the bars
}  // namespace LinearTextMode

// Mirror of the upright symbol, applied before the rotation.
namespace MirrorMode {
constexpr int None = 0;
constexpr int LeftToRight = 1;
constexpr int TopToBottom = 2;
}  // namespace MirrorMode

// The optional status argument of every entry (a pointer to an int, or null).
// On entry bit 0 asks for error message boxes and bit 1 for warning boxes;
// on return it holds 0 or an EngineError code. A null pointer makes the call
// silent.
using EngineStatus = int;
namespace EngineStatusFlags {
constexpr int ShowErrors = 0x01;
constexpr int ShowWarnings = 0x02;
}  // namespace EngineStatusFlags

namespace EngineError {
constexpr int UnsupportedSymbology = 0x20000001;
constexpr int ModuleTooSmall = 0x20000002;
constexpr int HeightTooSmall = 0x20000003;
constexpr int IllegalCharacter = 0x20000004;
constexpr int BadWideNarrowRatio = 0x20000005;
constexpr int LengthOutOfRange = 0x20000006;
constexpr int BadRotation = 0x20000007;
constexpr int OutOfMemory = 0x20000008;
constexpr int UnknownError = 0x20000009;
constexpr int BadErrorCorrectionLevel = 0x2000000A;
constexpr int Pdf417SizeOutOfRange = 0x2000000B;
}  // namespace EngineError

// Message texts (UTF-8) of the errors and warnings.
namespace EngineText {
inline constexpr const char* UnsupportedSymbology = "不支持的此类型的条码！";
inline constexpr const char* ModuleTooSmall = "单元最小为1！";
inline constexpr const char* HeightTooSmall = "条码高度最小为1！";
inline constexpr const char* IllegalCharacter = "条码中有非法字符！";
inline constexpr const char* CodabarBadStart = "第一个字符必须是A、B、C、D之一！";
inline constexpr const char* CodabarBadStop = "最后一个字符必须是A、B、C、D之一！";
inline constexpr const char* BadWideNarrowRatio = "宽、窄单元比例应在2到3之间！";
inline constexpr const char* LengthOutOfRange = "条码字符个数超出范围！";
inline constexpr const char* Need13Digits = "必须是13个数字！";
inline constexpr const char* Need12Digits = "必须是12个数字！";
inline constexpr const char* Need8Digits = "必须是8个数字！";
inline constexpr const char* Need2Digits = "必须是2个数字！";
inline constexpr const char* Need5Digits = "必须是5个数字！";
inline constexpr const char* BadRotation = "旋转角度只能是0、90、180或270！";
inline constexpr const char* OutOfMemory = "内存空间不足！";
inline constexpr const char* UnknownError = "发生未知错误！";
inline constexpr const char* BadPdf417Level = "纠错级别只能是 0 到 8 ！";
inline constexpr const char* BadQrLevel = "纠错级别只能是 L 、M 、Q 或 H ！";
inline constexpr const char* Pdf417BadColumns = "PDF417列数在1到30之间！";
inline constexpr const char* Pdf417BadRows = "PDF417行数在3到90之间！";
// Warnings (the symbol is still made).
inline constexpr const char* NoRoomForText = "码高太低，不能显示可读性文字！";
inline constexpr const char* CheckDigitCorrected = "校验字符不正确，自动更正！";
inline constexpr const char* UpcEFirstDigitCorrected = "UPCE第一个字符必须为“0”，自动更正！";
}  // namespace EngineText

// Default message of an error code (the first text of its row); empty for an
// unknown code.
std::string_view EngineErrorMessage(int code);

// Base of every message-box caption; each symbology appends its suffix.
inline constexpr const char* kEngineCaption = "Strivel.dll";

// Face of the human-readable text of the linear symbologies.
inline constexpr const char* kHumanReadableFace = "OCR-B-10 BT";

// ---------------------------------------------------------------------------
// Output bitmap
// ---------------------------------------------------------------------------

// A monochrome picture of one bit per pixel: rows top first, each row padded
// to a whole number of 16-bit words, most significant bit leftmost, a 0 bit
// dark (bar, dark module) and a 1 bit light. A default-constructed bitmap is
// "null": no bitmap was made. The bitmap is a value owned by whoever holds it.
class MonoBitmap {
public:
    MonoBitmap() = default;
    // A width x height picture, all light (or all dark). Sizes that are not
    // positive or that exceed the engine's limits give a null bitmap.
    MonoBitmap(int width, int height, bool light = true);
    // Adopts rows in the layout above; a null bitmap unless bits holds
    // exactly RowBytesFor(width) * height bytes.
    static MonoBitmap FromBits(int width, int height, std::vector<std::uint8_t> bits);

    // Bytes per padded row for a given width (a multiple of 2).
    static int RowBytesFor(int width);
    // Largest picture the engine makes, in bytes.
    static constexpr std::int64_t kMaxBytes = std::int64_t(256) * 1024 * 1024;
    static constexpr int kMaxSide = 1 << 20;

    bool isNull() const { return width_ <= 0; }
    explicit operator bool() const { return !isNull(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int rowBytes() const { return rowBytes_; }
    int rowWords() const { return rowBytes_ / 2; }

    std::uint8_t* bits() { return bits_.data(); }
    const std::uint8_t* bits() const { return bits_.data(); }
    std::uint8_t* row(int y) { return bits_.data() + std::size_t(y) * rowBytes_; }
    const std::uint8_t* row(int y) const { return bits_.data() + std::size_t(y) * rowBytes_; }
    const std::vector<std::uint8_t>& data() const { return bits_; }

    // Pixel access; positions outside the picture read as light and are not
    // written.
    bool isDark(int x, int y) const;
    void setDark(int x, int y, bool dark = true);
    void fill(bool light);

    // Same size and same pixels (row padding is not compared).
    bool samePixels(const MonoBitmap& other) const;

private:
    int width_ = 0;
    int height_ = 0;
    int rowBytes_ = 0;
    std::vector<std::uint8_t> bits_;
};

struct BitmapSize {
    int width = 0;
    int height = 0;
};

// ---------------------------------------------------------------------------
// Hooks installed by the application
// ---------------------------------------------------------------------------

enum class MessageKind { Error, Warning };

// Shows one message box (owner: the active window). Caption and text are
// UTF-8. Without a hook nothing is shown.
using MessageBoxHook =
    std::function<void(MessageKind kind, const std::string& caption, const std::string& text)>;
void SetMessageBoxHook(MessageBoxHook hook);

// Renders one upright line of text, dark glyphs on a light background, into a
// bitmap exactly as large as the text's extent (advance width x line
// height). height < 0: character height of -height pixels; height > 0: cell
// height (ascent + descent) of height pixels. width: 0 the face's own width,
// otherwise the average character width of |width| pixels. weight: 100-900
// (400 normal, 700 bold; 0 normal). Text bytes are in the system code page.
// Returns a null bitmap when it cannot render.
struct TextRenderRequest {
    std::string_view text;
    std::string_view face;
    int height = 0;
    int width = 0;
    int weight = 0;
};
using TextRenderHook = std::function<MonoBitmap(const TextRenderRequest& request)>;
// Without a hook, symbols are drawn without their human-readable text.
void SetTextRenderHook(TextRenderHook hook);
bool HasTextRenderHook();

// ---------------------------------------------------------------------------
// Entry points. Makers return the bitmap, or a null bitmap after an error;
// `status` is always the EngineStatus pointer (may be null).
// ---------------------------------------------------------------------------

// Linear symbologies (SymbologyId 1-9, 12-19).
MonoBitmap MakeLinearBitmap(int type, const char* data, int module, int reduction, int wide,
                            int height, int rotation, int mirror, int textMode, int* status);
// EAN-13, UPC-A, EAN-8, UPC-E with an add-on (EanAddOnKind) whose digits end
// the data.
MonoBitmap MakeEanUpcAddOnBitmap(int type, const char* data, int addOnKind, int module,
                                 int reduction, int height, int rotation, int mirror,
                                 int textMode, int* status);
// Code 128 / EAN-128 of data interpreted by a Code128Charset.
MonoBitmap MakeCode128Bitmap(int charset, const char* data, int module, int reduction,
                             int height, int rotation, int mirror, int textMode, int* status);
// ITF-14 with bearer bars (bearer kind 0 none, 1 frame, 2 above and below).
MonoBitmap MakeItf14Bitmap(const char* data, int module, int reduction, int wide, int height,
                           int bearerKind, int bearerWidth, int quietZone, int rotation,
                           int mirror, int textMode, int* status);

// Two-dimensional symbologies and GS1 DataBar.
MonoBitmap MakePdf417Bitmap(const char* data, int length, int rows, int columns, int level,
                            int rotation, int mirror, int module, int rowHeight, int truncated,
                            int reduction, int* status);
MonoBitmap MakeQrBitmap(const char* data, int length, int level, int module, int rotation,
                        int mirror, int reduction, int* status);
MonoBitmap MakeDataMatrixBitmap(const char* data, int length, int ignored, int module,
                                int rotation, int mirror, int reduction, int* status);
MonoBitmap MakeMaxiCodeBitmap(const char* data, int length, int ignored, int module,
                              int rotation, int mirror, int ignored2, int* status);
MonoBitmap MakeHanXinBitmap(const char* data, int length, int level, int pass1, int pass2,
                            int pass3, int version, int module, int rotation, int mirror,
                            int reduction, int* status);
MonoBitmap MakeDataBarBitmap(const char* data, int module, int reduction, int height,
                             int options, int rotation, int mirror, int textMode, int* status);

// Measurers: build the symbol with mirror 0 (and reduction 0 where the
// parameter is omitted), store its size and return 1; when no symbol was
// made both sizes are 0 and the result is 0. `size` may be null.
int MeasureLinearBitmap(BitmapSize* size, int type, const char* data, int module, int reduction,
                        int wide, int height, int rotation, int textMode, int* status);
int MeasureEanUpcAddOn(BitmapSize* size, int type, const char* data, int addOnKind, int module,
                       int reduction, int height, int rotation, int textMode, int* status);
int MeasureCode128(BitmapSize* size, int charset, const char* data, int module, int reduction,
                   int height, int rotation, int textMode, int* status);
int MeasureItf14(BitmapSize* size, const char* data, int module, int reduction, int wide,
                 int height, int bearerKind, int bearerWidth, int quietZone, int rotation,
                 int textMode, int* status);
int MeasurePdf417(BitmapSize* size, const char* data, int length, int rows, int columns,
                  int level, int rotation, int module, int rowHeight, int truncated, int* status);
int MeasureQr(BitmapSize* size, const char* data, int length, int level, int module,
              int rotation, int* status);
int MeasureDataMatrix(BitmapSize* size, const char* data, int length, int ignored, int module,
                      int rotation, int* status);
int MeasureMaxiCode(BitmapSize* size, const char* data, int length, int ignored, int module,
                    int rotation, int ignored2, int* status);
int MeasureHanXin(BitmapSize* size, const char* data, int length, int level, int pass1,
                  int pass2, int pass3, int version, int module, int rotation, int reduction,
                  int* status);
int MeasureDataBar(BitmapSize* size, const char* data, int module, int reduction, int height,
                   int options, int rotation, int textMode, int* status);

// The Code 128 control string of data interpreted by a Code128Charset: "^"
// and the start set letter ("A", "B" or "C"), then the data with caret
// escapes ("^1".."^3" FNC1-3, "^A".."^C" code set change, "^S" shift, "^^"
// a caret). Empty when the data is null or empty, or cannot be converted.
std::optional<std::string> ConvertCode128Text(const char* data, int charset);
// The same for data of a known length: data holding a NUL byte cannot be
// converted (nothing is cut at it).
std::optional<std::string> ConvertCode128Text(std::string_view data, int charset);

// Runs the PDF417 encoder for its geometry only: rows, columns and level
// receive what it chose (0 and -1 on input mean "choose"). Returns 1.
int ComputePdf417Layout(const char* data, int length, int* rows, int* columns, int* level,
                        int rotation, int module, int rowHeight, int truncated, int* status);

// ---------------------------------------------------------------------------
// Check characters and data validation
// ---------------------------------------------------------------------------

// Whether c may stand in data of a type (a SymbologyId, a Code128Charset
// value, or 120 + a DataBar variant).
bool IsValidBarcodeChar(int type, char c);
// A, B, C, D in either case (low byte of c).
bool IsCodabarStartStop(int c);
// EAN/UPC check digit ("0"-"9") of the digits s heads; 0 when a non-digit is
// present.
char EanUpcCheckDigit(const char* s);
// Code 39 modulo 43 check character; 0 when a character outside the Code 39
// set is present.
char Code39CheckChar(const char* s);
// Luhn check digit ("0"-"9") of a digit string of any length; 0 when a
// non-digit is present.
char Luhn10CheckDigit(const char* s);
bool IsDigitChar(int c);
bool IsLetterChar(int c);

// ---------------------------------------------------------------------------
// Bitmap helpers shared by the encoders
// ---------------------------------------------------------------------------

// A new bitmap: the picture mirrored (MirrorMode, applied upright) and then
// turned by rotation (0, 90, 180, 270; 90 counter-clockwise). Null on a bad
// rotation or a null input. Mirror values other than 1 and 2 mean none.
MonoBitmap RotateMirrorBitmap(const MonoBitmap& bitmap, int rotation, int mirror);

// Print-gain reduction over whole modules of moduleWidth x moduleHeight
// pixels, in place on dark-0 rows (rowWords 16-bit words per row).
void ReduceBarWidth(std::uint8_t* rows, int width, int height, int rowWords, int moduleWidth,
                    int moduleHeight, int reduction, bool horizontalOnly);

// Writes the low `count` bits (0-25) of value most significant first at a bit
// position (bit 7 of byte 0 is position 0); other bits keep their values.
void PutBits(std::uint8_t* buffer, int bitPosition, std::uint32_t value, int count);

// One line of text in a face at a pixel height (GDI sense: negative is the
// character height), average character width (0 default) and weight, turned
// by rotation (0, 90, 180, 270). Null without text, face or height, on a bad
// rotation, or when no text renderer is installed.
MonoBitmap RenderTextBitmap(const char* text, const char* face, int height, int width,
                            int weight, int rotation);

}  // namespace barcode
