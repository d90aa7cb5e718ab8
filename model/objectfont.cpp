#include "model/objectfont.h"

void ObjectFont::StoreFontFields(CArchive& ar) const
{
    ar << m_strFace;
    for (int32_t v : {m_nStyle, m_nCharset, m_nSize, m_nWidthStretch, m_nFontReserved, m_bStrikeOut, m_bUnderline,
                      m_nPitchAndFamily, static_cast<int32_t>(m_crColor)})
        ar.WriteInt(v);
}

void ObjectFont::LoadFontFields(CArchive& ar)
{
    ar >> m_strFace;
    int32_t colour = 0;
    for (int32_t* v : {&m_nStyle, &m_nCharset, &m_nSize, &m_nWidthStretch, &m_nFontReserved, &m_bStrikeOut,
                       &m_bUnderline, &m_nPitchAndFamily, &colour})
        *v = ar.ReadInt();
    m_crColor = static_cast<COLORREF>(colour);
}
