/*
 * Fills a combo box with catalogue fonts, supplies two tables of named sizes and paints a sample
 * of a chosen font. SetSampleFont stores the font and spacing and requests a repaint; painting
 * then builds the QFont through MakeFont, both to place the text and to draw it. Nothing is
 * painted until a font with a face name has been set.
 */
#include "dialogs/fontcontrols.h"

#include "model/fontcatalog.h"
#include "platform/codepage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>

#include <algorithm>
#include <cstring>
#include <map>

CFontNameCombo::CFontNameCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Pressing Enter does not turn typed text into a list entry.
    setInsertPolicy(NoInsert);
    setIconSize(QSize(15, 12));
}

QIcon CFontNameCombo::KindIcon(int kind)
{
    QPixmap pm(15, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    switch (kind) {
    case FontKindDevice:  // a printer
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(1, 4, 12, 6);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 6, 3);
        break;
    case FontKindOpenType:  // an "O"
        p.setPen(QPen(QColor(0, 100, 170), 2));
        p.drawEllipse(3, 1, 9, 9);
        break;
    default:  // a "T"
        p.setPen(QPen(QColor(0, 0, 150), 2));
        p.drawLine(2, 2, 12, 2);
        p.drawLine(7, 2, 7, 11);
        break;
    }
    return QIcon(pm);
}

// Rebuilds the list from the catalogue; a null catalogue, or a filter outside 0 to 3, leaves it
// empty. Each item carries its kind as item data.
void CFontNameCombo::Fill(const FontCatalog* catalog, int filter)
{
    clear();
    if (!catalog)
        return;
    std::vector<std::pair<QString, int>> items;
    for (int i = 0; i < catalog->GetCount(); ++i) {
        const FontEntry* e = catalog->GetAt(i);
        if (!e)
            continue;
        bool pass = false;
        switch (filter) {
        case 0: pass = true; break;
        case 1: pass = e->IsTrueType(); break;
        case 2: pass = e->m_nKind == FontKindDevice; break;
        case 3: pass = e->m_nKind == FontKindOther; break;
        default: break;
        }
        if (pass)
            items.emplace_back(CodePageToQString(e->GetFaceName()), e->m_nKind);
    }
    // Stable, so names differing only in case keep their catalogue order.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    std::map<int, QIcon> icons;  // one picture of each kind for the whole list
    for (const auto& [name, kind] : items) {
        auto icon = icons.find(kind);
        if (icon == icons.end())
            icon = icons.emplace(kind, KindIcon(kind)).first;
        addItem(icon->second, name, kind);
    }
    // Qt selects the first item added to an empty combo box; this clears that choice.
    setCurrentIndex(-1);
}

const std::vector<FontSizeName>& TrueTypeFontSizes()
{
    static const std::vector<FontSizeName> sizes = {
        {"8", 800},   {"9", 900},   {"10", 1000}, {"11", 1100}, {"12", 1200}, {"14", 1400},
        {"16", 1600}, {"18", 1800}, {"20", 2000}, {"22", 2200}, {"24", 2400}, {"26", 2600},
        {"28", 2800}, {"36", 3600}, {"48", 4800}, {"72", 7200}};
    return sizes;
}

const std::vector<FontSizeName>& ChineseFontSizes()
{
    // Values are hundredths of a point, so 五号 at 10.5 points is the whole number 1050.
    static const std::vector<FontSizeName> sizes = {
        {"初号", 4200}, {"小初", 3600}, {"一号", 2600}, {"小一", 2400}, {"二号", 2200},
        {"小二", 1800}, {"三号", 1600}, {"小三", 1500}, {"四号", 1400}, {"小四", 1200},
        {"五号", 1050}, {"小五", 900},  {"六号", 800},  {"小六", 700},  {"七号", 500}};
    return sizes;
}

// ---- The sample ----

CFontSampleStatic::CFontSampleStatic(QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(40);
}

QString CFontSampleStatic::GetSampleText(int charset)
{
    switch (charset) {
    case 134: return QString::fromUtf8("简体中文ABCD0123");
    case 136: return QString::fromUtf8("繁體中文ABCD0123");
    default: return QStringLiteral("ABCDefgh0123");
    }
}

void CFontSampleStatic::SetSampleFont(const LOGFONT& font, int extra)
{
    m_nExtra = extra;
    if (font.lfFaceName[0] == 0)
        return;  // no font can be made: the previous sample stays
    m_font = font;
    m_bHasFont = true;
    update();
}

QFont CFontSampleStatic::MakeFont() const
{
    QFont f(QString::fromUtf8(m_font.lfFaceName));
    // lfHeight may be negative, so its magnitude is used; zero becomes 1 because Qt rejects a
    // pixel size of 0.
    f.setPixelSize(std::max(1, std::abs(m_font.lfHeight)));
    f.setWeight(m_font.lfWeight >= 700 ? QFont::Bold : QFont::Normal);
    f.setItalic(m_font.lfItalic != 0);
    f.setUnderline(m_font.lfUnderline != 0);
    f.setStrikeOut(m_font.lfStrikeOut != 0);
    if (m_font.lfWidth > 0) {
        // Measured before any stretch is set, since lfWidth becomes a percentage of the natural
        // average: a width of 12 against an average of 8 gives 150. A width of 0 keeps the natural
        // shape.
        const QFontMetrics natural(f);
        const int average = std::max(1, natural.averageCharWidth());
        f.setStretch(std::clamp(m_font.lfWidth * 100 / average, 1, 4000));
    }
    f.setLetterSpacing(QFont::AbsoluteSpacing, m_nExtra);
    return f;
}

QPoint CFontSampleStatic::TextOrigin() const
{
    const QFont f = MakeFont();
    const QFontMetrics fm(f);
    const QString text = GetSampleText(m_font.lfCharSet);
    const int width = fm.horizontalAdvance(text);
    const QRect r = rect();
    // Text that fits is centred: 80 wide in 200 starts at 60. Wider text starts at the left edge
    // so that its beginning shows.
    const int x = (width > 0 && width < r.width()) ? r.left() + (r.width() - width) / 2 : r.left();
    const int internalLeading = fm.height() - f.pixelSize();
    // Centres the ascent less the internal leading. In a widget 40 high (bottom 39), pixel size
    // 20, height 24 and ascent 19 give 39 - (40 + 4 - 19) / 2 = 27. For a very tall font the
    // bracket turns negative, and the limit below keeps the baseline inside the widget.
    int baseline = r.bottom() - (r.height() + internalLeading - fm.ascent()) / 2;
    baseline = std::min(baseline, r.bottom());
    return {x, baseline};
}

void CFontSampleStatic::paintEvent(QPaintEvent*)
{
    if (!m_bHasFont)
        return;
    QPainter p(this);
    p.setClipRect(rect());
    p.setFont(MakeFont());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(TextOrigin(), GetSampleText(m_font.lfCharSet));
}
