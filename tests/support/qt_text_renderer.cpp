#include "support/qt_text_renderer.h"

#include "platform/text_raster.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

namespace mxtest {

namespace {

QString& ocrbFamily() {
    static QString family;
    return family;
}

void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "mx_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

bool registerOcrB() {
    if (!ocrbFamily().isEmpty())
        return true;
    // fonts-ocr-b installs the regular face as OCRB.otf somewhere below
    // /usr/share/fonts.
    QStringList candidates = {QStringLiteral("/usr/share/fonts/opentype/ocr-b/OCRB.otf")};
    QDirIterator it(QStringLiteral("/usr/share/fonts"),
                    {QStringLiteral("OCRB.otf"), QStringLiteral("OCRB.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        candidates << it.next();
    for (const QString& path : candidates) {
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            ocrbFamily() = families.first();
            return true;
        }
    }
    return false;
}

QString familyFor(std::string_view face) {
    const QString name = QString::fromLatin1(face.data(), int(face.size()));
    if (name.startsWith(QStringLiteral("OCR-B"), Qt::CaseInsensitive) && !ocrbFamily().isEmpty())
        return ocrbFamily();
    return name;
}

}  // namespace

barcode::MonoBitmap RenderTextWithQt(const barcode::TextRenderRequest& request) {
    if (request.text.empty() || request.height == 0)
        return {};
    ensureApplication();
    registerOcrB();

    return RenderTextRequest(familyFor(request.face),
                             QString::fromLatin1(request.text.data(), int(request.text.size())), request);
}

bool InstallQtTextRenderer() {
    ensureApplication();
    const bool ok = registerOcrB();
    barcode::SetTextRenderHook(&RenderTextWithQt);
    return ok;
}

void RemoveTextRenderer() {
    barcode::SetTextRenderHook({});
}

}  // namespace mxtest
