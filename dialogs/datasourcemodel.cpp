/*
 * Edits the sub-strings of one object on clones, so that nothing reaches the object or its
 * document before Apply. Init clones the object's variables into m_items, links each to the
 * private holder and builds the sorted m_shares; the other methods then work on the item at
 * m_nCurrent. The holder's link keeps a clone alive, so a replacement is linked before the old
 * clone is unlinked, and share entries pointing to a dropped clone are cleared. Apply matches
 * clones to existing variables by id and relinks the object in list order.
 */
#include "dialogs/datasourcemodel.h"

#include "model/document.h"
#include "model/drawobj.h"
#include "model/mxapp.h"
#include "model/variable.h"
#include "model/variable_values.h"
#include "platform/folders.h"
#include "res/strings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <strings.h>

namespace {
constexpr unsigned kFirstDateFormat = 20100;
constexpr unsigned kFirstTimeFormat = 20200;
// Bounds the scan in Samples. The two id ranges start 100 apart, so date ids end at 20199 and
// cannot run into the time ids.
constexpr int kFormatLimit = 100;

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    // The cast matters: isspace is undefined for a negative char, which a byte above 127 can be.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::vector<std::string> Samples(bool date, long long t)
{
    std::vector<std::string> out;
    for (int i = 0; i < kFormatLimit; ++i) {
        const unsigned id = (date ? kFirstDateFormat : kFirstTimeFormat) + unsigned(i);
        // Stopping at the first gap keeps a sample's position equal to its format index, which the
        // page stores as it is.
        if (!HasResString(id))
            break;
        std::string s = date ? FormatDateIndex(i, t) : FormatTimeIndex(i, t);
        std::replace(s.begin(), s.end(), '\n', ' ');
        out.push_back(std::move(s));
    }
    return out;
}
}  // namespace

std::string ShareNameEntry::Name() const
{
    // Without a '|' find gives npos and substr returns the whole text; "Code|A|B" gives "Code".
    return text.substr(0, text.find('|'));
}

