// Export Barcode Bitmap File: the X-dimension list, the proposed file name,
// the resolution typed with Enter, Browse, and every written format read back
// by independent readers (Pillow or ImageMagick for format, size and
// resolution; Qt's readers and zxing-cpp for the symbol of PNG and BMP).
#include "app_support.h"
#include "dialogs/barcodeexportdlg.h"
#include "model/document.h"
#include "model/drawbarcode.h"
#include "model/mxapp.h"
#include "model/variable.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "support/datasource_fixture.h"
#include "support/zxing_decode.h"

#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

using E = CBarcodeExportDlg;

namespace {

struct ExportDoc {
    ExportDoc(const std::string& data, int symbology = 1, int moduleWidth = 1000)
    {
        mxapptest::EnsureApplication();
        WriteProfileInt("settings", "ExportDriverDpi", 600);
        barcode = new CDrawBarcode(CRect(500, 500, 4000, 2000));
        barcode->m_nSymbology = symbology;
        barcode->m_nModuleWidth = moduleWidth;
        barcode->m_nBarHeight = 1000;
        doc.AddObject(barcode);
        auto* v = new CVariable(data);
        doc.AddVariable(v);
        barcode->LinkVariable(v);
        barcode->Refresh();
        old = SetMessageBoxHandler([this](const std::string& text, unsigned, const std::string&) {
            messages.push_back(text);
            return IDOK;
        });
    }
    ~ExportDoc() { SetMessageBoxHandler(old); }
    mxapptest::Sandbox box;
    CMXDoc doc;
    CDrawBarcode* barcode;
    std::vector<std::string> messages;
    MessageBoxHandler old;
};

std::vector<std::string> Entries(QComboBox* c)
{
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i)
        out.push_back(c->itemText(i).toStdString());
    return out;
}

// "format width height xdpi ydpi" of a file as Pillow reads it, or as
// ImageMagick does for what Pillow does not read.
std::string Identify(const std::string& path)
{
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1]); im.load()\n"
        "d = im.info.get('dpi')\n"
        "print(im.format, im.size[0], im.size[1], *( [round(float(d[0])), round(float(d[1]))] if d else ['-', '-']))\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromLatin1(script), QString::fromLocal8Bit(path.c_str())});
    p.waitForFinished(20000);
    if (p.exitCode() == 0)
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toStdString();
    QProcess im;
    im.start(QStringLiteral("identify"),
             {QStringLiteral("-format"), QStringLiteral("%m %w %h - -"), QString::fromLocal8Bit(path.c_str())});
    im.waitForFinished(20000);
    return "magick:" + QString::fromLatin1(im.readAllStandardOutput()).trimmed().toStdString();
}

}  // namespace

TEST(BarcodeExport, XDimensionListsAndResolutionTypedWithEnter)
{
    ExportDoc d("LONG-DATA/WITH:SLASHES\\AND MORE THAN TWENTY", 2);
    d.doc.SetPathName(d.box.Path("labels/shop.mxd"));
    E dlg(*d.barcode, d.doc.GetPathName());
    auto* list = dlg.FindControl<QComboBox>(E::kXDimension);
    // At 600 dpi: 60 entries from 1.67 to 100.00 mil; 10 mil is 6 dots.
    const auto entries = Entries(list);
    ASSERT_EQ(entries.size(), 60u);
    EXPECT_EQ(entries.front(), "1.67 mil");
    EXPECT_EQ(entries.back(), "100.00 mil");
    EXPECT_EQ(list->currentIndex(), 5);
    EXPECT_EQ(dlg.SelectedModuleWidth(), 1000);
    // The first 20 characters, unsafe ones made '_', in the label's folder.
    EXPECT_EQ(dlg.FindControl<QLineEdit>(E::kFileName)->text().toStdString(),
              d.box.Path("labels") + "/LONG-DATA_WITH_SLASH.bmp");

    // The code width: the symbol's pixels at 600 dpi as a length.
    const CSize size = d.barcode->MeasureExportBitmap(600, 1000, 1000, 0);
    EXPECT_EQ(dlg.FindControl<QLineEdit>(E::kCodeWidth)->text().toStdString(),
              CMXApp::FormatLength(MulDiv(size.cx, 25402, 6000), 2));

    auto* res = dlg.FindControl<QLineEdit>(E::kResolution);
    auto type = [&](const char* text) {
        res->setFocus();
        res->setText(text);
        QTest::keyClick(res, Qt::Key_Return);
    };
    type("600");  // as stored: nothing changes
    EXPECT_EQ(list->count(), 60);
    type("300");  // half as many entries as on opening
    EXPECT_EQ(list->count(), 15);
    EXPECT_EQ(dlg.Resolution(), 300);
    EXPECT_EQ(GetProfileInt("settings", "ExportDriverDpi", 0), 300);
    EXPECT_EQ(list->currentIndex(), 2);  // 10 mil at 300 dpi: 3 dots
    EXPECT_TRUE(d.messages.empty());
    type("20");
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0], "Resolution for Exporting Barcode Must Be Between 72 and 600 dpi!");
    EXPECT_EQ(res->text().toStdString(), "72");
    EXPECT_EQ(dlg.Resolution(), 72);
    type("9000");
    EXPECT_EQ(res->text().toStdString(), "600");
    EXPECT_TRUE(dlg.isVisible() || dlg.result() == 0);  // Enter never closes it
}

