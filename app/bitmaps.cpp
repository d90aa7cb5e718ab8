// The designer's built-in pictures, drawn at start: the status-bar icons, the
// splash picture, the rotation corner of the rulers, object status icons and
// the toolbar images.
#include "app/platformui.h"

#include "platform/fonts.h"
#include "res/menus.h"

#include <QApplication>
#include <QBitmap>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QStyle>

#include <map>

namespace {

// ---- The toolbar pictures, kept between runs ----
// Drawing them is a tenth of the start: QStyle::standardIcon reads every size
// of a picture through the image plugins (loading all of them to ask them
// first), and the lettered ones load a font for each weight and size. The
// 16 x 16 pixmaps are kept in the user's cache folder, next to the font
// cache, under a key of everything they depend on: the Qt version, the style,
// the platform, the device pixel ratio, the icon theme (its name, search path
// and the modification times of the theme folders), the application font and
// the font setup (the modification times of fontconfig's font folders and
// configuration files).

constexpr const char* kIconCacheHeader = "mervantix toolbar icons 2";

QString IconCacheFolder()
{
    const std::string faces = FontFaceCachePath();
    const size_t slash = faces.rfind('/');
    if (faces.empty() || slash == std::string::npos)
        return {};
    return QString::fromLocal8Bit(faces.substr(0, slash).c_str());
}

// One file for each key, so that set-ups used by turns (another platform,
// another font) keep theirs.
QString IconCachePath(const QString& key)
{
    const QString folder = IconCacheFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return folder + QStringLiteral("/toolbaricons-") + QString::fromLatin1(hash);
}

// Files written more than a month ago go when another one is written (a set-up
// still in use writes its file again once).
void RemoveStaleIconCaches(const QString& keep)
{
    const QDir dir(IconCacheFolder());
    const QDateTime limit = QDateTime::currentDateTime().addDays(-30);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("toolbaricons-*")}, QDir::Files))
        if (f.absoluteFilePath() != keep && f.lastModified() < limit)
            QFile::remove(f.absoluteFilePath());
}

void AddStamp(QString& key, const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        key += QStringLiteral(";%1@%2").arg(path).arg(info.lastModified().toMSecsSinceEpoch());
}

QString IconCacheKey()
{
    const QStyle* style = QApplication::style();
    QString key = QStringLiteral("qt=%1;style=%2;platform=%3;dpr=%4;font=%5;theme=%6;fallback=%7")
                      .arg(QString::fromLatin1(qVersion()), style ? style->name() : QString(),
                           QGuiApplication::platformName(), QString::number(qApp->devicePixelRatio()),
                           QApplication::font().toString(), QIcon::themeName(), QIcon::fallbackThemeName());
    const QStringList themes = {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")};
    for (const QString& root : QIcon::themeSearchPaths()) {
        key += QStringLiteral(";path=") + root;
        for (const QString& theme : themes)
            if (!theme.isEmpty())
                AddStamp(key, root + QLatin1Char('/') + theme);
    }
    for (const std::string& path : FontSetupFiles())
        AddStamp(key, QString::fromLocal8Bit(path.c_str()));
    return key;
}

class CommandIconCache {
public:
    template <class Draw>
    QPixmap Get(unsigned command, Draw draw)
    {
        if (!m_loaded) {
            m_loaded = true;
            m_key = IconCacheKey();
            Load();
        }
        if (auto it = m_pixmaps.find(command); it != m_pixmaps.end())
            return it->second;
        QPixmap pm = draw();
        m_pixmaps[command] = pm;
        m_dirty = true;
        return pm;
    }

    // Writes the pictures drawn in this run to the file (when there are any).
    void Save()
    {
        if (!m_dirty)
            return;
        m_dirty = false;
        const QString path = IconCachePath(m_key);
        if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
            return;
        RemoveStaleIconCaches(path);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(kIconCacheHeader);
        file.write("\n");
        file.write(m_key.toUtf8());
        file.write("\n");
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_6_0);
        for (const auto& [command, pm] : m_pixmaps) {
            const QImage img = pm.toImage();
            out << quint32(command) << qint32(img.width()) << qint32(img.height()) << qint32(img.format())
                << qint32(img.bytesPerLine()) << double(pm.isNull() ? 1.0 : pm.devicePixelRatio());
            if (!img.isNull())
                out.writeRawData(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes()));
        }
        file.commit();
    }

