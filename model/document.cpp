/*
 * Keeps one label document in memory: it owns the objects, variables, background shapes and
 * printer driver, and ties them to the views, the dialogs and the printer. New and Open run the
 * same chain: fill the label format, find a printer, take over its resolution, load its fonts,
 * create the driver, then turn the layout from orientation 0 into the view rotation. The label
 * format is the shared state behind this, since it supplies the resolution, the size, the speed
 * and the next id. Dialogs and printing are reached through two installed services; without them
 * the code takes default paths instead of failing.
 */
#include "model/document.h"

#include "model/drawshapes.h"
#include "model/labelpaper.h"
#include "model/mxapp.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "res/strings.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace {
// Not owned. Null means there is no user interface, so code here tests it before each use and then
// skips the question or takes the default answer.
DocumentDialogs* g_dialogs = nullptr;
DocumentPrinting* g_installedPrinting = nullptr;

// Used until the application installs its services: no printer, no driver.
class NoPrinting : public DocumentPrinting {
public:
    std::optional<DocPrinterEntry> FindPrinter(const std::string&) override { return std::nullopt; }
    std::optional<DocPrinterEntry> DefaultPrinter() override { return std::nullopt; }
    void EnsureCustomForm(const std::string&) override {}
};

DocumentPrinting& Printing()
{
    static NoPrinting none;
    return g_installedPrinting ? *g_installedPrinting : none;
}

// Goes through the same CLabelPaper parser as the text that a save stores under "LastLabel". It
// must stay readable by that parser, or a first document without a stored label gets no paper
// applied.
const char kDefaultLastLabel[] =
    "User Define=0,256,104,75,104,75,1,1,0,3,0,0,1,0,0,0,0|1|1|1|500|500,0|0|0|0|0|600|0|600|0|600|0|600|0";

// Replaces the "%1" of a message with a text.
std::string FormatMessage1(const std::string& fmt, const std::string& arg)
{
    // Works on a copy and fills the first "%1" alone: "No %1 here" with "X" gives "No X here". A
    // "%1" inside the inserted text stays as it is, and a message without one comes back
    // unchanged.
    std::string out = fmt;
    const size_t at = out.find("%1");
    if (at != std::string::npos)
        out.replace(at, 2, arg);
    return out;
}
}  // namespace

const char* const kLabelObjectClipboardFormat = "Mervantix Object";

DocumentDialogs* SetDocumentDialogs(DocumentDialogs* dialogs)
{
    // After the swap the parameter holds the service installed before, which is returned so that a
    // caller can put it back later. Ownership does not change hands.
    std::swap(g_dialogs, dialogs);
    return dialogs;
}

DocumentDialogs* GetDocumentDialogs()
{
    return g_dialogs;
}

DocumentPrinting* SetDocumentPrinting(DocumentPrinting* printing)
{
    std::swap(g_installedPrinting, printing);
    return printing;
}

DocumentPrinting* GetDocumentPrinting()
{
    return &Printing();
}

// ---- Life ----

CMXDoc::CMXDoc()
{
    m_fontCatalog.SetDocument(this);
}

CMXDoc::~CMXDoc()
{
    // Objects go first and the driver last, so the driver still exists while the objects are being
    // destroyed. Background shapes are in a list of their own, which ClearObjectsAndVariables does
    // not touch.
    ClearObjectsAndVariables();
    for (CDrawObj* obj : m_backgroundObjects)
        CDrawObj::DeleteDrawObj(obj);
    m_backgroundObjects.clear();
    DeleteDriver();
}

void CMXDoc::ClearObjectsAndVariables()
{
    while (!m_objects.empty()) {
        CDrawObj* obj = m_objects.front();
        // Taken off the list before it is deleted, so that the views drop their pointers to it
        // while it is still alive.
        RemoveObject(obj);
        // Lets go of the variables too: one that no object uses any longer is
        // removed from the list and deleted.
        CDrawObj::DeleteDrawObj(obj);
    }
    // Variables that no object ever used would otherwise outlive the document.
    while (!m_variables.empty()) {
        CVariable* var = m_variables.back();
        // Popped before the delete, so the list never holds a pointer to a variable that is
        // already gone.
        m_variables.pop_back();
        delete var;
    }
}

