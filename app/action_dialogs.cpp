#include "app/action_dialogs.h"

#include "app/action_geometry.h"
#include "model/drawbarcode.h"
#include "model/drawshapes.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "print/prndriver.h"

#include <algorithm>
#include <set>

namespace C = UndoActionCodes;

namespace {
ActionDialogs* g_dialogs = nullptr;

// The users of the variables, each once, in the order met.
void AddUsers(const CVariable* var, std::vector<CDrawObj*>& out)
{
    for (CDrawObj* user : var->GetUsers())
        if (std::find(out.begin(), out.end(), user) == out.end())
            out.push_back(user);
}
}  // namespace

ActionDialogs* SetActionDialogs(ActionDialogs* dialogs)
{
    std::swap(g_dialogs, dialogs);
    return dialogs;
}

ActionDialogs* GetActionDialogs()
{
    return g_dialogs;
}

// ---- CModifyPropertyAction ----

CModifyPropertyAction::CModifyPropertyAction(unsigned nameId, int code, DocumentView* view)
    : CViewAction(nameId, code, view)
{
    if (m_selPositions.empty())
        return;
    m_nPosition = m_selPositions.front();
    if (CDrawObj* obj = ObjectAt(m_nPosition)) {
        m_old.clone = obj->Clone(nullptr);
        Capture(m_old, *obj);
    }
}

CModifyPropertyAction::~CModifyPropertyAction()
{
    CDrawObj::DeleteDrawObj(m_old.clone);
    CDrawObj::DeleteDrawObj(m_new.clone);
}

void CModifyPropertyAction::Capture(State& state, CDrawObj& obj) const
{
    state.variables.clear();
    state.links.clear();
    const auto& used = obj.GetVariables();
    const auto& all = m_pDoc->GetVariables();
    for (size_t i = 0; i < all.size(); ++i)
        if (std::find(used.begin(), used.end(), all[i]) != used.end())
            state.variables.emplace_back(int(i), std::unique_ptr<CVariable>(all[i]->Clone(nullptr)));
    for (CVariable* var : used)
        state.links.push_back(m_pDoc->GetVariableIndex(var));
    state.script = m_pDoc->GetLabelFormat().GetSetting(kSettingLabelScript);
}

std::vector<CDrawObj*> CModifyPropertyAction::Affected(CDrawObj& obj) const
{
    std::vector<CDrawObj*> out{&obj};
    for (CVariable* var : obj.GetVariables())
        if (!var->m_strName.empty() && var->GetUsers().size() > 1)
            AddUsers(var, out);
    return out;
}

void CModifyPropertyAction::FollowUp(CDrawObj& obj)
{
    std::vector<CDrawObj*> affected = Affected(obj);
    m_pDoc->RunScriptEvents(&affected);
    for (CDrawObj* o : affected)
        o->UpdateBounds();
    RepaintAll();
}

bool CModifyPropertyAction::Do()
{
    CDrawObj* obj = ObjectAt(m_nPosition);
    if (!obj || !m_old.clone)
        return false;
    ActionDialogs* dialogs = GetActionDialogs();
    const bool ok = dialogs && dialogs->RunObjectSheet(*obj, View());
    const std::string script = m_pDoc->GetLabelFormat().GetSetting(kSettingLabelScript);
    if (!ok && script == m_old.script)
        return false;
    if (!m_old.clone->IsEqual(*obj))
        m_new.clone = obj->Clone(nullptr);
    Capture(m_new, *obj);
    bool same = !m_new.clone && m_new.links == m_old.links && m_new.variables.size() == m_old.variables.size() &&
                m_new.script == m_old.script;
    for (size_t i = 0; same && i < m_new.variables.size(); ++i)
        same = m_new.variables[i].first == m_old.variables[i].first &&
               m_new.variables[i].second->IsEqual(*m_old.variables[i].second);
    if (same)
        return false;
    FollowUp(*obj);
    return true;
}