TEST(BarcodeExport, EntryAndIndexCases)
{
    struct Case {
        int width, dpi, count, index;
    } cases[] = {
        {1000, 203, 20, 1},                        // 10 mil at 203 dpi: 2 dots
        {1000, 600, 60, 5}, {100000, 203, 10, 9},  // beyond the list: its last entry
        {1, 600, 60, 0},                           // below one dot: the first
        {0, 300, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(E::XDimensionIndex(c.width, c.dpi, c.count), c.index) << c.width << " " << c.dpi;
    EXPECT_EQ(E::XDimensionEntries(203, 2), (std::vector<std::string>{"4.93 mil", "9.85 mil"}));
    EXPECT_EQ(E::XDimensionIndex(1000, 203, 0), -1);

    struct Name {
        QString data;
        std::string file;
    } names[] = {
        {QStringLiteral("ABC"), "ABC.bmp"},
        {QStringLiteral("12345678901234567890123"), "12345678901234567890.bmp"},
        {QStringLiteral("a\tb\r\nc:d"), "a_b__c_d.bmp"},
        // 20 characters, not bytes.
        {QStringLiteral("\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF"
                        "\u00C4\u00D6\u00DC\u00E4\u00F6\u00FCXYZ"),
         "\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF\u00C4\u00D6\u00DC"
         "\u00E4\u00F6\u00FC.bmp"},
    };
    for (const Name& n : names)
        EXPECT_EQ(E::ProposedFileName(n.data).toStdString(), n.file);
}

TEST(BarcodeExport, EveryWritableFormatReadsBack)
{
    ExportDoc d("MX-2024");
    const barcode::MonoBitmap bitmap = d.barcode->MakeExportBitmap(300, 1000, 1000, 0);
    ASSERT_FALSE(bitmap.isNull());
    const std::string w = std::to_string(bitmap.width()), h = std::to_string(bitmap.height());
    struct Case {
        const char* ext;
        std::string expected;  // Identify's answer
    } cases[] = {
        {"bmp", "BMP " + w + " " + h + " 300 300"},  {"png", "PNG " + w + " " + h + " 300 300"},
        {"jpg", "JPEG " + w + " " + h + " 300 300"}, {"jpeg", "JPEG " + w + " " + h + " 300 300"},
        {"tif", "TIFF " + w + " " + h + " 300 300"}, {"tiff", "TIFF " + w + " " + h + " 300 300"},
        {"jp2", "JPEG2000 " + w + " " + h + " - -"}, {"j2k", "JPEG2000 " + w + " " + h + " - -"},
        {"jpc", "JPEG2000 " + w + " " + h + " - -"}, {"j2c", "JPEG2000 " + w + " " + h + " - -"},
        {"pnm", "PPM " + w + " " + h + " - -"},      {"pgm", "PPM " + w + " " + h + " - -"},
        {"ppm", "PPM " + w + " " + h + " - -"},      {"wbmp", "magick:WBMP " + w + " " + h + " - -"},
    };
    std::vector<std::string> written;
    for (const Case& c : cases) {
        const std::string path = d.box.Path(std::string("code.") + c.ext);
        ASSERT_TRUE(E::WriteBitmapFile(path, bitmap, 300)) << c.ext;
        written.push_back(c.ext);
        EXPECT_EQ(Identify(path), c.expected) << c.ext;
    }
    // The JPEG 2000 files by the reference decoder too.
    QProcess opj;
    opj.start(QStringLiteral("opj_decompress"), {QStringLiteral("-i"), QString::fromStdString(d.box.Path("code.jp2")),
                                                 QStringLiteral("-o"), QString::fromStdString(d.box.Path("back.pgm"))});
    opj.waitForFinished(20000);
    EXPECT_EQ(opj.exitCode(), 0) << opj.readAllStandardError().toStdString();
    EXPECT_EQ(Identify(d.box.Path("back.pgm")).substr(0, 4), "PPM ");
    // An icon holds at most 256 pixels a side: a wider symbol fails (not
    // scaled down), a small picture is written.
    EXPECT_FALSE(E::WriteBitmapFile(d.box.Path("code.ico"), bitmap, 300));
    barcode::MonoBitmap small(48, 32, true);
    for (int x = 0; x < 48; x += 4)
        for (int y = 0; y < 32; ++y)
            small.setDark(x, y);
    ASSERT_TRUE(E::WriteBitmapFile(d.box.Path("small.ico"), small, 300));
    EXPECT_EQ(Identify(d.box.Path("small.ico")), "ICO 48 32 - -");
    written.push_back("ico");
    // Every extension the writer claims was read back above.
    for (const std::string& e : E::WritableExtensions())
        EXPECT_NE(std::find(written.begin(), written.end(), e), written.end()) << e;

    // The symbol itself from PNG and BMP, through Qt's readers.
    for (const char* ext : {"png", "bmp"}) {
        const QImage back(QString::fromStdString(d.box.Path(std::string("code.") + ext)));
        ASSERT_FALSE(back.isNull()) << ext;
        mxtest::DecodeOptions opt;
        opt.format = "Code39";
        const mxtest::DecodeResult r = mxtest::DecodeImage(back, opt);
        EXPECT_TRUE(r.ok) << ext << ": " << r.error;
        EXPECT_EQ(r.text, "MX-2024") << ext;
    }

    // Extensions without a writable format, and none at all, fail.
    for (const char* bad : {"code.gif", "code.wmf", "code.emf", "code.tga", "code.pcx", "code.xyz", "code"})
        EXPECT_FALSE(E::WriteBitmapFile(d.box.Path(bad), bitmap, 300)) << bad;
}

TEST(BarcodeExport, ExportAndBrowseKeepTheDialogOpen)
{
    ExportDoc d("12345");
    d.doc.SetPathName(d.box.Path("shop.mxd"));
    E dlg(*d.barcode, d.doc.GetPathName());
    auto* file = dlg.FindControl<QLineEdit>(E::kFileName);
    EXPECT_EQ(file->text().toStdString(), d.box.Path("12345.bmp"));
    QTest::mouseClick(dlg.FindControl<QPushButton>(E::kExport), Qt::LeftButton);
    ASSERT_EQ(d.messages.size(), 1u);
    EXPECT_EQ(d.messages[0], "Barcode Export Finished\n" + d.box.Path("12345.bmp") + " ");
    EXPECT_EQ(Identify(d.box.Path("12345.bmp")).substr(0, 4), "BMP ");

    // Browse with PNG chosen for a name ending in .bmp: the same name in .png.
    ModalDialogRunner old = SetModalDialogRunner([&](QDialog& q) {
        auto* fd = qobject_cast<QFileDialog*>(&q);
        if (!fd)
            return int(QDialog::Rejected);
        EXPECT_EQ(fd->windowTitle().toStdString(), "Export Barcode Bitmap");
        EXPECT_EQ(fd->selectedNameFilter().toStdString(), "BMP File(*.bmp) (*.bmp)");
        EXPECT_EQ(fd->nameFilters().size(), 4);  // BMP, JPG, TIF, PNG
        fd->selectNameFilter(QStringLiteral("PNG File(*.png) (*.png)"));
        fd->selectFile(QString::fromStdString(d.box.Path("second.bmp")));
        QMetaObject::invokeMethod(fd, "accept", Qt::DirectConnection);
        return fd->result();
    });
    QTest::mouseClick(dlg.FindControl<QPushButton>(E::kBrowse), Qt::LeftButton);
    SetModalDialogRunner(old);
    EXPECT_EQ(file->text().toStdString(), d.box.Path("second.png"));
    ASSERT_EQ(d.messages.size(), 2u);
    EXPECT_EQ(Identify(d.box.Path("second.png")).substr(0, 4), "PNG ");

    // An empty name and a format that cannot be written.
    file->clear();
    EXPECT_FALSE(dlg.OnExport());
    EXPECT_EQ(d.messages.back(), "Export FileName Can not be Empty, Please Input FileName!");
    file->setText(QString::fromStdString(d.box.Path("code.gif")));
    EXPECT_FALSE(dlg.OnExport());
    EXPECT_EQ(d.messages.back(), "Barcode Export Fail\n" + d.box.Path("code.gif") + "\nWhen write To File!");
    EXPECT_EQ(dlg.result(), 0);
}
