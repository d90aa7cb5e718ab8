// The font fields that the barcode object (its human-readable text) and the
// text object both keep, in the order both store them.
#pragma once

#include "platform/archive.h"
#include "platform/dc.h"

#include <cstdint>
#include <string>

struct ObjectFont {
    std::string m_strFace;        // barcode: empty when the object draws no text
    int32_t m_nStyle = 0;         // 1 bold, 2 italic, 4 white on black
    int32_t m_nCharset = 1;       // DEFAULT_CHARSET
    int32_t m_nSize = 0;          // 1/100 pt
    int32_t m_nWidthStretch = 0;  // 1/100 %, 0 normal
    int32_t m_nFontReserved = 0;
    int32_t m_bStrikeOut = 0;
    int32_t m_bUnderline = 0;
    int32_t m_nPitchAndFamily = 0;
    COLORREF m_crColor = 0;

    bool operator==(const ObjectFont&) const = default;

    // The face, then the nine numbers.
    void StoreFontFields(CArchive& ar) const;
    void LoadFontFields(CArchive& ar);
};