void CModifyPropertyAction::Apply(const State& state)
{
    CDrawObj* obj = ObjectAt(m_nPosition);
    if (!obj)
        return;
    if (m_new.clone && state.clone)
        obj->CopyFrom(*state.clone);
    for (CVariable* var : std::vector<CVariable*>(obj->GetVariables()))
        obj->UnlinkVariable(var);
    for (const auto& [p, clone] : state.variables) {
        CVariable* cur = m_pDoc->GetVariableAt(p);
        const bool sameVariable =
            cur && (cur->m_nId == clone->m_nId || (!clone->m_strName.empty() && clone->m_strName == cur->m_strName));
        if (sameVariable) {
            cur->CopyFrom(*clone);
            cur->SetDocument(m_pDoc);
        } else {
            InsertVariableKeepingId(clone->Clone(nullptr), p);
        }
    }
    for (int p : state.links)
        obj->LinkVariable(m_pDoc->GetVariableAt(p));
    m_pDoc->GetLabelFormat().SetSetting(kSettingLabelScript, state.script);
    FollowUp(*obj);
}

bool CModifyPropertyAction::Undo()
{
    Apply(m_old);
    return true;
}

bool CModifyPropertyAction::Redo()
{
    Apply(m_new);
    return true;
}

// ---- CChangeDataAction ----

CChangeDataAction::CChangeDataAction(unsigned nameId, int code, DocumentView* view) : CViewAction(nameId, code, view)
{
    if (m_selPositions.empty())
        return;
    m_nPosition = m_selPositions.front();
    if (CDrawObj* obj = ObjectAt(m_nPosition))
        for (CVariable* var : obj->GetVariables())
            m_entries.push_back(
                {m_pDoc->GetVariableIndex(var), var->m_nKind, var->m_strName, var->m_strValue, var->m_strValue});
}

void CChangeDataAction::Set(bool newValues)
{
    std::vector<CDrawObj*> users;
    for (const Entry& e : m_entries) {
        if (e.oldValue == e.newValue)
            continue;
        if (CVariable* var = m_pDoc->GetVariableAt(e.position)) {
            var->m_strValue = newValues ? e.newValue : e.oldValue;
            AddUsers(var, users);
        }
    }
    m_pDoc->RunScriptEvents(&users);
    for (CDrawObj* o : users)
        o->UpdateBounds();
    RepaintAll();
}

bool CChangeDataAction::Do()
{
    CDrawObj* obj = ObjectAt(m_nPosition);
    ActionDialogs* dialogs = GetActionDialogs();
    if (!obj || !dialogs || m_entries.empty())
        return false;
    std::vector<VarOrderEntry> list;
    for (size_t i = 0; i < m_entries.size(); ++i)
        list.push_back({int(i), m_entries[i].kind, m_entries[i].name, m_entries[i].newValue,
                        m_pDoc->GetVariableAt(m_entries[i].position)});
    if (!dialogs->RunChangeData(*obj, list) || list.size() != m_entries.size())
        return false;
    bool changed = false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i].newValue = list[i].text;
        changed |= m_entries[i].newValue != m_entries[i].oldValue;
    }
    if (!changed)
        return false;
    Set(true);
    return true;
}

bool CChangeDataAction::Undo()
{
    Set(false);
    return true;
}

bool CChangeDataAction::Redo()
{
    Set(true);
    return true;
}

// ---- CLabelSetupAction ----

CLabelSetupAction::CLabelSetupAction(unsigned nameId, int code, DocumentView* view) : CRecordEditAction(nameId, code, view)
{
    if (m_pDoc)
        Keep(m_pDoc->GetLabelFormat());
}

bool CLabelSetupAction::Edit(CLabelFormat& working)
{
    DocumentDialogs* dialogs = GetDocumentDialogs();
    return dialogs && dialogs->RunLabelSetup(working);
}

void CLabelSetupAction::Apply(const CLabelFormat& format)
{
    m_pDoc->GetLabelFormat().CopyFrom(format);
    m_pDoc->RebuildBackgroundObjects();
    m_pDoc->OnPrinterChanged();
    RepaintAll();
    FitLabelInAllViews();
}

// ---- CDatabaseSetupAction ----

CDatabaseSetupAction::CDatabaseSetupAction(unsigned nameId, int code, DocumentView* view)
    : CRecordEditAction(nameId, code, view)
{
    if (m_pDoc)
        Keep(m_pDoc->GetLabelFormat().m_dataSource);
}

bool CDatabaseSetupAction::Edit(DataSourceBinding& working)
{
    if (m_nCode == C::DeleteDatabase) {
        working = DataSourceBinding();
        working.kind = 1;
        return true;
    }
    ActionDialogs* dialogs = GetActionDialogs();
    return dialogs && dialogs->RunDatabaseSetup(*m_pDoc, working);
}