void CMXDoc::DeleteContents()
{
    // Empties the document for reuse. The driver, the label format and the path name stay;
    // OnNewDocument replaces or clears those it needs to.
    ClearObjectsAndVariables();
    for (CDrawObj* obj : m_backgroundObjects)
        CDrawObj::DeleteDrawObj(obj);
    m_backgroundObjects.clear();
    CloseDataSource();
}

void CMXDoc::DeleteDriver()
{
    m_pDriver.reset();
}

void CMXDoc::SetPathName(const std::string& path, bool addToMru)
{
    m_strPathName = path;
    // The title follows the path, so a document given a new name also changes its title. An empty
    // path is not put on the recent file list.
    m_strTitle = CMXApp::GetFileName(path);
    if (addToMru && g_dialogs && !path.empty())
        g_dialogs->AddToRecentFileList(path);
}

// ---- Views ----

void CMXDoc::AddView(DocumentView* view)
{
    // A view registered twice would get every update twice, so a second registration is ignored,
    // as is null.
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CMXDoc::RemoveView(DocumentView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CMXDoc::UpdateAllViews(DrawView* sender, int hint, CObject* extra)
{
    // Walks a copy of the list, because a view may add or remove views while it handles the
    // update, which would invalidate the iteration. A view added during the round is not told of
    // this update. A null sender reaches all the views.
    for (DocumentView* view : std::vector<DocumentView*>(m_views))
        if (view != sender)
            view->OnUpdate(sender, hint, extra, nullptr);
}

void CMXDoc::UpdateAllViewsObjects(DrawView* sender, int hint, const std::vector<CDrawObj*>* objects)
{
    for (DocumentView* view : std::vector<DocumentView*>(m_views))
        if (view != sender)
            view->OnUpdate(sender, hint, nullptr, objects);
}

int CMXDoc::GetDriverCapability(int capability, int kind) const
{
    // Before CreatePrinterDriver has run there may be no driver; every capability then reads as 0.
    return m_pDriver ? m_pDriver->GetCapability(capability, kind) : 0;
}

// ---- Objects and variables ----

int CMXDoc::NextObjectId()
{
    // Objects and variables draw from this one counter, so an object and a variable numbered here
    // do not share an id. It is part of the label format, so replacing the format replaces the
    // counter too.
    return m_labelFormat.m_nNextObjectId++;
}

void CMXDoc::AddObject(CDrawObj* obj)
{
    InsertObject(obj, int(m_objects.size()));
}

void CMXDoc::InsertObject(CDrawObj* obj, int index)
{
    if (!obj)
        return;
    // Out-of-range positions are pulled in rather than refused: in a list of 3, index -1 inserts
    // at 0 and index 10 appends at 3.
    index = std::clamp(index, 0, int(m_objects.size()));
    m_objects.insert(m_objects.begin() + index, obj);
    obj->SetDocument(this);
    // An object put back into the list gets a fresh number as well, so an id remembered from
    // before its removal no longer finds it.
    obj->m_nId = NextObjectId();
}

void CMXDoc::RemoveObject(CDrawObj* obj)
{
    // Takes the object off the list without deleting it: the caller owns it afterwards and must
    // delete it or insert it again. The views are told to forget it even when it was not in the
    // list.
    auto it = std::find(m_objects.begin(), m_objects.end(), obj);
    if (it != m_objects.end())
        m_objects.erase(it);
    for (DocumentView* view : std::vector<DocumentView*>(m_views))
        view->ForgetObject(obj);
}

void CMXDoc::AddVariable(CVariable* var)
{
    InsertVariable(var, int(m_variables.size()));
}

void CMXDoc::InsertVariable(CVariable* var, int index)
{
    if (!var)
        return;
    index = std::clamp(index, 0, int(m_variables.size()));
    m_variables.insert(m_variables.begin() + index, var);
    var->SetDocument(this);
    var->m_nId = NextObjectId();
}

void CMXDoc::RemoveVariable(CVariable* var)
{
    if (!var)
        return;
    auto it = std::find(m_variables.begin(), m_variables.end(), var);
    if (it != m_variables.end())
        m_variables.erase(it);
    // Unlike RemoveObject this destroys what it is given, whether or not it was in the list. The
    // caller must not use the pointer afterwards, and objects must have let go of the variable
    // before.
    delete var;
}

CVariable* CMXDoc::FindVariable(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    // The comparison is exact, upper and lower case included, and with duplicate names the first
    // in list order wins.
    for (CVariable* var : m_variables)
        if (var->m_strName == name)
            return var;
    return nullptr;
}

CDrawObj* CMXDoc::FindObjectById(const ObjectList& list, int id)
{
    // Searches just the given list; members inside a group are not looked at.
    for (CDrawObj* obj : list)
        if (obj && obj->m_nId == id)
            return obj;
    return nullptr;
}

int CMXDoc::GetObjectIndex(const CDrawObj* obj) const
{
    auto it = std::find(m_objects.begin(), m_objects.end(), obj);
    return it == m_objects.end() ? -1 : int(it - m_objects.begin());
}

int CMXDoc::GetVariableIndex(const CVariable* var) const
{
    auto it = std::find(m_variables.begin(), m_variables.end(), var);
    return it == m_variables.end() ? -1 : int(it - m_variables.begin());
}

CDrawObj* CMXDoc::GetObjectAt(int index) const
{
    return index >= 0 && index < int(m_objects.size()) ? m_objects[size_t(index)] : nullptr;
}

CVariable* CMXDoc::GetVariableAt(int index) const
{
    return index >= 0 && index < int(m_variables.size()) ? m_variables[size_t(index)] : nullptr;
}

void CMXDoc::CollectObjectVariables(const ObjectList& list, VariableList& out)
{
    for (CDrawObj* obj : list) {
        if (!obj)
            continue;
        // Goes down into a group before adding the group's own variables, so those of the members
        // come first. Nested groups work the same way through the recursion.
        if (obj->GetType() == DrawObjGroup)
            if (auto* group = dynamic_cast<CDrawGroup*>(obj))
                CollectObjectVariables(group->GetMembers(), out);
        // Each variable is added once even if several objects share it. Because the test looks at
        // the whole of out, a caller can pass the same list through several calls and still get no
        // duplicates.
        for (CVariable* var : obj->GetVariables())
            if (std::find(out.begin(), out.end(), var) == out.end())
                out.push_back(var);
    }
}

// ---- Geometry and drawing ----

namespace {
int DpiX(const CLabelFormat& f, DeviceContext* dc)
{
    // With a device context the scale is that of the real device; without one it is the printer
    // resolution stored in the label format.
    return dc ? dc->GetDeviceCaps(LOGPIXELSX) : f.m_nResolutionX;
}
int DpiY(const CLabelFormat& f, DeviceContext* dc)
{
    return dc ? dc->GetDeviceCaps(LOGPIXELSY) : f.m_nResolutionY;
}
int ToDots(int v, int dpi)
{
    // An inch is 2540.2 units here; both factors are multiplied by ten to stay in whole numbers.
    // At 300 dpi a length of 2540 gives 2540 * 3000 / 25402 = 299.98, rounded to 300 dots.
    return MulDiv(v, dpi * 10, 25402);
}
}  // namespace

void CMXDoc::LengthToDevice(CPoint& p, DeviceContext* dc) const
{
    p.x = ToDots(p.x, DpiX(m_labelFormat, dc));
    p.y = ToDots(p.y, DpiY(m_labelFormat, dc));
}

void CMXDoc::LengthToDevice(CSize& s, DeviceContext* dc) const
{
    s.cx = ToDots(s.cx, DpiX(m_labelFormat, dc));
    s.cy = ToDots(s.cy, DpiY(m_labelFormat, dc));
}

void CMXDoc::RectToDevice(CRect& r, DeviceContext* dc) const
{
    const int dx = DpiX(m_labelFormat, dc);
    const int dy = DpiY(m_labelFormat, dc);
    // The edges are converted one by one, not as origin plus size, so two rectangles that share an
    // edge still share it after rounding.
    r.left = ToDots(r.left, dx);
    r.right = ToDots(r.right, dx);
    r.top = ToDots(r.top, dy);
    r.bottom = ToDots(r.bottom, dy);
}

void CMXDoc::ToHundredthsOfInch(CPoint& p)
{
    p.x = MulDiv(p.x, 1000, 25402);
    p.y = MulDiv(p.y, 1000, 25402);
}

bool CMXDoc::RotateObjects(ObjectList& list, int newOrientation, int oldOrientation)
{
    if (newOrientation == oldOrientation)
        return false;
    const int w = m_labelFormat.m_nLabelWidth;
    const int h = m_labelFormat.m_nLabelHeight;
    // The rectangle is the label as it lies after the turn, so width and height change places for
    // orientations 1 and 3. A label of 100 by 60 turned to orientation 1 gives a rectangle of 60
    // by 100 with its centre at 30, 50.
    const CRect label = (newOrientation == 1 || newOrientation == 3) ? CRect(0, 0, h, w) : CRect(0, 0, w, h);
    const int cx = (label.left + label.right) / 2;
    const int cy = (label.top + label.bottom) / 2;
    // The extra "+ 4" keeps the count from 0 to 3, since % keeps the sign of a negative
    // difference: from 3 to 0 gives -3, then 1 quarter turn.
    const int turns = ((newOrientation - oldOrientation) % 4 + 4) % 4;
    for (CDrawObj* obj : list)
        if (obj)
            obj->Rotate(turns, cx, cy, &label);
    return true;
}

bool CMXDoc::RotateAllObjects(int newOrientation, int oldOrientation)
{
    // Objects and background must turn together or they no longer line up. Saving relies on this
    // pair of calls being reversible: it turns to orientation 0, writes, and turns back.
    const bool turned = RotateObjects(m_objects, newOrientation, oldOrientation);
    RotateObjects(m_backgroundObjects, newOrientation, oldOrientation);
    return turned;
}

CDrawObj* CMXDoc::ObjectAt(CPoint point) const
{
    const CRect probe(point.x, point.y, point.x + 1, point.y + 1);
    const bool skipNoPrint = MxApp().m_bDontSelectNoprintObject == 1;
    // Runs backwards because DrawObjects paints forwards: the object painted last lies on top and
    // must be hit first. Background shapes are not in this list and cannot be picked.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
        CDrawObj* obj = *it;
        if (skipNoPrint && obj->IsNoPrint())
            continue;
        if (obj->Intersects(probe))
            return obj;
    }
    return nullptr;
}

void CMXDoc::DrawObjects(DeviceContext* dc, DrawView* view)
{
    // Background shapes are painted first so that they lie beneath the objects; they get no
    // tracker.
    for (CDrawObj* obj : m_backgroundObjects)
        obj->Draw(view, dc);
    const bool screen = dc && !dc->IsPrinting();
    for (CDrawObj* obj : m_objects) {
        obj->Draw(view, dc);
        // Selection marks belong to an active view on a screen. When printing, or without a device
        // context, DrawTracker is still called, but with the unselected state.
        int state = TrackerNotSelected;
        if (screen && view && view->IsActive() && view->IsSelected(obj))
            state = view->IsPrimarySelection(obj) ? TrackerPrimary : TrackerSelected;
        obj->DrawTracker(view, dc, state);
    }
}

// ---- Other operations ----

std::string CMXDoc::DocumentFolder() const
{
    // While a document is being opened it may have no path name yet, because OnOpenDocument sets
    // that last; the opened path stands in until then.
    return CMXApp::GetFileDirectory(m_strPathName.empty() ? m_strOpenedPath : m_strPathName);
}

std::string CMXDoc::ResolveDataFilePath(const std::string& storedPath) const
{
    // Only a root of this file system answers: a drive letter, a UNC share or
    // a path relative to some other folder are looked for beside the document.
    const std::string root = CMXApp::GetPathRoot(storedPath);
    if (root == "/")
        return storedPath;
    std::string tail = storedPath;
    size_t drop = 0;
    // Strips leading separators but keeps at least one character. With the document in /docs/, a
    // stored \\srv\list.csv loses two and becomes /docs/srv/list.csv. The folder is joined without
    // a separator, so it has to end in one.
    while (tail.size() - drop > 1 && (tail[drop] == '\\' || tail[drop] == '/'))
        ++drop;
    tail.erase(0, drop);
    std::replace(tail.begin(), tail.end(), '\\', '/');
    return DocumentFolder() + tail;
}

bool CMXDoc::IsEditInPrintOnlyAllowed() const
{
    PrinterOptionRecord options;
    options.Parse(m_labelFormat.GetSetting(kSettingPrinterOptions));
    return options.editInPrintOnly == 1;
}

bool CMXDoc::SetLabelLock(bool locked)
{
    const bool previous = m_bLocked != 0;
    m_bLocked = locked ? 1 : 0;
    // The former state goes back to the caller, who can lock or unlock for a while and then
    // restore it.
    return previous;
}

void CMXDoc::RebuildBackgroundObjects()
{
    // Builds the shapes anew from the label format, in orientation 0. A caller whose view is
    // rotated must turn them afterwards, as OnNewDocument does.
    for (CDrawObj* obj : m_backgroundObjects)
        CDrawObj::DeleteDrawObj(obj);
    m_backgroundObjects.clear();
    m_labelFormat.BuildBackgroundObjects(m_backgroundObjects, [this](const BackgroundShape& shape) -> CDrawObj* {
        CDrawObj* obj = nullptr;
        if (shape.type == DrawObjLine)
            obj = new CDrawLine();
        else if (shape.type == DrawObjRect)
            obj = new CDrawRect();
        else
            return nullptr;
        // A shape whose text cannot be read is deleted and null is returned in its place, as for a
        // type other than line or rectangle.
        if (!obj->SetFromText(shape.text)) {
            CDrawObj::DeleteDrawObj(obj);
            return nullptr;
        }
        obj->m_nFlags |= DrawObjBackground;
        obj->SetDocument(this);
        return obj;
    });
}

std::string CMXDoc::MakeStamp()
{
    // The zero-filled buffer and the length one short of its size keep the name terminated even if
    // it was cut off. If the call fails, the name is empty.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = 0;
    std::string computer(host);
    computer = computer.substr(0, 15);  // a buffer of 16 characters
    std::string user;
    // The account the process runs as comes first, then the USER variable; if neither gives a
    // name, the field stays empty but its commas remain.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        user = pw->pw_name;
    else if (const char* env = getenv("USER"))
        user = env;
    user = user.substr(0, 256);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[32] = {};
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    // Three fields: computer, user, local time. A computer called "workstation-number-7" appears
    // as "workstation-num", its first 15 characters.
    return computer + "," + user + "," + when;
}

// ---- Printer binding ----

void CMXDoc::AddPrinterFonts(const std::string& makerWord)
{
    // Reads the language and the horizontal resolution from the label format, so both must be set
    // before this is called. A label printed through GDI gets the system printer's fonts, and the
    // maker word is not passed on.
    if (m_labelFormat.PrintsThroughGdi())
        m_fontCatalog.AddDeviceFonts(kSystemPrinterLanguage, m_labelFormat.m_nResolutionX, std::string());
    else
        m_fontCatalog.AddDeviceFonts(m_labelFormat.m_nPrinterLanguage, m_labelFormat.m_nResolutionX, makerWord);
}

bool CMXDoc::CreatePrinterDriver()
{
    // The old driver is gone before the new one is created, so the two never exist side by side.
    DeleteDriver();
    std::optional<DocPrinterEntry> entry = Printing().FindPrinter(m_labelFormat.m_strPrinterName);
    const int ownLanguage = m_labelFormat.PrintsThroughGdi() ? kSystemPrinterLanguage : m_labelFormat.m_nPrinterLanguage;
    int language = ownLanguage;
    // A label printer driven through its system driver still gets the driver
    // object of its language.
    if (language == kSystemPrinterLanguage && entry && entry->presetLanguage != kNoPresetLanguage)
        language = entry->presetLanguage;
    m_pDriver.reset(Printing().CreateDriver(*this, language));
    // Tests the label's own language, not the one chosen for the driver object, so a label printed
    // through the system driver keeps its speed. With a range of 2 to 6, a speed of 1 becomes 2
    // and 8 becomes 6; a speedMax of 0 sets no upper limit.
    if (ownLanguage != kSystemPrinterLanguage && entry) {
        if (m_labelFormat.m_nSpeed < entry->speedMin)
            m_labelFormat.m_nSpeed = entry->speedMin;
        if (entry->speedMax > 0 && m_labelFormat.m_nSpeed > entry->speedMax)
            m_labelFormat.m_nSpeed = entry->speedMax;
    }
    return true;
}

void CMXDoc::OnPrinterChanged()
{
    // The old printer's fonts go before the new ones are added, and driver and fonts are both in
    // place before the objects re-fit. Without a matching printer the model and group keep their
    // former values.
    m_fontCatalog.RemoveDeviceFonts();
    std::optional<DocPrinterEntry> entry = Printing().FindPrinter(m_labelFormat.m_strPrinterName);
    if (entry) {
        m_nPrinterModel = entry->modelIndex;
        m_nPrinterGroup = entry->modelGroup;
    }
    CreatePrinterDriver();  // holds a command-language label's speed within the range
    AddPrinterFonts(entry ? entry->makerWord : std::string());
    Printing().PrinterFontsChanged(*this);
    // The objects re-fit themselves; locks and marks must not stop them.
    auto refit = [this](CDrawObj* obj) {
        // The low four flag bits are put aside and cleared for the call, then restored: flags 0x13
        // are 0x10 during the call and 0x13 after it. Whatever the call does to those four bits is
        // dropped; changes to the higher bits stay.
        const int32_t kept = obj->m_nFlags & 0x0F;
        obj->m_nFlags &= ~0x0F;
        obj->OnPrinterChanged(this);
        obj->m_nFlags = (obj->m_nFlags & ~0x0F) | kept;
    };
    for (CDrawObj* obj : m_objects)
        refit(obj);
    for (CDrawObj* obj : m_backgroundObjects)
        refit(obj);
}

void CMXDoc::BindPrinterForNewDocument(const DocPrinterEntry* entry)
{
    if (!entry)
        return;
    // A new label starts at the printer's lowest speed. System printers, and entries with no
    // lowest speed, leave the value as it is.
    if (entry->language != kSystemPrinterLanguage && entry->speedMin > 0)
        m_labelFormat.m_nSpeed = entry->speedMin;
    if (!entry->customForm)
        Printing().EnsureCustomForm(entry->name);
    m_labelFormat.SetDevMode(entry->devMode);
}

// ---- New and open ----

bool CMXDoc::OnNewDocument()
{
    // The framework's step.
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);

    m_fontCatalog.SetDocument(this);
    m_fontCatalog.EnumerateFonts(nullptr);

    CMXApp& app = MxApp();
    std::optional<DocPrinterEntry> entry;
    CLabelFormat working;
    // Stays at this value for the first document and when no dialogs are installed, which leads to
    // the default-printer branch below.
    int answer = SelectLabelNotShown;
    if (app.m_bFirstDocCreated) {
        // The dialog edits a copy, so a cancelled choice leaves the label format unchanged. The
        // document's contents have already been cleared by then.
        working.CopyFrom(m_labelFormat);
        answer = g_dialogs ? g_dialogs->RunSelectLabel(working) : SelectLabelNotShown;
    }
    // Without a Select Label step every new document is made as the first one.
    if (answer != SelectLabelNotShown) {
        if (answer != SelectLabelOk && answer != SelectLabelNew)
            return false;  // cancelled
        CLabelFormat& f = m_labelFormat;
        f.m_strPrinterName = working.m_strPrinterName;
        f.m_nPrinterLanguage = working.m_nPrinterLanguage;
        f.m_strLabelName = answer == SelectLabelNew ? LoadResString(14000) : working.m_strLabelName;
        f.m_nPaperCode = working.m_nPaperCode;
        f.m_nPageWidth = working.m_nPageWidth;
        f.m_nPageHeight = working.m_nPageHeight;
        f.m_nLeftMargin = working.m_nLeftMargin;
        f.m_nTopMargin = working.m_nTopMargin;
        f.m_nOrientation = working.m_nOrientation;
        f.m_nRows = working.m_nRows;
        f.m_nColumns = working.m_nColumns;
        f.m_nVGap = working.m_nVGap;
        f.m_nHGap = working.m_nHGap;
        f.m_nLabelWidth = working.m_nLabelWidth;
        f.m_nLabelHeight = working.m_nLabelHeight;
        f.m_nLabelShape = working.m_nLabelShape;
        f.m_nHoleShape = working.m_nHoleShape;
        f.m_nHoleSize = working.m_nHoleSize;
        f.m_blockLayout = working.m_blockLayout;
        // Copied when present; an empty text leaves the setting the document already has. The view
        // rotation further down is copied even when empty.
        if (const std::string& s = working.GetSetting(kSettingPageMarks); !s.empty())
            f.SetSetting(kSettingPageMarks, s);
        // Background shapes come along with an existing label. A new label does not take them over
        // from the working copy.
        if (answer == SelectLabelOk)
            if (const std::string& s = working.GetSetting(kSettingBackgroundShapes); !s.empty())
                f.SetSetting(kSettingBackgroundShapes, s);
        f.SetSetting(kSettingViewRotation, working.GetSetting(kSettingViewRotation));

        entry = Printing().FindPrinter(f.m_strPrinterName);
        BindPrinterForNewDocument(entry ? &*entry : nullptr);

        if (answer == SelectLabelNew && g_dialogs) {
            CLabelFormat copy;
            // Label Setup gets a copy too: if it is cancelled, the new document stands with the
            // values chosen so far and does not count as modified.
            copy.CopyFrom(m_labelFormat);
            if (g_dialogs->RunLabelSetup(copy)) {
                SetModifiedFlag(true);
                m_labelFormat.CopyFrom(copy);
            }
        }
    } else {
        // The first new document since the start (and any document when the
        // label cannot be chosen) takes the default printer and the paper of
        // the label saved last.
        entry = Printing().DefaultPrinter();
        if (entry) {
            m_labelFormat.m_strPrinterName = entry->name;
            m_labelFormat.m_nPrinterLanguage = entry->language;
        }
        BindPrinterForNewDocument(entry ? &*entry : nullptr);
        CLabelPaper paper;
        // Applied after the printer is bound. If the text cannot be read, the label format keeps
        // the paper it has.
        if (paper.Parse(GetProfileString("Settings", "LastLabel", kDefaultLastLabel)))
            paper.ApplyTo(m_labelFormat);
        app.m_bFirstDocCreated = 1;
    }

    m_labelFormat.SetSetting(kSettingPrintThroughDriver, "Y");
    if (entry) {
        // Must come before AddPrinterFonts, which picks the fonts by this resolution.
        m_labelFormat.m_nResolutionX = entry->xDpi;
        m_labelFormat.m_nResolutionY = entry->yDpi;
    }
    AddPrinterFonts(entry ? entry->makerWord : std::string());
    if (entry) {
        m_nPrinterModel = entry->modelIndex;
        m_nPrinterGroup = entry->modelGroup;
    }
    m_bLocked = 0;
    CreatePrinterDriver();

    m_labelFormat.m_strCreateStamp = MakeStamp();
    m_labelFormat.m_strReserved2.clear();

    const int rotation = m_labelFormat.GetViewRotation();
    RotateObjects(m_objects, rotation, 0);
    RebuildBackgroundObjects();
    // The shapes were built in orientation 0 just before, so they are turned here on their own.
    RotateObjects(m_backgroundObjects, rotation, 0);
    return true;
}