private:
    void Load()
    {
        QFile file(IconCachePath(m_key));
        if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
            return;
        if (file.readLine().trimmed() != kIconCacheHeader || QString::fromUtf8(file.readLine().chopped(1)) != m_key)
            return;
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_6_0);
        std::map<unsigned, QPixmap> read;
        while (!in.atEnd()) {
            quint32 command = 0;
            qint32 width = 0, height = 0, format = 0, stride = 0;
            double dpr = 0;
            in >> command >> width >> height >> format >> stride >> dpr;
            if (in.status() != QDataStream::Ok || width < 0 || height < 0 || width > 1024 || height > 1024 || dpr <= 0)
                return;
            if (width == 0 || height == 0) {
                read[command] = QPixmap();  // a command without a picture
                continue;
            }
            if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
                return;
            QImage img(width, height, QImage::Format(format));
            if (img.isNull() || img.bytesPerLine() != stride)
                return;
            if (in.readRawData(reinterpret_cast<char*>(img.bits()), int(img.sizeInBytes())) != img.sizeInBytes())
                return;
            QPixmap pm = QPixmap::fromImage(img);
            pm.setDevicePixelRatio(dpr);
            read[command] = pm;
        }
        m_pixmaps = std::move(read);
    }

    bool m_loaded = false;
    bool m_dirty = false;
    QString m_key;
    std::map<unsigned, QPixmap> m_pixmaps;
};

CommandIconCache& IconCache()
{
    static CommandIconCache cache;
    return cache;
}

constexpr QRgb kMask = qRgb(255, 0, 255);

QImage StatusIcons()
{
    QImage img(90, 14, QImage::Format_RGB32);
    img.fill(kMask);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // 0 printer, 1 label, 2 pointer, 3 database, 4 no database, 5 selection.
    p.setPen(Qt::black);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(1, 5, 12, 6);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 6, 4);
    p.drawRect(4, 9, 6, 4);
    p.setBrush(QColor(255, 255, 200));
    p.drawRoundedRect(QRect(16, 2, 12, 10), 2, 2);
    p.drawLine(18, 5, 25, 5);
    p.drawLine(18, 8, 23, 8);
    const QPoint arrow[] = {{33, 1}, {33, 12}, {36, 9}, {39, 13}, {40, 12}, {38, 8}, {42, 8}};
    p.setBrush(Qt::white);
    p.drawPolygon(arrow, 7);
    for (int k = 0; k < 2; ++k) {
        const int x = 46 + 15 * k;
        p.setBrush(k == 0 ? QColor(120, 170, 255) : QColor(180, 180, 180));
        p.drawEllipse(x + 1, 1, 11, 4);
        p.drawRect(x + 1, 3, 11, 8);
        p.drawEllipse(x + 1, 9, 11, 4);
        if (k == 1) {
            p.setPen(QPen(Qt::red, 2));
            p.drawLine(x + 1, 1, x + 12, 13);
            p.setPen(Qt::black);
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawRect(76, 2, 12, 10);
    return img;
}

QImage Splash()
{
    QImage img(560, 330, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 330);
    g.setColorAt(0, QColor(24, 66, 120));
    g.setColorAt(1, QColor(130, 180, 230));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(0, 180, 560, 150), QColor(245, 248, 252));
    // A label with bars.
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRect(30, 30, 200, 120), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    int x = 50;
    const int widths[] = {2, 1, 3, 1, 1, 2, 4, 1, 2, 1, 3, 2, 1, 1, 2, 3, 1, 2, 1, 4, 1, 2};
    for (int i = 0; i < int(std::size(widths)); ++i) {
        if (i % 2 == 0)
            p.drawRect(x, 50, widths[i] * 2, 70);
        x += widths[i] * 2 + 1;
    }
    QFont f = QApplication::font();
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(250, 50, 300, 60), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kAppDisplayTitle));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(252, 110, 300, 30), Qt::AlignLeft, QStringLiteral("Barcode label designer"));
    return img;
}