void CDatabaseSetupAction::Apply(const DataSourceBinding& binding)
{
    m_pDoc->GetLabelFormat().m_dataSource = binding;
    DocumentDialogs* dialogs = GetDocumentDialogs();
    if (dialogs)
        dialogs->BeginWaitCursor();
    m_pDoc->OpenDataSource(true);
    if (dialogs)
        dialogs->EndWaitCursor();
}

// ---- CPromptInputAction ----

CPromptInputAction::CPromptInputAction(unsigned nameId, int code, DocumentView* view)
    : CViewAction(nameId, code, view)
{
    CollectEntries();
}

CPromptInputAction::CPromptInputAction(unsigned nameId, int code, CMXDoc* doc) : CViewAction(nameId, code, nullptr)
{
    m_pDoc = doc;
    CollectEntries();
}

void CPromptInputAction::CollectEntries()
{
    if (!m_pDoc)
        return;
    const auto& all = m_pDoc->GetVariables();
    for (size_t i = 0; i < all.size(); ++i) {
        const CVariable* v = all[i];
        const bool prompted = v->m_nKind == SourceKeyboard ||
                              (v->m_nKind == SourceSerial && (v->m_nFormatFlags & FormatPromptSerialStart));
        if (prompted)
            m_entries.push_back({int(i), v->m_strPrompt, v->m_strValue, {}});
    }
}

void CPromptInputAction::Set(bool newValues)
{
    for (const Entry& e : m_entries) {
        if (e.oldValue == e.newValue)
            continue;
        if (CVariable* var = m_pDoc->GetVariableAt(e.position)) {
            var->m_strValue = newValues ? e.newValue : e.oldValue;
            var->UpdateUsers();
        }
    }
    RepaintAll();
}

bool CPromptInputAction::Do()
{
    ActionDialogs* dialogs = GetActionDialogs();
    if (m_entries.empty() || !dialogs)
        return false;
    std::vector<PromptInputEntry> list;
    for (const Entry& e : m_entries)
        list.push_back({e.position, e.prompt, e.oldValue});
    if (!dialogs->RunPromptInput(*m_pDoc, list) || list.size() != m_entries.size())
        return false;
    bool changed = false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        m_entries[i].newValue = list[i].value;
        changed |= m_entries[i].newValue != m_entries[i].oldValue;
    }
    if (!changed)
        return false;
    Set(true);
    return true;
}

bool CPromptInputAction::Undo()
{
    Set(false);
    return true;
}

bool CPromptInputAction::Redo()
{
    Set(true);
    return true;
}

// ---- CSerialAdvanceAction ----

CSerialAdvanceAction::CSerialAdvanceAction(unsigned nameId, int code, DocumentView* view)
    : CViewAction(nameId, code, view)
{
    if (!m_pDoc)
        return;
    m_nQuantity = m_pDoc->GetLabelFormat().m_nQuantity;
    if (const CPrnDriver* driver = GetPrnDriver(*m_pDoc))
        m_nTotalLabels = driver->GetTotalLabels();
}

CSerialAdvanceAction::CSerialAdvanceAction(unsigned nameId, int code, DocumentView* view, int quantity,
                                           int totalLabels)
    : CViewAction(nameId, code, view), m_nQuantity(quantity), m_nTotalLabels(totalLabels)
{
}

CSerialAdvanceAction::CSerialAdvanceAction(unsigned nameId, int code, CMXDoc* doc, int quantity, int totalLabels)
    : CViewAction(nameId, code, nullptr), m_nQuantity(quantity), m_nTotalLabels(totalLabels)
{
    m_pDoc = doc;
}

void CSerialAdvanceAction::Refresh(std::vector<CDrawObj*>& users)
{
    m_pDoc->RunScriptEvents(&users);
    for (CDrawObj* o : users)
        o->UpdateBounds();
    RepaintAll();
}

bool CSerialAdvanceAction::Do()
{
    if (!m_pDoc)
        return false;
    CLabelFormat& format = m_pDoc->GetLabelFormat();
    const int records = m_pDoc->GetRecordCount();
    m_nOldRecord = format.m_nStartRecord;
    m_saved.clear();
    if (records != -1) {
        const long long next = (long long)format.m_nStartRecord + std::max(m_nQuantity, 0);
        format.m_nStartRecord = int(std::min<long long>(next, std::max(records, 1)));
    }
    std::vector<CDrawObj*> users;
    const std::vector<CVariable*> all = m_pDoc->GetVariables();
    for (size_t i = 0; i < all.size(); ++i) {
        CVariable* var = all[i];
        if (var->m_nKind != SourceSerial && var->m_nKind != SourceDatabase)
            continue;
        m_saved.push_back({int(i), var->m_strValue});
        if (var->m_nKind == SourceSerial)
            var->AdvanceSerial(PrintPosition(m_nTotalLabels, m_nQuantity, 0));
        else
            var->RefreshDatabaseValue();
        AddUsers(var, users);
    }
    Refresh(users);
    return true;
}

