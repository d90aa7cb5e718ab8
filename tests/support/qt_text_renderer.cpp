#include "support/qt_text_renderer.h"

#include "platform/text_raster.h"

#include <QGuiApplication>
#include <QString>

namespace mxtest {

namespace {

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

QString familyFor(std::string_view face) {
    const QString name = QString::fromLatin1(face.data(), int(face.size()));
    const QString ocrb = OcrBFamilyFor(name);
    return ocrb.isEmpty() ? name : ocrb;
}

}  // namespace

barcode::MonoBitmap RenderTextWithQt(const barcode::TextRenderRequest& request) {
    if (request.text.empty() || request.height == 0)
        return {};
    ensureApplication();
    RegisterOcrBFont();

    return RenderTextRequest(familyFor(request.face),
                             QString::fromLatin1(request.text.data(), int(request.text.size())), request);
}

bool InstallQtTextRenderer() {
    ensureApplication();
    const bool ok = RegisterOcrBFont();
    barcode::SetTextRenderHook(&RenderTextWithQt);
    return ok;
}

void RemoveTextRenderer() {
    barcode::SetTextRenderHook({});
}

}  // namespace mxtest