QImage Corner()
{
    QImage img(56, 14, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int n = 0; n < 4; ++n) {
        p.save();
        p.translate(n * 14 + 7, 7);
        p.rotate(-90.0 * n);  // n quarter turns counter-clockwise
        p.setPen(Qt::black);
        p.setBrush(QColor(255, 255, 200));
        p.drawRect(-5, -4, 9, 8);
        p.setBrush(Qt::black);
        const QPoint tip[] = {{-2, -6}, {2, -6}, {0, -3}};
        p.drawRect(-3, -2, 1, 4);
        p.drawPolygon(tip, 3);
        p.restore();
    }
    return img;
}

QImage ObjectIcons()
{
    QImage img(64, 15, QImage::Format_RGB32);
    img.fill(kMask);
    QPainter p(&img);
    // 0 locked, 1 not printed, 2 has a remark, 3 data source.
    p.setPen(Qt::black);
    p.setBrush(QColor(230, 200, 60));
    p.drawRect(3, 7, 10, 7);
    p.setBrush(Qt::NoBrush);
    p.drawArc(5, 1, 6, 10, 0, 180 * 16);
    p.setPen(QPen(Qt::red, 2));
    p.drawEllipse(18, 2, 11, 11);
    p.drawLine(20, 4, 27, 11);
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 160));
    p.drawRect(34, 2, 12, 10);
    p.setBrush(QColor(120, 170, 255));
    p.drawEllipse(51, 1, 10, 4);
    p.drawRect(51, 3, 10, 9);
    return img;
}

}  // namespace

QImage LoadResBitmap(unsigned id)
{
    static std::map<unsigned, QImage> cache;
    auto it = cache.find(id);
    if (it != cache.end())
        return it->second;
    QImage img;
    switch (id) {
    case 157: img = StatusIcons(); break;
    case 158: img = Splash(); break;
    case 160: img = Corner(); break;
    case 161: img = ObjectIcons(); break;
    default: break;
    }
    cache[id] = img;
    return img;
}

QPixmap BitmapCell(const QImage& strip, int x, int width, int height)
{
    if (strip.isNull())
        return {};
    QImage cell = strip.copy(x, 0, width, height).convertToFormat(QImage::Format_ARGB32);
    const QRgb key = cell.pixel(0, 0) == kMask ? kMask : strip.pixel(0, 0);
    for (int yy = 0; yy < cell.height(); ++yy)
        for (int xx = 0; xx < cell.width(); ++xx)
            if ((cell.pixel(xx, yy) & 0xFFFFFF) == (key & 0xFFFFFF))
                cell.setPixel(xx, yy, qRgba(0, 0, 0, 0));
    return QPixmap::fromImage(cell);
}

