// The view's side of the format bar: the style, colour and alignment buttons
// with their enabled and pressed states, the bar's query about the selection
// and the face or size the bar sends.
#include "app/action_dialogs.h"
#include "app/formatbar.h"
#include "app/mxview.h"
#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"

#include <algorithm>

namespace C = UndoActionCodes;

namespace {

// The kind picks the state rule in QueryFormatCommand and the action class in RunFormatCommand.
// Style and reverse differ in the query only; both run as a CFontAction.
enum FormatKind { KindStyle, KindReverse, KindColour, KindAlign };

struct FormatCommand {
    unsigned command;
    int code;
    unsigned nameId;
    FormatKind kind;
};

// Each row ties a button's command to the undo code and name id that its action is built with. A
// new button needs a row here, and a case in QueryFormatCommand if its kind or code is new.
const FormatCommand kFormatCommands[] = {
    {32870, C::Bold, 20337, KindStyle},         {32871, C::Italic, 20338, KindStyle},
    {32872, C::Underline, 20339, KindStyle},    {32878, C::Reverse, 20348, KindReverse},
    {32873, C::ChangeColor, 20347, KindColour}, {32874, C::TextLeft, 20343, KindAlign},
    {32875, C::TextCenter, 20345, KindAlign},   {32876, C::TextRight, 20344, KindAlign},
    {32877, C::TextFull, 20346, KindAlign},
};

const FormatCommand* FindFormatCommand(unsigned command)
{
    for (const FormatCommand& c : kFormatCommands)
        if (c.command == command)
            return &c;
    return nullptr;
}

// The font of an object that counts for the bar: a text, or a barcode whose
// text is shown above or below it.
const ObjectFont* CountingFont(const CDrawObj* o)
{
    if (auto* t = dynamic_cast<const CDrawText*>(o))
        return t;
    if (auto* b = dynamic_cast<const CDrawBarcode*>(o))
        if (b->m_nPlacement >= PlacementAbove)
            return b;
    return nullptr;
}

int AlignmentOf(const CDrawObj* o)
{
    if (auto* t = dynamic_cast<const CDrawText*>(o))
        return t->m_nAlignment;
    if (auto* b = dynamic_cast<const CDrawBarcode*>(o))
        return b->m_nAlignment;
    // An object that is neither text nor barcode gets -1, which no alignment button should match.
    return -1;
}

}  // namespace

bool CMXView::QueryFormatCommand(unsigned c, ViewCommandState& st) const
{
    const FormatCommand* cmd = FindFormatCommand(c);
    // False means the command is not a format button and st is left untouched. True means st was
    // filled in, even if the button ends up disabled.
    if (!cmd)
        return false;
    st = ViewCommandState();
    // Colour has no pressed look, so its checked value stays at the default; the other buttons
    // start unpressed.
    if (cmd->kind != KindColour)
        st.checked = 0;
    if (IsEditLockedOut() || !m_pDoc)
        return true;
    if (cmd->kind == KindColour) {
        // The driver must report exactly 1 for colours, and one object that is not a picture is
        // enough. An empty selection makes any_of false, which disables the button.
        st.enabled = m_pDoc->GetDriverCapability(CapColours, 0) == 1 &&
                     std::any_of(m_selection.begin(), m_selection.end(),
                                 [](const CDrawObj* o) { return o->GetType() != DrawObjPicture; });
        return true;
    }
    if (cmd->kind == KindReverse) {
        const FontCatalog& catalog = m_pDoc->GetFontCatalog();
        const bool residentReverse = m_pDoc->GetDriverCapability(CapReverseText, 0) != 0;
        int counted = 0;
        bool all = true;
        for (const CDrawObj* o : m_selection) {
            const ObjectFont* f = nullptr;
            // Reverse takes a barcode whatever its text placement, unlike the other buttons, which
            // go through CountingFont.
            if (auto* t = dynamic_cast<const CDrawText*>(o))
                f = t;
            else if (auto* b = dynamic_cast<const CDrawBarcode*>(o))
                f = b;
            if (!f)
                continue;
            const FontEntry* entry = catalog.FindFont(f->m_strFace);
            // Skipped are fonts known to the catalog that are not TrueType, unless they are device
            // fonts and the driver can reverse text itself. A face the catalog does not know still
            // counts.
            if (entry && !entry->IsTrueType() && !(entry->IsDeviceFont() && residentReverse))
                continue;
            ++counted;
            all = all && (f->m_nStyle & TextStyleWhiteOnBlack);
        }
        st.enabled = counted > 0;
        st.checked = counted > 0 && all ? 1 : 0;
        return true;
    }
    int counted = 0;
    bool all = true;
    for (const CDrawObj* o : m_selection) {
        const ObjectFont* f = CountingFont(o);
        if (!f)
            continue;
        ++counted;
        switch (cmd->code) {
        case C::Bold: all = all && (f->m_nStyle & TextStyleBold); break;
        case C::Italic: all = all && (f->m_nStyle & TextStyleItalic); break;
        case C::Underline: all = all && f->m_bUnderline; break;
        // The alignment is read as an offset from TextLeft, so the alignment codes must stay
        // consecutive and in the order of the m_nAlignment values.
        default: all = all && AlignmentOf(o) == cmd->code - C::TextLeft; break;
        }
    }
    st.enabled = counted > 0;
    // Pressed means every counted object has the attribute: one bold and one plain text give
    // enabled but not pressed. The count is tested too because all stays true when nothing was
    // counted.
    st.checked = counted > 0 && all ? 1 : 0;
    return true;
}

bool CMXView::RunFormatCommand(unsigned c)
{
    const FormatCommand* cmd = FindFormatCommand(c);
    if (!cmd)
        return false;
    switch (cmd->kind) {
    case KindColour: DoAction(new CColorAction(cmd->nameId, cmd->code, this)); break;
    case KindAlign: DoAction(new CTextAlignAction(cmd->nameId, cmd->code, this)); break;
    default: DoAction(new CFontAction(cmd->nameId, cmd->code, this)); break;
    }
    return true;
}

int CMXView::OnFormatBarNotify(FormatBarInfo& info)
{
    switch (info.code) {
    case kFormatBarQuery:
        OnFormatBarQuery(info);
        return 1;
    case kFormatBarChange:
        OnFormatBarApply(info);
        return 1;
    case kNotifyReturn:
        setFocus();
        return 1;
    default:
        return 0;
    }
}

void CMXView::OnFormatBarQuery(FormatBarInfo& info) const
{
    info.document = m_pDoc;
    for (const CDrawObj* o : m_selection) {
        const ObjectFont* f = CountingFont(o);
        if (!f)
            continue;
        // The caller must pass an empty face and size 0, which stand for nothing seen yet. A line
        // break marks mixed faces and -1 mixed sizes: sizes 10, 12, 12 give 10, then -1, and stay
        // at -1.
        if (info.face.empty())
            info.face = f->m_strFace;
        else if (info.face != f->m_strFace)
            info.face = "\n";
        if (info.size == 0)
            info.size = f->m_nSize;
        else if (info.size != f->m_nSize)
            info.size = -1;
    }
}

void CMXView::OnFormatBarApply(const FormatBarInfo& info)
{
    if (!m_pDoc || IsEditLockedOut())
        return;
    // One notification carries one change. A face wins, and the size is applied only when the face
    // is empty.
    if (!info.face.empty())
        DoAction(new CFontAction(20335, C::ChangeFont, this, info.face, 0));
    else
        DoAction(new CFontAction(20336, C::ChangeFontSize, this, std::string(), info.size));
}