bool CSerialAdvanceAction::Undo()
{
    if (!m_pDoc)
        return false;
    m_pDoc->GetLabelFormat().m_nStartRecord = m_nOldRecord;
    std::vector<CDrawObj*> users;
    for (const Saved& s : m_saved) {
        if (CVariable* var = m_pDoc->GetVariableAt(s.position)) {
            var->m_strValue = s.value;
            AddUsers(var, users);
        }
    }
    Refresh(users);
    return true;
}

// ---- CVarOrderAction ----

CVarOrderAction::CVarOrderAction(unsigned nameId, int code, DocumentView* view) : CViewAction(nameId, code, view)
{
    if (!m_pDoc)
        return;
    const auto& all = m_pDoc->GetVariables();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->IsPrompted())
            m_entries.push_back({int(i), all[i]});
}

bool CVarOrderAction::Do()
{
    ActionDialogs* dialogs = GetActionDialogs();
    if (!dialogs || m_entries.size() < 2)
        return false;
    std::vector<VarOrderEntry> list;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        CVariable* v = m_entries[i].variable;
        list.push_back({int(i), v->m_nKind, v->m_strName, v->m_strValue, v});
    }
    if (!dialogs->RunVarOrder(list) || list.size() != m_entries.size())
        return false;
    // Only a permutation of the same variables is taken.
    std::set<CVariable*> before, after;
    for (const Entry& e : m_entries)
        before.insert(e.variable);
    for (const VarOrderEntry& e : list)
        after.insert(e.variable);
    if (before != after)
        return false;
    bool changed = false;
    auto& vars = m_pDoc->m_variables;
    for (size_t k = 0; k < m_entries.size(); ++k)
        if (list[k].variable != m_entries[k].variable) {
            vars[size_t(m_entries[k].position)] = list[k].variable;
            changed = true;
        }
    // The order is stored with the label, so the document has changed; the
    // history keeps no step for it.
    if (changed)
        m_pDoc->SetModifiedFlag(true);
    return false;
}

// ---- CFontAction ----

bool CFontAction::GetFontFields(const CDrawObj& obj, FontFields& out)
{
    if (const auto* text = dynamic_cast<const CDrawText*>(&obj)) {
        out = {text->m_strFace, text->m_nCharset, text->m_nSize, text->m_nWidthStretch, text->m_nStyle,
               text->m_bUnderline};
        return true;
    }
    if (const auto* barcode = dynamic_cast<const CDrawBarcode*>(&obj)) {
        out = {barcode->m_strFace, barcode->m_nCharset, barcode->m_nSize, barcode->m_nWidthStretch,
               barcode->m_nStyle, barcode->m_bUnderline};
        return true;
    }
    return false;
}

void CFontAction::SetFontFields(CDrawObj& obj, const FontFields& f)
{
    if (auto* barcode = dynamic_cast<CDrawBarcode*>(&obj)) {
        barcode->m_strFace = f.face;
        barcode->m_nCharset = f.charset;
        barcode->m_nSize = f.size;
        barcode->m_nWidthStretch = f.stretch;
        barcode->m_nStyle = f.style;
        barcode->m_bUnderline = f.underline;
        return;
    }
    auto* text = dynamic_cast<CDrawText*>(&obj);
    if (!text)
        return;
    text->m_strFace = f.face;
    text->m_nCharset = f.charset;
    text->m_nSize = f.size;
    text->m_nWidthStretch = f.stretch;
    text->m_nStyle = f.style;
    text->m_bUnderline = f.underline;
}

CFontAction::CFontAction(unsigned nameId, int code, DocumentView* view, const std::string& face, int sizeHundredths)
    : CViewAction(nameId, code, view), m_strFace(face), m_nSize(sizeHundredths)
{
    for (int32_t pos : m_selPositions) {
        Entry e{pos, {}, {}};
        CDrawObj* obj = ObjectAt(pos);
        if (!obj || !GetFontFields(*obj, e.saved))
            continue;
        e.rect = obj->m_position;
        // A barcode takes part with its text shown above or below, and for
        // Reverse whatever its placement.
        if (const auto* barcode = dynamic_cast<const CDrawBarcode*>(obj))
            if (code != C::Reverse && barcode->m_nPlacement != PlacementAbove &&
                barcode->m_nPlacement != PlacementBelow)
                continue;
        m_entries.push_back(e);
    }
}