namespace {

QPixmap DrawCommandIcon(unsigned command)
{
    QStyle* style = QApplication::style();
    auto std = [style](QStyle::StandardPixmap sp) { return style->standardIcon(sp).pixmap(16, 16); };
    switch (command) {
    case ID_FILE_NEW: return std(QStyle::SP_FileIcon);
    case ID_FILE_OPEN: return std(QStyle::SP_DialogOpenButton);
    case ID_FILE_SAVE: return std(QStyle::SP_DialogSaveButton);
    case ID_EDIT_CLEAR: return std(QStyle::SP_TrashIcon);
    case ID_EDIT_UNDO: return std(QStyle::SP_ArrowBack);
    case ID_EDIT_REDO: return std(QStyle::SP_ArrowForward);
    case 32901: return std(QStyle::SP_MediaSkipBackward);
    case 32902: return std(QStyle::SP_MediaSeekBackward);
    case 32903: return std(QStyle::SP_MediaSeekForward);
    case 32904: return std(QStyle::SP_MediaSkipForward);
    case 32906: return std(QStyle::SP_BrowserReload);
    default: break;
    }
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor ink(30, 30, 30), box(90, 140, 210), paper(255, 255, 255);
    p.setPen(ink);
    auto bars = [&](bool vertical, int a, int b, int c) {
        // Two boxes and a guide line: the picture of an align command.
        p.setBrush(box);
        if (vertical) {
            p.drawRect(a, 3, 5, 4);
            p.drawRect(b, 9, 8, 4);
            p.drawLine(c, 1, c, 14);
        } else {
            p.drawRect(3, a, 4, 5);
            p.drawRect(9, b, 4, 8);
            p.drawLine(1, c, 14, c);
        }
    };
    auto letter = [&](const char* t, bool bold = false, bool italic = false, bool underline = false) {
        QFont f = QApplication::font();
        f.setPixelSize(t[1] ? 8 : 12);
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(t));
    };
    auto lines = [&](int align) {
        for (int i = 0; i < 4; ++i) {
            const int w = (i % 2) ? 8 : 12;
            const int x = align == 0 ? 2 : align == 1 ? (16 - w) / 2 : align == 2 ? 14 - w : 2;
            p.drawLine(x, 3 + i * 3, x + (align == 3 ? 12 : w), 3 + i * 3);
        }
    };
    switch (command) {
    case 32836: bars(true, 2, 2, 1); break;    // align left
    case 32837: bars(true, 9, 6, 14); break;   // align right
    case 32838: bars(false, 2, 2, 1); break;   // align top
    case 32839: bars(false, 9, 6, 14); break;  // align bottom
    case 32846: bars(false, 5, 4, 8); break;   // vertical centres
    case 32845: bars(true, 5, 4, 8); break;    // horizontal centres
    case 32852: case 32853: case 32930: case 32931: case 32932: case 32933: {
        p.setBrush(paper);
        p.drawRect(1, 1, 13, 13);
        p.setBrush(box);
        const int x = command == 32931 ? 2 : command == 32932 ? 9 : 5;
        const int y = command == 32930 ? 2 : command == 32933 ? 9 : 5;
        p.drawRect(command == 32853 || command == 32930 || command == 32933 ? 5 : x,
                   command == 32852 || command == 32931 || command == 32932 ? 5 : y, 5, 5);
        break;
    }
    case 32842: case 32843: case 32844:
        p.setBrush(box);
        p.drawRect(2, 2, command == 32843 ? 5 : 11, command == 32842 ? 4 : 11);
        p.drawRect(2, 9, command == 32843 ? 8 : 11, 5);
        break;
    case 32840: case 32841:
        p.setBrush(box);
        for (int i = 0; i < 3; ++i)
            command == 32840 ? p.drawRect(1 + i * 5, 5, 3, 6) : p.drawRect(5, 1 + i * 5, 6, 3);
        break;
    case 32847: case 32848: case 32849:
        p.drawArc(3, 3, 10, 10, 30 * 16, 300 * 16);
        letter(command == 32847 ? "90" : command == 32848 ? "180" : "-90");
        break;
    case 32832: case 32833: case 32834: case 32835:
        p.setBrush(paper);
        p.drawRect(5, 5, 9, 9);
        p.setBrush(box);
        p.drawRect(command == 32834 || command == 32833 ? 2 : 8, command == 32834 || command == 32833 ? 2 : 8, 6, 6);
        break;
    case 32870: letter("B", true); break;
    case 32871: letter("I", false, true); break;
    case 32872: letter("U", false, false, true); break;
    case 32878: letter("S"); break;
    case 32873: p.fillRect(2, 2, 12, 12, ink); p.setPen(Qt::white); letter("A", true); break;
    case 32874: lines(0); break;
    case 32875: lines(1); break;
    case 32876: lines(2); break;
    case 32877: lines(3); break;
    case 32830: case 32831:
        p.setBrush(box);
        p.drawRect(2, 2, 6, 6);
        p.drawRect(7, 7, 6, 6);
        if (command == 32830) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(ink, 1, Qt::DotLine));
            p.drawRect(0, 0, 15, 15);
        }
        break;
    case 32769: p.setBrush(paper); p.drawRect(2, 1, 11, 14); lines(0); break;
    case 57635: p.drawEllipse(2, 9, 5, 5); p.drawEllipse(9, 9, 5, 5); p.drawLine(5, 9, 11, 1); p.drawLine(11, 9, 5, 1); break;
    case 57634: p.setBrush(paper); p.drawRect(1, 1, 8, 10); p.drawRect(6, 4, 8, 10); break;
    case 57637: p.setBrush(QColor(200, 160, 90)); p.drawRect(2, 2, 10, 12); p.setBrush(paper); p.drawRect(6, 6, 8, 9); break;
    case 32770: p.setBrush(paper); p.drawRoundedRect(1, 3, 14, 10, 2, 2); p.drawLine(3, 6, 11, 6); p.drawLine(3, 9, 8, 9); break;
    case 57609: p.setBrush(paper); p.drawRect(1, 1, 9, 12); p.drawEllipse(7, 7, 6, 6); p.drawLine(12, 12, 15, 15); break;
    case 57607: p.setBrush(QColor(210, 210, 210)); p.drawRect(1, 6, 14, 6); p.setBrush(paper); p.drawRect(4, 1, 8, 5); p.drawRect(4, 10, 8, 5); break;
    case 32800: { const QPoint a[] = {{4, 1}, {4, 13}, {7, 10}, {10, 15}, {12, 14}, {9, 9}, {13, 9}}; p.setBrush(paper); p.drawPolygon(a, 7); break; }
    case 32801: for (int x = 2; x < 14; x += 2) p.fillRect(x, 2, (x % 4) ? 1 : 2, 12, ink); break;
    case 32802: letter("A", true); break;
    case 32803: p.drawLine(1, 8, 14, 8); break;
    case 32807: p.drawLine(2, 14, 14, 2); break;
    case 32804: p.setBrush(paper); p.drawRect(2, 3, 11, 10); break;
    case 32805: p.setBrush(QColor(170, 210, 255)); p.drawRect(1, 2, 13, 11); p.setBrush(QColor(60, 150, 60)); { const QPoint m[] = {{2, 12}, {6, 6}, {9, 10}, {11, 8}, {13, 12}}; p.drawPolygon(m, 5); } break;
    case 32806: p.setBrush(box); p.drawEllipse(2, 1, 11, 4); p.drawRect(2, 3, 11, 9); p.drawEllipse(2, 10, 11, 4); break;
    case 32810: case 32811: case 32812:
        p.setBrush(paper);
        p.drawEllipse(1, 1, 10, 10);
        p.drawLine(10, 10, 14, 14);
        p.drawLine(4, 6, 8, 6);
        if (command == 32810)
            p.drawLine(6, 4, 6, 8);
        if (command == 32812)
            p.drawRect(3, 3, 6, 6);
        break;
    case 32861: p.setBrush(box); p.drawEllipse(2, 1, 9, 4); p.drawRect(2, 3, 9, 9); p.drawEllipse(2, 10, 9, 4); p.drawLine(10, 10, 15, 15); break;
    case ID_HELP_INDEX: p.setBrush(QColor(255, 240, 160)); p.drawEllipse(1, 1, 13, 13); letter("?", true); break;
    case 32900: p.setBrush(paper); p.drawEllipse(1, 1, 9, 9); p.drawLine(9, 9, 14, 14); break;
    default: return QPixmap();  // no picture: menus show the text alone
    }
    return pm;
}

}  // namespace

QPixmap CommandIcon(unsigned command)
{
    return IconCache().Get(command, [command] { return DrawCommandIcon(command); });
}

void SaveCommandIcons()
{
    IconCache().Save();
}

QIcon ProgramIcon()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(24, 66, 122), 3));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(4, 12, 56, 40), 6, 6);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const int bars[][2] = {{12, 3}, {17, 1}, {21, 4}, {27, 1}, {31, 3}, {36, 1}, {40, 4}, {46, 1}, {49, 3}};
        for (const auto& b : bars)
            p.drawRect(b[0], 20, b[1], 22);
    }
    return QIcon::fromTheme(QStringLiteral("mervantix"), QIcon(pm));
}