bool CMXDoc::OnOpenDocument(const std::string& path)
{
    if (!LoadFromFile(path))
        return false;
    SetModifiedFlag(false);

    // Set early because DocumentFolder falls back on it while the document has no path name.
    m_strOpenedPath = path;
    m_fontCatalog.SetDocument(this);
    m_fontCatalog.EnumerateFonts(nullptr);

    std::optional<DocPrinterEntry> entry;
    entry = Printing().FindPrinter(m_labelFormat.m_strPrinterName);
    if (!entry) {
        // The user is told of a missing printer just for labels in a printer language;
        // system-printer labels change over silently. This has to be tested before the language is
        // overwritten below. With no default printer either, the label keeps its stored name,
        // language and resolution.
        if (m_labelFormat.m_nPrinterLanguage != kSystemPrinterLanguage)
            MxMessageBox(FormatMessage1(LoadResString(11002), m_labelFormat.m_strPrinterName), MB_OK);
        entry = Printing().DefaultPrinter();
        if (entry)
            m_labelFormat.m_strPrinterName = entry->name;
    }
    if (entry) {
        if (!entry->customForm)
            Printing().EnsureCustomForm(entry->name);
        // The language and resolutions follow the printer actually used.
        m_labelFormat.m_nResolutionX = entry->xDpi;
        m_labelFormat.m_nResolutionY = entry->yDpi;
        m_labelFormat.m_nPrinterLanguage = entry->language;
    }
    AddPrinterFonts(entry ? entry->makerWord : std::string());

    // A file holds its layout in orientation 0, as OnSaveDocument writes it, so it is turned into
    // the view rotation after loading.
    RotateAllObjects(m_labelFormat.GetViewRotation(), 0);
    OpenDataSource(false);
    for (CDrawObj* obj : m_objects)
        obj->Refresh();
    if (entry && !m_labelFormat.IsDevModeCompatible(entry->devMode))
        m_labelFormat.SetDevMode(entry->devMode);
    // Runs once name, language and resolution are final. It removes the device fonts added above
    // and adds them again, then creates the driver and re-fits the objects.
    OnPrinterChanged();

    const std::string& memo = m_labelFormat.m_strMemo;
    if (!memo.empty() && memo[0] == 'Y' && g_dialogs) {
        // Shown without blocking; the answer comes back on this thread and is
        // dropped when the document has gone in the meantime.
        std::weak_ptr<int> alive = m_alive;
        g_dialogs->ShowLabelRemark(memo, [this, alive](const std::string& edited) {
            if (alive.lock())
                ApplyConfirmedMemo(edited);
        });
    }
    // The test reads the extension after the first dot of the file name, so "a.mxt.bak" counts as
    // a template too.
    if (IsTemplateFile(&path))
        m_bShowObjectRemark = 1;
    if (!m_labelFormat.GetSetting(kSettingPasswordDigest).empty())
        m_bLocked = 1;
    SetPathName(path, true);
    return true;
}

// ---- Memo and remark switch ----

void CMXDoc::ApplyConfirmedMemo(const std::string& memo)
{
    // An unchanged memo must not mark the document as modified, or confirming the remark on
    // opening would lead to a needless save.
    if (memo == m_labelFormat.m_strMemo)
        return;
    m_labelFormat.m_strMemo = memo;
    SetModifiedFlag(true);
}

void CMXDoc::OnLabelMemo()
{
    if (!g_dialogs)
        return;
    // The dialog edits a copy, so cancelling leaves the stored memo alone.
    std::string memo = m_labelFormat.m_strMemo;
    if (g_dialogs->RunLabelRemark(memo))
        ApplyConfirmedMemo(memo);
}

void CMXDoc::OnShowObjectRemark()
{
    m_bShowObjectRemark = m_bShowObjectRemark ? 0 : 1;
    UpdateAllViews(nullptr, HintWholeWindow);
}

