// Monochrome text lines for the barcode engine's text hook, drawn with Qt.
#pragma once

#include "barcode/engine.h"

class QFont;
class QString;

// Paints `text` in `font`, black on white, into a `width` by `height` grey
// image with the baseline at the font's ascent, and returns the pixels darker
// than mid-grey as the dark pixels of a light bitmap of that size; null when
// the bitmap cannot be allocated. The caller measures and bounds the size.
barcode::MonoBitmap RasterizeTextLine(const QFont& font, const QString& text, int width, int height);

// Registers OCR-B from fonts-ocr-b with Qt and makes the face names the
// labels use ("OCR-B-10 BT", "OCR-B 10 Pitch BT") resolve to it. True when the
// face is available afterwards.
bool RegisterOcrBFont();
// The registered OCR-B family for a face whose name starts with "OCR-B"; empty
// for any other face, or when OCR-B is not registered.
QString OcrBFamilyFor(const QString& face);

// The font of a text-hook request in `family`: no antialiasing or hinting, the
// request's weight (400 when it names none), a positive height as the cell
// height (ascent plus descent), a negative one as the em, either at most 4000
// pixels, and a non-zero width as the average character width.
QFont TextRequestFont(const QString& family, const barcode::TextRenderRequest& request);

// `text` drawn for a text-hook request in `family` through TextRequestFont and
// RasterizeTextLine; null for an empty text, a zero height, or a line wider
// than 20000 or taller than 8000 pixels.
barcode::MonoBitmap RenderTextRequest(const QString& family, const QString& text,
                                      const barcode::TextRenderRequest& request);