std::vector<std::string> ReadFieldConversionLines(const std::string& path)
{
    std::vector<std::string> lines;
    if (path.empty())
        return lines;
    std::ifstream in(path);
    std::string line;
    while (in && std::getline(in, line)) {
        // Trimming also drops the carriage return that getline leaves on a CRLF line, so a blank
        // line there counts as empty too.
        line = Trim(line);
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

std::string FindFieldConversionFile()
{
    return FindDataFile("FieldConvertP.txt");
}

std::vector<std::string> DateFormatSamples(long long t)
{
    return Samples(true, t);
}

std::vector<std::string> TimeFormatSamples(long long t)
{
    return Samples(false, t);
}

// ---- The model ----

CDataSourceModel::CDataSourceModel(CDrawObj& edited) : m_edited(edited), m_pHolder(new CDrawObj) {}

CDataSourceModel::~CDataSourceModel()
{
    // The copy buffer is never linked to the holder, so deleting the holder would not release it.
    delete m_pCopyBuffer;
    CDrawObj::DeleteDrawObj(m_pHolder);
}

CMXDoc* CDataSourceModel::Document() const
{
    return m_edited.GetDocument();
}

CVariable* CDataSourceModel::Current() const
{
    return m_nCurrent >= 0 && m_nCurrent < int(m_items.size()) ? m_items[size_t(m_nCurrent)] : nullptr;
}

void CDataSourceModel::Select(int index)
{
    if (index >= 0 && index < int(m_items.size()))
        m_nCurrent = index;
}

bool CDataSourceModel::HolderUses(const CVariable* v) const
{
    const auto& h = m_pHolder->GetVariables();
    // Compares pointers, not names or ids. That tells a clone of this page from a document
    // variable of the same name.
    return std::find(h.begin(), h.end(), v) != h.end();
}

// The binary search needs m_shares to stay sorted by the full text. An insert shifts later indexes
// and invalidates references to entries, so look them up again afterwards.
void CDataSourceModel::AddShare(const std::string& text, CVariable* data)
{
    // A sorted combo: case-insensitive order, a new text after its equals.
    auto it = std::upper_bound(m_shares.begin(), m_shares.end(), text, [](const std::string& t, const ShareNameEntry& e) {
        return strcasecmp(t.c_str(), e.text.c_str()) < 0;
    });
    m_shares.insert(it, ShareNameEntry{text, data});
}

int CDataSourceModel::FindShareName(const std::string& name) const
{
    // The list is sorted without case but names are matched with case: "Code" and "code" are two
    // names, so this is a plain scan.
    for (size_t i = 0; i < m_shares.size(); ++i)
        if (m_shares[i].Name() == name)
            return int(i);
    return -1;
}

int CDataSourceModel::CurrentShareEntry() const
{
    const CVariable* v = Current();
    return v && !v->m_strName.empty() ? FindShareName(v->m_strName) : -1;
}

void CDataSourceModel::Init(const std::vector<std::string>& lines)
{
    for (CVariable* var : m_edited.GetVariables()) {
        CVariable* c = nullptr;
        if (!var->m_strName.empty()) {
            const int at = FindShareName(var->m_strName);
            // A named variable used twice gets one clone: variables A, B, A give items a, b, a,
            // and an edit at the first position shows at the third. Unnamed variables are cloned
            // separately.
            if (at >= 0 && m_shares[size_t(at)].data && HolderUses(m_shares[size_t(at)].data)) {
                c = m_shares[size_t(at)].data;
            } else {
                c = var->Clone(nullptr);
                AddShare(var->m_strName, c);
            }
        } else {
            c = var->Clone(nullptr);
        }
        m_items.push_back(c);
        m_pHolder->LinkVariable(c);
    }
    // The document's names come after the object's own, so a name used here keeps pointing to the
    // clone being edited. The entries added now hold document variables, which ChooseShareEntry
    // clones before use.
    if (CMXDoc* doc = Document())
        for (CVariable* var : doc->GetVariables())
            if (!var->m_strName.empty() && FindShareName(var->m_strName) < 0)
                AddShare(var->m_strName, var);
    for (const std::string& line : lines) {
        const int at = FindShareName(line.substr(0, line.find('|')));
        if (at < 0) {
            AddShare(line, nullptr);
        } else {
            // A line whose name is already listed replaces that entry's text but keeps its
            // variable. The entry is removed and added again because the longer text may sort
            // elsewhere; the variable is read first, as the erase makes the index stale.
            CVariable* data = m_shares[size_t(at)].data;
            m_shares.erase(m_shares.begin() + at);
            AddShare(line, data);
        }
    }
    m_nCurrent = m_items.empty() ? -1 : 0;
}

bool CDataSourceModel::IsShareNameOwnedHere(const CVariable* v) const
{
    // The name belongs to this object alone if the clone has no second user and the document's
    // variable of that name, if there is one, is used by the edited object only. A name unknown to
    // the document counts as owned.
    if (v->GetUsers().size() > 1)
        return false;
    CMXDoc* doc = Document();
    CVariable* d = doc ? doc->FindVariable(v->m_strName) : nullptr;
    if (!d)
        return true;
    for (CDrawObj* user : d->GetUsers())
        if (user != &m_edited)
            return false;
    return true;
}

void CDataSourceModel::OldNameUpdate(CVariable* current)
{
    // Drops the share entry of a name nobody else uses once its sub-string is replaced or deleted.
    // It reads the clone's name and users, so callers run it before they unlink the clone.
    if (!current || current->m_strName.empty() || !IsShareNameOwnedHere(current))
        return;
    const int at = FindShareName(current->m_strName);
    if (at < 0)
        return;
    // A name padded to a minimum length stays offered (choosing it again
    // makes a fresh variable from the entry); others go with their variable.
    if (current->m_nFormatFlags & FormatPadToMinimum)
        m_shares[size_t(at)].data = nullptr;
    else
        m_shares.erase(m_shares.begin() + at);
}

void CDataSourceModel::ReplaceCurrent(CVariable* v)
{
    CVariable* old = Current();
    if (!old)
        return;
    // Every list item standing for the old clone is this one's sub-string.
    m_items[size_t(m_nCurrent)] = v;
    // Linked before the old clone is released, so the new one has a user from the start.
    m_pHolder->LinkVariable(v);
    OldNameUpdate(old);
    // The holder links a clone once per list item, so a clone shown at
    // another position too stays alive.
    m_pHolder->UnlinkVariable(old);
    // The old clone may be gone by now, so only its address is compared. An entry left pointing to
    // it would be followed by the next choice of that name.
    for (ShareNameEntry& e : m_shares)
        if (e.data == old && !HolderUses(old))
            e.data = nullptr;
}

void CDataSourceModel::ChooseShareEntry(int index)
{
    if (index < 0 || index >= int(m_shares.size()) || !Current())
        return;
    ShareNameEntry& entry = m_shares[size_t(index)];
    // Three cases follow: no variable yet (a conversion line) makes a new fixed one, a document
    // variable is cloned, and a clone already linked to the holder is shared as it is.
    CVariable* v = entry.data;
    if (v == Current())
        return;
    if (!v) {
        v = new CVariable(int(SourceFixed));
        v->SetDocument(Document());
        v->m_strName = entry.Name();
        // The value takes the whole line while the name stops at the first '|': "Code|A|B" gives
        // name "Code" and value "Code|A|B".
        v->m_strValue = entry.text;
        v->m_nFormatFlags = FormatFromFieldConversion;
        entry.data = v;
    } else if (!HolderUses(v)) {
        v = v->Clone(nullptr);  // keeps the id: it stands for the document's variable
        entry.data = v;
    }
    // Nothing may use entry after this call, since OldNameUpdate can erase from m_shares.
    ReplaceCurrent(v);
}

void CDataSourceModel::CommitTypedShareName(const std::string& text)
{
    CVariable* cur = Current();
    if (!cur)
        return;
    const std::string name = text.substr(0, text.find('|'));
    if (name.empty()) {
        if (cur->m_strName.empty())
            return;
        // Clearing the name detaches the sub-string. The change goes to a fresh clone with id 0,
        // so Apply adds a new variable instead of overwriting the shared one.
        CVariable* c = cur->Clone(nullptr);
        c->m_strName.clear();
        c->m_nId = 0;
        ReplaceCurrent(c);
        return;
    }
    if (name == cur->m_strName)
        return;
    const int at = FindShareName(name);
    if (at >= 0) {
        // Typing a name that exists joins its variable, just as choosing it from the list does;
        // the current value is not carried over.
        ChooseShareEntry(at);
        return;
    }
    if (cur->m_strName.empty()) {
        cur->m_strName = name;
        AddShare(name, cur);
        return;
    }
    CVariable* c = cur->Clone(nullptr);
    c->m_strName = name;
    c->m_nId = 0;
    ReplaceCurrent(c);
}

// ---- Tool bar ----

void CDataSourceModel::New()
{
    auto* v = new CVariable(int(SourceFixed));
    v->SetDocument(Document());
    m_items.push_back(v);
    m_pHolder->LinkVariable(v);
    m_nCurrent = int(m_items.size()) - 1;
}

void CDataSourceModel::Copy()
{
    if (!Current())
        return;
    delete m_pCopyBuffer;
    // A separate clone, so later edits to the source or its deletion leave the buffer unchanged.
    m_pCopyBuffer = Current()->Clone(nullptr);
}

void CDataSourceModel::Paste()
{
    if (!m_pCopyBuffer)
        return;
    // Pasting clones the buffer again, so it can be pasted repeatedly. Without id and name, each
    // copy is a variable of its own.
    CVariable* c = m_pCopyBuffer->Clone(nullptr);
    c->m_nId = 0;
    c->m_strName.clear();
    const int at = m_nCurrent < 0 ? 0 : m_nCurrent;
    // Inserts before the current item and keeps the index, which selects the copy: x, y with y
    // current become x, copy, y with index 1.
    m_items.insert(m_items.begin() + at, c);
    m_pHolder->LinkVariable(c);
    m_nCurrent = at;
}

bool CDataSourceModel::CanDelete() const
{
    return m_items.size() > 1;
}

bool CDataSourceModel::CanMoveUp() const
{
    return m_items.size() > 1 && m_nCurrent > 0;
}

bool CDataSourceModel::CanMoveDown() const
{
    return m_items.size() > 1 && m_nCurrent >= 0 && m_nCurrent < int(m_items.size()) - 1;
}

void CDataSourceModel::Delete()
{
    if (!CanDelete())
        return;
    // Fetched before the erase, after which the same index means the following item.
    CVariable* cur = Current();
    m_items.erase(m_items.begin() + m_nCurrent);
    // Deleting the last of three items leaves index 2 with two items, so it drops to 1.
    if (m_nCurrent >= int(m_items.size()))
        m_nCurrent = int(m_items.size()) - 1;
    OldNameUpdate(cur);
    m_pHolder->UnlinkVariable(cur);
    for (ShareNameEntry& e : m_shares)
        if (e.data == cur && !HolderUses(cur))
            e.data = nullptr;
}

void CDataSourceModel::MoveUp()
{
    if (!CanMoveUp())
        return;
    std::swap(m_items[size_t(m_nCurrent)], m_items[size_t(m_nCurrent - 1)]);
    --m_nCurrent;
}

void CDataSourceModel::MoveDown()
{
    if (!CanMoveDown())
        return;
    std::swap(m_items[size_t(m_nCurrent)], m_items[size_t(m_nCurrent + 1)]);
    ++m_nCurrent;
}

// ---- Per-kind settings ----

void CDataSourceModel::SetKind(int kind)
{
    if (CVariable* v = Current())
        v->m_nKind = std::clamp(kind, 0, 6);
}

void CDataSourceModel::SetFormatIndex(int index)
{
    if (CVariable* v = Current()) {
        v->m_nFormatIndex = index;
        RecomputeClockValue();
    }
}

void CDataSourceModel::RecomputeClockValue()
{
    CVariable* v = Current();
    if (!v || (v->m_nKind != SourceDate && v->m_nKind != SourceTime))
        return;
    const LocalSeconds now = LabelClockNow();
    // Dates use whole days only, cut toward zero: an offset of 90000 seconds counts as 86400. An
    // offset of some hours left from the time kind therefore does not move a date.
    if (v->m_nKind == SourceDate)
        v->m_strValue =
            CutAtFirstLineFeed(FormatDateIndex(v->m_nFormatIndex, now + int64_t(v->m_nOffset) / 86400 * 86400));
    else
        v->m_strValue = CutAtFirstLineFeed(FormatTimeIndex(v->m_nFormatIndex, now + v->m_nOffset));
}

bool CDataSourceModel::SetDateOffset(int days)
{
    CVariable* v = Current();
    if (!v || days < -9999 || days > 9999)
        return false;
    // The largest offset, 9999 days, is 863913600 seconds and fits a 32-bit int.
    v->m_nOffset = days * 86400;
    RecomputeClockValue();
    return true;
}

bool CDataSourceModel::SetTimeOffset(int hours, int minutes)
{
    CVariable* v = Current();
    if (!v || hours < -23 || hours > 23 || minutes < -59 || minutes > 59)
        return false;
    // The signs add up: -1 hour and 30 minutes give -1800 seconds.
    v->m_nOffset = hours * 3600 + minutes * 60;
    RecomputeClockValue();
    return true;
}

void CDataSourceModel::SetDatabaseField(const std::string& name, int column)
{
    CVariable* v = Current();
    if (!v)
        return;
    v->m_strDatabaseField = name + "\n" + std::to_string(column);
    CMXDoc* doc = Document();
    // With a negative record count only the reference is stored, and the value shown before stays.
    if (doc && doc->GetRecordCount() >= 0) {
        v->SetDocument(doc);
        v->m_strValue = v->GetDatabaseFieldText(nullptr);
    }
}

void CDataSourceModel::SetValue(const std::string& value)
{
    if (CVariable* v = Current())
        v->m_strValue = value;
}

void CDataSourceModel::SetPrompt(const std::string& prompt)
{
    CVariable* v = Current();
    if (v && (v->m_nKind == SourceKeyboard ||
              (v->m_nKind == SourceSerial && (v->m_nFormatFlags & FormatPromptSerialStart))))
        v->m_strPrompt = prompt;
}

void CDataSourceModel::RecomputeScripts()
{
    CVariable* cur = Current();
    // A change matters to scripts only under a name that is a valid identifier. A script that is
    // itself current is skipped; the page evaluates it directly after its advanced settings
    // change.
    if (!cur || cur->m_nKind == SourceScript || !CMXApp::IsValidIdentifier(cur->m_strName))
        return;
    std::vector<CVariable*> list;
    for (const ShareNameEntry& e : m_shares)
        list.push_back(e.data);
    for (CVariable* v : m_items)
        if (v->m_nKind == SourceScript)
            v->EvaluateScript(&list);
}

// ---- Sample ----

std::string CDataSourceModel::DisplayText(CVariable* v) const
{
    return v ? v->GetDisplayText(nullptr, 0) : std::string();
}

std::string CDataSourceModel::Sample(int* selStart, int* selEnd) const
{
    std::string out;
    int start = 0, end = 0;
    for (CVariable* v : m_items) {
        const std::string t = DisplayText(v);
        if (v == Current()) {
            // Offsets count bytes of the joined string: "AB" followed by a current "123" gives 2
            // and 5.
            start = int(out.size());
            end = start + int(t.size());
        }
        out += t;
    }
    if (selStart)
        *selStart = start;
    if (selEnd)
        *selEnd = end;
    return out;
}

// ---- OK ----

void CDataSourceModel::Apply()
{
    CMXDoc* doc = Document();
    auto* second = new CDrawObj;
    // Loops over a copy, because unlinking changes the object's own list. The temporary object
    // holds the old variables so that they survive until the clones are matched to them.
    for (CVariable* var : std::vector<CVariable*>(m_edited.GetVariables())) {
        second->LinkVariable(var);
        m_edited.UnlinkVariable(var);
    }
    for (CVariable* c : m_items) {
        if (c->m_nId > 0) {
            CVariable* s = nullptr;
            for (CVariable* old : second->GetVariables())
                if (old->HasSameId(*c)) {
                    s = old;
                    break;
                }
            if (!s && doc)
                for (CVariable* dv : doc->GetVariables())
                    if (dv->HasSameId(*c)) {
                        s = dv;
                        break;
                    }
            if (s) {
                // They can be the same when one new clone stands at two positions and the first
                // pass has already put it in the document.
                if (s != c) {
                    s->CopyFrom(*c);
                    s->SetDocument(doc);
                }
                m_edited.LinkVariable(s);
                continue;
            }
            // The variable it stood for is gone: it joins as a new one.
        }
        if (doc)
            doc->AddVariable(c);
        m_edited.LinkVariable(c);
    }
    // Deleted last, since until the loop ends it may be the only user of an old variable that a
    // later item still needs.
    CDrawObj::DeleteDrawObj(second);
}