bool CFontAction::Do()
{
    if (m_entries.empty())
        return false;
    // No face, or a size no text can have (nothing typed, zero, beyond the
    // largest size a stored text may hold): nothing changes.
    if (m_nCode == C::ChangeFont && m_strFace.empty())
        return false;
    if (m_nCode == C::ChangeFontSize && (m_nSize <= 0 || m_nSize > CDrawText::kMaxFontSize))
        return false;
    bool allBold = true, allItalic = true, allUnderlined = true, allReversed = true;
    for (const Entry& e : m_entries) {
        allBold &= (e.saved.style & TextStyleBold) != 0;
        allItalic &= (e.saved.style & TextStyleItalic) != 0;
        allReversed &= (e.saved.style & TextStyleWhiteOnBlack) != 0;
        allUnderlined &= e.saved.underline != 0;
    }
    const FontCatalog& fonts = m_pDoc->GetFontCatalog();
    auto toggle = [](int32_t& style, int bit, bool clear) { style = clear ? (style & ~bit) : (style | bit); };
    bool changed = false;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        CDrawObj* obj = ObjectAt(it->position);
        FontFields f;
        if (!obj || !GetFontFields(*obj, f))
            continue;
        switch (m_nCode) {
        case C::ChangeFont:
            // A face the catalogue lacks is taken as it is, with its charset and size.
            f.face = m_strFace;
            if (const FontEntry* entry = fonts.FindFont(m_strFace)) {
                if (entry->GetCharsetName(f.charset).empty())
                    f.charset = entry->GetCharsetEntry(0).GetCharset();
                if (!entry->IsTrueType())
                    f.size = entry->NearestSizeTenths(RoundedQuotient(f.size, 10), m_pDoc);
            }
            break;
        case C::ChangeFontSize:
            if (const FontEntry* entry = fonts.FindFont(f.face); entry && !entry->IsTrueType())
                f.size = entry->NearestSizeTenths(RoundedQuotient(m_nSize, 10), m_pDoc);
            else
                f.size = m_nSize;
            break;
        case C::Bold:
            toggle(f.style, TextStyleBold, allBold);
            break;
        case C::Italic:
            toggle(f.style, TextStyleItalic, allItalic);
            break;
        case C::Reverse:
            toggle(f.style, TextStyleWhiteOnBlack, allReversed);
            break;
        case C::Underline:
            f.underline = allUnderlined ? 0 : 1;
            break;
        default:
            return false;
        }
        FontFields before;
        GetFontFields(*obj, before);
        changed = changed || f.face != before.face || f.charset != before.charset || f.size != before.size ||
                  f.stretch != before.stretch || f.style != before.style || f.underline != before.underline;
        SetFontFields(*obj, f);
        obj->RefreshAndInvalidate();
    }
    // The same face or size again (a box of the format bar left as it was):
    // no step, and the document is not marked changed.
    return changed;
}

bool CFontAction::Undo()
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (CDrawObj* obj = ObjectAt(it->position)) {
            SetFontFields(*obj, it->saved);
            obj->m_position = it->rect;
            obj->RefreshAndInvalidate();
            if (obj->m_position != it->rect) {
                obj->m_position = it->rect;
                obj->InvalidateObject();
            }
        }
    return true;
}

// ---- CTextAlignAction ----

namespace {
bool ShowsTextAboveOrBelow(const CDrawBarcode& barcode)
{
    return barcode.m_nPlacement == PlacementAbove || barcode.m_nPlacement == PlacementBelow;
}
}  // namespace

CTextAlignAction::CTextAlignAction(unsigned nameId, int code, DocumentView* view) : CViewAction(nameId, code, view)
{
    for (int32_t pos : m_selPositions)
        if (CDrawObj* obj = ObjectAt(pos)) {
            Entry e{pos, 0, obj->m_position};
            if (const auto* text = dynamic_cast<const CDrawText*>(obj))
                e.alignment = text->m_nAlignment;
            else if (const auto* barcode = dynamic_cast<const CDrawBarcode*>(obj))
                e.alignment = barcode->m_nAlignment;
            m_entries.push_back(e);
        }
}

