// The two controls of the Font page: the face list with an icon per font
// kind and a kind filter, and the sample painted in the font being edited
// with a sample text chosen by its character set.
#pragma once

#include "platform/dc.h"

#include <QComboBox>
#include <QWidget>

#include <string>
#include <vector>

class FontCatalog;

// A size of the size lists: its text and its value in 1/100 pt.
struct FontSizeName {
    const char* text;  // UTF-8
    int value;
};
// The point sizes offered for TrueType and OpenType faces, "8" to "72".
const std::vector<FontSizeName>& TrueTypeFontSizes();
// The named Chinese sizes, "初号" (42 pt) to "七号" (5 pt), offered after the
// point sizes in a Simplified Chinese interface.
const std::vector<FontSizeName>& ChineseFontSizes();

class CFontNameCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CFontNameCombo(QWidget* parent = nullptr);
    // Empties the list; with a catalogue lists the faces the filter passes
    // (0 all, 1 TrueType and OpenType, 2 resident, 3 kind 3; any other
    // nothing), sorted, each carrying its FontKind.
    void Fill(const FontCatalog* catalog, int filter);
    // The kind icon of a FontKind (0 TrueType, 1 resident, 2 OpenType).
    static QIcon KindIcon(int kind);
};

class CFontSampleStatic : public QWidget {
    Q_OBJECT
public:
    explicit CFontSampleStatic(QWidget* parent = nullptr);
    // The font (a description in this widget's pixels) and the extra space
    // between characters in pixels. A font without a face keeps the previous sample.
    void SetSampleFont(const LOGFONT& font, int extra);
    bool HasSampleFont() const { return m_bHasFont; }
    const LOGFONT& SampleFont() const { return m_font; }
    int Extra() const { return m_nExtra; }
    // The sample text of a character set, as code-page bytes of its own page.
    static QString GetSampleText(int charset);
    // Where the text starts (x) and its baseline, for the client size.
    QPoint TextOrigin() const;
    QSize sizeHint() const override { return {200, 48}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QFont MakeFont() const;
    LOGFONT m_font;
    int m_nExtra = 0;
    bool m_bHasFont = false;
};
