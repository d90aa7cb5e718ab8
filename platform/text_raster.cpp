/*
 * Draws one line of text with Qt and reduces it to a one-bit bitmap, and finds an installed OCR-B
 * face to draw it with. A request gets its font from TextRequestFont, is measured with that font's
 * metrics, bounded, and then painted and thresholded by RasterizeTextLine. The OCR-B family name
 * is kept in one function-local string that stays empty until a registration succeeds.
 * OcrBFamilyFor reads that string, so RegisterOcrBFont has to run first for it to return a name.
 */
#include "platform/text_raster.h"

#include "platform/dc.h"

#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

barcode::MonoBitmap RasterizeTextLine(const QFont& font, const QString& text, int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(255);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // scan lines are read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(0, QFontMetrics(font).ascent(), text);
    }
    barcode::MonoBitmap bitmap(width, height, true);
    if (bitmap.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (line[x] < 128)
                bitmap.setDark(x, y);
    }
    return bitmap;
}

QFont TextRequestFont(const QString& family, const barcode::TextRenderRequest& request)
{
    QFont font(family);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    const int weight = request.weight <= 0 ? 400 : request.weight;
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    const int wanted = std::min(std::abs(request.height), 4000);
    font.setPixelSize(std::max(1, wanted));
    if (request.height > 0) {
        // The cell height: scale the em so that ascent plus descent fill it.
        const int cell = QFontMetrics(font).height();
        // Font metrics grow roughly in step with the em, so one proportional correction is enough:
        // a wanted cell of 40 that measures 50 gives an em of 40 * 40 / 50 = 32 pixels.
        if (cell > 0 && cell != wanted)
            font.setPixelSize(std::max(1, int(std::lround(double(wanted) * wanted / cell))));
    }
    if (request.width != 0) {
        const int average = QFontMetrics(font).averageCharWidth();
        // Stretch is a percentage of the natural width, and the sign of the request is ignored: a
        // width of 12 against an average of 10 gives 120.
        if (average > 0)
            font.setStretch(std::clamp(int(std::lround(100.0 * std::abs(request.width) / average)), 1, 4000));
    }
    return font;
}

barcode::MonoBitmap RenderTextRequest(const QString& family, const QString& text,
                                      const barcode::TextRenderRequest& request)
{
    if (text.isEmpty() || request.height == 0)
        return {};
    const QFont font = TextRequestFont(family, request);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    // Checked before rasterizing, because the image and the bitmap are allocated at this size.
    if (width <= 0 || height <= 0 || width > 20000 || height > 8000)
        return {};
    return RasterizeTextLine(font, text, width, height);
}

namespace {

QString& OcrBFamily()
{
    static QString family;
    return family;
}

}  // namespace

namespace {

bool RegisterOcrBFile(const QString& path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return false;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return false;
    OcrBFamily() = families.first();
    for (const char* alias : {"OCR-B-10 BT", "OCR-B 10 Pitch BT", "OCR-B 10 BT"})
        QFont::insertSubstitution(QString::fromLatin1(alias), OcrBFamily());
    NoteFontSetupChanged();
    return true;
}

}  // namespace

bool RegisterOcrBFont()
{
    // A repeated call ends here, so the font is not added to Qt's database twice.
    if (!OcrBFamily().isEmpty())
        return true;
    // fonts-ocr-b installs the regular face as OCRB.otf somewhere below
    // /usr/share/fonts, mostly in its own folder: the tree is searched only
    // when that file is missing or cannot be used.
    if (RegisterOcrBFile(QStringLiteral("/usr/share/fonts/opentype/ocr-b/OCRB.otf")))
        return true;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("OCRB.otf"), QStringLiteral("OCRB.ttf")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (RegisterOcrBFile(it.next()))
            return true;
    return false;
}

QString OcrBFamilyFor(const QString& face)
{
    if (face.startsWith(QStringLiteral("OCR-B"), Qt::CaseInsensitive))
        return OcrBFamily();
    return {};
}