bool CTextAlignAction::Do()
{
    if (m_entries.empty() || m_nCode < C::TextLeft || m_nCode > C::TextFull)
        return false;
    const int alignment = m_nCode - C::TextLeft;  // 0 left, 1 right, 2 centre, 3 full
    bool changed = false;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (CDrawObj* obj = ObjectAt(it->position)) {
            if (auto* text = dynamic_cast<CDrawText*>(obj)) {
                changed = changed || text->m_nAlignment != alignment;
                text->m_nAlignment = alignment;
            } else if (auto* barcode = dynamic_cast<CDrawBarcode*>(obj); barcode && ShowsTextAboveOrBelow(*barcode)) {
                changed = changed || barcode->m_nAlignment != alignment;
                barcode->m_nAlignment = alignment;
            }
            obj->Refresh();
        }
    RepaintAll();
    // Every object had the alignment already: no step.
    return changed;
}

bool CTextAlignAction::Undo()
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (CDrawObj* obj = ObjectAt(it->position)) {
            if (auto* text = dynamic_cast<CDrawText*>(obj)) {
                text->m_nAlignment = it->alignment;
                text->m_position = it->rect;
            } else if (auto* barcode = dynamic_cast<CDrawBarcode*>(obj); barcode && ShowsTextAboveOrBelow(*barcode)) {
                barcode->m_nAlignment = it->alignment;
            }
            obj->Refresh();
        }
    RepaintAll();
    return true;
}

// ---- CColorAction ----

CColorAction::CColorAction(unsigned nameId, int code, DocumentView* view) : CViewAction(nameId, code, view)
{
    for (int32_t pos : m_selPositions) {
        CDrawObj* obj = ObjectAt(pos);
        Entry e{pos};
        if (auto* line = dynamic_cast<CDrawLine*>(obj))
            e.oldColour = line->m_crColor;
        else if (auto* text = dynamic_cast<CDrawText*>(obj))
            e.oldColour = text->m_crColor;
        else if (auto* barcode = dynamic_cast<CDrawBarcode*>(obj))
            e.oldColour = barcode->m_crColor;
        else if (auto* rect = dynamic_cast<CDrawRect*>(obj)) {
            e.oldColour = rect->m_crOutline;
            e.oldFill = rect->m_crFill;
        } else {
            continue;
        }
        e.newColour = e.oldColour;
        e.newFill = e.oldFill;
        m_entries.push_back(e);
    }
}

void CColorAction::Set(bool newColours)
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        CDrawObj* obj = ObjectAt(it->position);
        if (auto* line = dynamic_cast<CDrawLine*>(obj))
            line->m_crColor = newColours ? it->newColour : it->oldColour;
        else if (auto* text = dynamic_cast<CDrawText*>(obj)) {
            text->m_crColor = newColours ? it->newColour : it->oldColour;
        } else if (auto* barcode = dynamic_cast<CDrawBarcode*>(obj)) {
            barcode->m_crColor = newColours ? it->newColour : it->oldColour;
        } else if (auto* rect = dynamic_cast<CDrawRect*>(obj)) {
            rect->m_crOutline = newColours ? it->newColour : it->oldColour;
            rect->m_crFill = newColours ? it->newFill : it->oldFill;
        } else {
            continue;
        }
        obj->InvalidateObject();
    }
}

bool CColorAction::Do()
{
    ActionDialogs* dialogs = GetActionDialogs();
    if (m_entries.empty() || !dialogs)
        return false;
    COLORREF colour = m_entries.front().oldColour;
    if (!dialogs->RunColorDialog(colour))
        return false;
    bool changed = false;
    for (Entry& e : m_entries) {
        e.newColour = colour;
        // Only a filled rectangle takes the colour as its fill.
        auto* rect = dynamic_cast<CDrawRect*>(ObjectAt(e.position));
        e.newFill = rect && rect->m_bFill ? colour : e.oldFill;
        changed = changed || e.newColour != e.oldColour || e.newFill != e.oldFill;
    }
    // The colours every object has already: no step.
    if (!changed)
        return false;
    Set(true);
    return true;
}

bool CColorAction::Undo()
{
    Set(false);
    return true;
}

bool CColorAction::Redo()
{
    // Redo gives every object the colour Do gave it, reversed texts included.
    Set(true);
    return true;
}
