// Helpers of the text-object tests: a 203-dpi document with a system face and
// a printer cell font, texts with fixed data, and pixel probes.
#pragma once

#include "test_drawobj_util.h"

#include "model/document.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/objtext.h"
#include "model/variable.h"
#include "print/prndriver.h"
#include "print/printer_tables.h"

#include <gtest/gtest.h>

#include <QImage>

#include <map>
#include <string>

namespace text_test {

constexpr const char* kSans = "Liberation Sans";
// A printer font of 5 x 9 dot cells with a one-dot gap (whole magnifications):
// at 203 dpi and 6.38 pt each character is 10 dots wide, 18 high, with 2 dots
// between characters.
constexpr const char* kCellFont = "Zebra Font A";
constexpr int kCellSize = 638;

inline DeviceFontRow CellRow()
{
    DeviceFontRow r{};
    r.faceName = kCellFont;
    r.screenFace = "Liberation Mono";
    r.fontCode = "A";
    r.pitchAndFamily = 0x32;
    r.cellHeight = 9;
    r.cellWidth = 5;
    r.gap = 1;
    r.stretchFlag = 1;
    r.weight = 400;
    r.sizeKind = 1;
    r.xLimit = 10;
    r.yLimit = 10;
    return r;
}

// A driver that answers chosen capabilities (0 for the others).
class AnsweringDriver : public CPrnDriver {
public:
    explicit AnsweringDriver(CMXDoc* doc) : CPrnDriver(doc) {}
    std::map<int, int> answers;
    int GetCapability(int capability, int) override
    {
        auto it = answers.find(capability);
        return it == answers.end() ? 0 : it->second;
    }
};

class TextFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapes_test::EnsureGuiApp();
        doc.GetLabelFormat().m_nResolutionX = 203;
        doc.GetLabelFormat().m_nResolutionY = 203;
        FontFaceReport face;
        face.logFont.SetFaceName(kSans);
        face.script = "Western";
        doc.GetFontCatalog().AddEnumeratedFace(face);
        doc.GetFontCatalog().AddDeviceFont(CellRow(), nullptr);
    }
    void TearDown() override { SetCurrentToolId(ToolSelect); }

    // A text of the document with one fixed variable holding the data.
    CDrawText* AddText(const CRect& rect, const std::string& data, const char* face = kSans, int size = 1000)
    {
        auto* t = new CDrawText(rect);
        t->m_strFace = face;
        t->m_nSize = size;
        doc.AddObject(t);
        auto* v = new CVariable(data);
        doc.AddVariable(v);
        t->LinkVariable(v);
        return t;
    }
    AnsweringDriver* InstallDriver()
    {
        auto* d = new AnsweringDriver(&doc);
        doc.m_pDriver.reset(d);
        return d;
    }
    // Printer dots of a text in a text object's font.
    CSize Dots(CDrawText& t, const std::string& s)
    {
        return objtext::GetTextExtent(objtext::ContextOf(t), s, t.GetTurnedFont(), t.m_nCharGap);
    }

    CMXDoc doc;
};

// The dark pixels' bounding box of a bitmap, an image or a part of it.
inline CRect Ink(const QImage& image, CRect area = CRect())
{
    if (area.IsRectEmpty())
        area = CRect(0, 0, image.width(), image.height());
    CRect box(1 << 30, 1 << 30, -1, -1);
    for (int y = std::max(0, area.top); y < std::min(image.height(), area.bottom); ++y)
        for (int x = std::max(0, area.left); x < std::min(image.width(), area.right); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box.right < 0 ? CRect() : box;
}

inline CRect Ink(const MonoBitmap& bm, CRect area = CRect())
{
    return Ink(MonoBitmapToImage(bm), area);
}

}  // namespace text_test
