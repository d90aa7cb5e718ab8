// The label document: new and open, printer binding, bookkeeping of objects
// and variables, conversions, turning, hit-testing, data-file paths, the memo,
// saving and templates.
#include "test_document_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <fstream>
#include <iterator>

using namespace doc_test;

namespace {
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A document saved to a file and opened again.
void SaveLabel(const std::string& path, int language, const std::string& printer, const std::string& memo = {})
{
    CMXDoc doc;
    doc.GetLabelFormat().m_nPrinterLanguage = language;
    doc.GetLabelFormat().m_strPrinterName = printer;
    doc.GetLabelFormat().m_nResolutionX = 123;
    doc.GetLabelFormat().m_strMemo = memo;
    ASSERT_TRUE(doc.OnSaveDocument(path));
}
}  // namespace

// ---- New documents ----

TEST_F(DocumentTest, FirstNewDocumentTakesTheLastLabelWithoutDialog)
{
    printing.printers = {Printer("office", 0, 300), Printer("zebra", 1, 203, 20, 60)};
    struct Case {
        const char* what;
        const char* lastLabel;  // null: no value
        std::string labelName;
        int labelWidth;
    } cases[] = {
        {"no value: the User Define paper", nullptr, "User Define", 10400},
        {"stored paper", "Shelf=0,256,80,30,80,30,1,1,0,2,0,0,1,0,0,0,0", "Shelf", 8000},
    };
    // A later New whose Select Label step is not shown makes its label the same way.
    for (const int later : {0, 1})
    for (const Case& c : cases) {
        SCOPED_TRACE(later ? "later New, no Select Label step" : "first New");
        MxApp().m_bFirstDocCreated = later;
        dialogs.selectAnswer = SelectLabelNotShown;
        dialogs.selectRuns = 0;
        if (c.lastLabel)
            WriteProfileString("Settings", "LastLabel", c.lastLabel);
        else
            CSettingsStore::Instance().RemoveEntry("Settings", "LastLabel");
        CMXDoc doc;
        ASSERT_TRUE(doc.OnNewDocument()) << c.what;
        EXPECT_EQ(dialogs.selectRuns, later) << c.what;
        EXPECT_EQ(MxApp().m_bFirstDocCreated, 1);
        const CLabelFormat& f = doc.GetLabelFormat();
        EXPECT_EQ(f.m_strLabelName, c.labelName) << c.what;
        EXPECT_EQ(f.m_nLabelWidth, c.labelWidth) << c.what;
        EXPECT_EQ(f.m_strPrinterName, "office");
        EXPECT_EQ(f.m_nResolutionX, 300);
        EXPECT_EQ(f.GetSetting(259), "Y");
        EXPECT_FALSE(f.m_strCreateStamp.empty());
        EXPECT_EQ(std::count(f.m_strCreateStamp.begin(), f.m_strCreateStamp.end(), ','), 2);
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(DocumentTest, LaterNewDocumentsAskForTheLabel)
{
    printing.printers = {Printer("office", 0, 300), Printer("zebra", 1, 203, 20, 60)};
    MxApp().m_bFirstDocCreated = 1;
    struct Case {
        int answer;
        bool setupOk;
        bool created;
        std::string labelName;
        bool background;  // setting 285 taken
        int labelHeight;
        bool modified;
    } cases[] = {
        {SelectLabelOk, false, true, "Picked", true, 7000, false},
        {SelectLabelNew, true, true, "Untitled", false, 4321, true},
        {SelectLabelNew, false, true, "Untitled", false, 7000, false},
        {SelectLabelCancel, false, false, "", false, 0, false},
    };
    for (const Case& c : cases) {
        dialogs.selectAnswer = c.answer;
        dialogs.setupAnswer = c.setupOk;
        dialogs.pickPrinter = "zebra";
        dialogs.pickBackground = "4,0,0,100,30,1,30,0";
        dialogs.setupRuns = 0;
        CMXDoc doc;
        EXPECT_EQ(doc.OnNewDocument(), c.created) << c.answer;
        if (!c.created)
            continue;
        const CLabelFormat& f = doc.GetLabelFormat();
        EXPECT_EQ(f.m_strLabelName, c.labelName) << c.answer;
        EXPECT_EQ(f.m_strPrinterName, "zebra");
        EXPECT_EQ(f.m_nLabelWidth, 5000);
        EXPECT_EQ(f.m_nLabelHeight, c.labelHeight) << c.answer;
        EXPECT_EQ(!f.GetSetting(285).empty(), c.background) << c.answer;
        EXPECT_EQ(doc.GetBackgroundObjects().size(), c.background ? 1u : 0u) << c.answer;
        EXPECT_EQ(dialogs.setupRuns, c.answer == SelectLabelNew ? 1 : 0);
        EXPECT_EQ(doc.IsModified(), c.modified) << c.answer;
        EXPECT_EQ(f.m_nResolutionX, 203);
        EXPECT_EQ(f.m_nSpeed, 20);  // the printer's lowest speed
        // Setting 259 "Y": the label prints through the system driver, so
        // the list holds no resident fonts of the printer's language.
        EXPECT_EQ(DeviceFontCount(doc), 0);
        EXPECT_GT(doc.GetFontCatalog().GetCount(), 0);
    }
}

// ---- Opening ----

TEST_F(DocumentTest, OpeningBindsThePrinterActuallyUsed)
{
    printing.printers = {Printer("office", 0, 300), Printer("zebra", 1, 203)};
    struct Case {
        const char* what;
        int language;
        std::string printer;
        bool message;
        std::string boundName;
        int dpi;
        int boundLanguage;
    } cases[] = {
        {"installed printer", 0, "zebra", false, "zebra", 203, 1},
        {"missing command-language printer", 7, "gone", true, "office", 300, 0},
        {"missing system printer", 0, "gone", false, "office", 300, 0},
    };
    for (const Case& c : cases) {
        SaveLabel(Path("p.mxd"), c.language, c.printer);
        messages.clear();
        CMXDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("p.mxd"))) << c.what;
        ASSERT_EQ(messages.size(), c.message ? 1u : 0u) << c.what;
        if (c.message)
            EXPECT_EQ(messages[0], "This label is designed for printer gone.\nThe printer is not found!!");
        const CLabelFormat& f = doc.GetLabelFormat();
        EXPECT_EQ(f.m_strPrinterName, c.boundName) << c.what;
        EXPECT_EQ(f.m_nResolutionX, c.dpi) << c.what;
        EXPECT_EQ(f.m_nPrinterLanguage, c.boundLanguage) << c.what;
        EXPECT_EQ(doc.GetPathName(), Path("p.mxd"));
        EXPECT_EQ(doc.GetTitle(), "p.mxd");
        // The resident fonts of a command-language printer (ZPL on "zebra").
        EXPECT_EQ(DeviceFontCount(doc) > 0, c.boundLanguage == 1) << c.what;
        EXPECT_FALSE(doc.IsModified());
    }
}

TEST_F(DocumentTest, RemarkShownAtOpenWithoutBlocking)
{
    SaveLabel(Path("m.mxd"), 0, "office", "YCheck the ribbon");
    SaveLabel(Path("n.mxd"), 0, "office", "NQuiet");
    {
        CMXDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("n.mxd")));
        EXPECT_TRUE(dialogs.modelessShown.empty());
    }
    auto doc = std::make_unique<CMXDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(Path("m.mxd")));
    ASSERT_EQ(dialogs.modelessShown.size(), 1u);
    EXPECT_EQ(dialogs.modelessShown[0], "YCheck the ribbon");
    EXPECT_FALSE(doc->IsModified());
    dialogs.modelessConfirm("YCheck the ribbon");  // unchanged
    EXPECT_FALSE(doc->IsModified());
    dialogs.modelessConfirm("NNew text");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetLabelFormat().m_strMemo, "NNew text");
    // A late answer for a closed document is dropped.
    doc.reset();
    dialogs.modelessConfirm("YLate");
}

TEST_F(DocumentTest, LabelMemoCommand)
{
    CMXDoc doc;
    doc.GetLabelFormat().m_strMemo = "Nold";
    dialogs.remarkAnswer = false;
    dialogs.remarkEdit = "Ynew";
    doc.OnLabelMemo();
    EXPECT_EQ(doc.GetLabelFormat().m_strMemo, "Nold");
    EXPECT_FALSE(doc.IsModified());
    dialogs.remarkAnswer = true;
    doc.OnLabelMemo();
    EXPECT_EQ(doc.GetLabelFormat().m_strMemo, "Ynew");
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocumentTest, PrinterChangeRebuildsTheDriver)
{
    struct Case {
        const char* what;
        int language;
        const char* setting259;
        int preset;
        int speed;
        int driverLanguage;
        int speedAfter;
    } cases[] = {
        {"through the system driver, no preset", 1, "Y", 255, 2, 0, 2},
        {"through the system driver, preset", 1, "Y", 1, 2, 1, 2},
        {"command language, below the range", 1, "", 255, 2, 1, 3},
        {"command language, above the range", 1, "", 255, 12, 1, 8},
        {"command language, in the range", 1, "", 255, 5, 1, 5},
    };
    for (const Case& c : cases) {
        DocPrinterEntry zebra = Printer("zebra", 1, 203, 3, 8);
        zebra.presetLanguage = c.preset;
        zebra.modelIndex = 17;
        printing.printers = {zebra};
        printing.driverLanguages.clear();
        CMXDoc doc;
        CLabelFormat& f = doc.GetLabelFormat();
        f.m_strPrinterName = "zebra";
        f.m_nPrinterLanguage = c.language;
        f.SetSetting(259, c.setting259);
        f.m_nSpeed = c.speed;
        auto* locked = new CDrawRect(CRect(0, 0, 100, 100));
        locked->m_nFlags = DrawObjLocked | DrawObjNoPrint;
        doc.AddObject(locked);
        const int updates = printing.formatBarUpdates;
        doc.OnPrinterChanged();
        ASSERT_NE(doc.GetDriver(), nullptr) << c.what;
        EXPECT_EQ(printing.driverLanguages, std::vector<int>{c.driverLanguage}) << c.what;
        EXPECT_EQ(f.m_nSpeed, c.speedAfter) << c.what;
        EXPECT_EQ(doc.m_nPrinterModel, 17);
        EXPECT_EQ(printing.formatBarUpdates, updates + 1);
        EXPECT_EQ(locked->m_nFlags, DrawObjLocked | DrawObjNoPrint) << c.what;  // restored after the re-fit
        EXPECT_EQ(doc.GetDriverCapability(9999), doc.GetDriver()->GetCapability(9999, 0));
    }
}

// ---- Objects and variables ----

TEST_F(DocumentTest, IdsListsAndViews)
{
    CMXDoc doc;
    FakeDocView view(&doc);
    auto* a = new CDrawRect(CRect(0, 0, 100, 100));
    auto* b = new CDrawRect(CRect(0, 0, 100, 100));
    auto* c = new CDrawLine(CRect(0, 0, 100, 30));
    doc.AddObject(a);
    auto* v = new CVariable();
    doc.AddVariable(v);
    doc.AddObject(b);
    doc.InsertObject(c, 0);
    EXPECT_EQ(a->m_nId, 1);
    EXPECT_EQ(v->m_nId, 2);
    EXPECT_EQ(b->m_nId, 3);
    EXPECT_EQ(c->m_nId, 4);
    EXPECT_EQ(doc.GetLabelFormat().m_nNextObjectId, 5);
    EXPECT_EQ(doc.GetObjectIndex(c), 0);
    EXPECT_EQ(doc.GetObjectIndex(a), 1);
    EXPECT_EQ(doc.GetVariableIndex(v), 0);
    EXPECT_EQ(c->GetDocument(), &doc);

    view.selection = {a, b};
    doc.RemoveObject(a);
    EXPECT_EQ(doc.GetObjectIndex(a), -1);
    EXPECT_EQ(view.selection, std::vector<CDrawObj*>{b});
    CDrawObj::DeleteDrawObj(a);

    EXPECT_EQ(doc.FindVariable(""), nullptr);  // even with a variable of an empty name
    v->m_strName = "Part";
    EXPECT_EQ(doc.FindVariable("Part"), v);
    EXPECT_EQ(doc.FindVariable("part"), nullptr);
    EXPECT_EQ(CMXDoc::FindObjectById(doc.GetObjects(), 3), b);

    b->LinkVariable(v);
    c->LinkVariable(v);
    CMXDoc::VariableList used;
    CMXDoc::CollectObjectVariables(doc.GetObjects(), used);
    EXPECT_EQ(used.size(), 1u);

    doc.OnShowObjectRemark();
    EXPECT_FALSE(doc.GetShowObjectRemark());
    EXPECT_EQ(view.hints, std::vector<int>{HintWholeWindow});

    // Emptying lets go of everything, also of variables nobody uses.
    doc.AddVariable(new CVariable());
    doc.DeleteContents();
    EXPECT_TRUE(doc.GetObjects().empty());
    EXPECT_TRUE(doc.GetVariables().empty());
    EXPECT_EQ(doc.GetRecordCount(), -1);
}

TEST_F(DocumentTest, UndoRestoresTheSelectionInTheActiveView)
{
    struct Nudge : CUndoAction {
        explicit Nudge(DocumentView* v) : CUndoAction(v, 12, true, 14000) {}
        bool Do() override { return true; }
        bool Undo() override { return true; }
    };
    CMXDoc doc;
    FakeDocView view(&doc);
    auto* a = new CDrawRect();
    auto* b = new CDrawRect();
    doc.AddObject(a);
    doc.AddObject(b);
    view.selection = {b, a};
    doc.GetUndoManager().Do(new Nudge(&view));
    EXPECT_EQ(doc.GetUndoManager().GetAction(0)->GetSelPositions(), (std::vector<int32_t>{1, 0}));
    view.selection.clear();
    ASSERT_TRUE(doc.GetUndoManager().Undo());
    EXPECT_EQ(view.selection, (std::vector<CDrawObj*>{b, a}));
    EXPECT_EQ(doc.GetUndoManager().GetMenuText(true), "&Redo Untitled");
    // Not in an inactive view.
    view.active = false;
    view.selection.clear();
    doc.OnEditRedo();
    EXPECT_TRUE(view.selection.empty());
    EXPECT_TRUE(doc.CanEditUndo());
}

// ---- Geometry ----

TEST_F(DocumentTest, ConversionsToDevicePixels)
{
    CMXDoc doc;
    doc.GetLabelFormat().m_nResolutionX = 203;
    doc.GetLabelFormat().m_nResolutionY = 406;
    QImage image(10, 10, QImage::Format_RGB32);
    DeviceContext dc(&image, 300, 600);

    CRect r(0, 0, 25402, 25402);  // ten inches square
    doc.RectToDevice(r, &dc);
    EXPECT_EQ(r, CRect(0, 0, 3000, 6000));
    r = CRect(0, 0, 25402, 25402);
    doc.RectToDevice(r, nullptr);
    EXPECT_EQ(r, CRect(0, 0, 2030, 4060));
    CSize s(1270, 2540);
    doc.LengthToDevice(s, nullptr);
    EXPECT_EQ(s, CSize(MulDiv(1270, 2030, 25402), MulDiv(2540, 4060, 25402)));
    CPoint p(25402, 12701);
    CMXDoc::ToHundredthsOfInch(p);
    EXPECT_EQ(p, CPoint(1000, 500));
}

TEST_F(DocumentTest, TurningTheLayout)
{
    CMXDoc doc;
    doc.GetLabelFormat().m_nLabelWidth = 6000;
    doc.GetLabelFormat().m_nLabelHeight = 4000;
    auto* obj = new CDrawRect(CRect(100, 200, 1100, 700));
    doc.AddObject(obj);
    CMXDoc::ObjectList list = doc.GetObjects();
    EXPECT_FALSE(doc.RotateObjects(list, 2, 2));
    EXPECT_EQ(obj->m_position, CRect(100, 200, 1100, 700));

    // From 3 to 0: one quarter turn about the centre of the label in orientation 0.
    CDrawRect expected(CRect(100, 200, 1100, 700));
    const CRect label(0, 0, 6000, 4000);
    expected.Rotate(1, 3000, 2000, &label);
    EXPECT_TRUE(doc.RotateObjects(list, 0, 3));
    EXPECT_EQ(obj->m_position, expected.m_position);
    EXPECT_EQ(obj->m_nRotation, expected.m_nRotation);
}

TEST_F(DocumentTest, ObjectAtPrefersTheTopmost)
{
    CMXDoc doc;
    auto* below = new CDrawRect(CRect(0, 0, 1000, 1000));
    below->m_bFill = 1;
    auto* above = new CDrawRect(CRect(500, 500, 1500, 1500));
    above->m_bFill = 1;
    doc.AddObject(below);
    doc.AddObject(above);
    EXPECT_EQ(doc.ObjectAt(CPoint(700, 700)), above);
    EXPECT_EQ(doc.ObjectAt(CPoint(100, 100)), below);
    EXPECT_EQ(doc.ObjectAt(CPoint(5000, 5000)), nullptr);
    above->m_nFlags |= DrawObjNoPrint;
    EXPECT_EQ(doc.ObjectAt(CPoint(700, 700)), above);
    MxApp().m_bDontSelectNoprintObject = 1;
    EXPECT_EQ(doc.ObjectAt(CPoint(700, 700)), below);
}

namespace {
// A rectangle that records how the document draws it.
class SpyRect : public CDrawRect {
public:
    explicit SpyRect(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}
    void Draw(DrawView*, DeviceContext*) override { m_log->push_back(std::string("draw ") + m_name); }
    void DrawTracker(DrawView*, DeviceContext*, int state) override
    {
        m_log->push_back(std::string("tracker ") + m_name + " " + std::to_string(state));
    }

private:
    std::vector<std::string>* m_log;
    const char* m_name;
};
}  // namespace

TEST_F(DocumentTest, DrawingOrderAndTrackerStates)
{
    std::vector<std::string> log;
    CMXDoc doc;
    FakeDocView view(&doc);
    auto* a = new SpyRect(&log, "a");
    auto* b = new SpyRect(&log, "b");
    auto* c = new SpyRect(&log, "c");
    doc.AddObject(a);
    doc.AddObject(b);
    doc.AddObject(c);
    view.selection = {c, a};
    QImage image(8, 8, QImage::Format_RGB32);
    struct Case {
        const char* what;
        bool printing;
        bool active;
        std::vector<std::string> expected;
    } cases[] = {
        {"active view on the screen", false, true,
         {"draw a", "tracker a 2", "draw b", "tracker b 1", "draw c", "tracker c 3"}},
        {"inactive view", false, false,
         {"draw a", "tracker a 1", "draw b", "tracker b 1", "draw c", "tracker c 1"}},
        {"printing", true, true, {"draw a", "tracker a 1", "draw b", "tracker b 1", "draw c", "tracker c 1"}},
    };
    for (const Case& k : cases) {
        log.clear();
        view.active = k.active;
        QPainter painter(&image);
        DeviceContext dc(&painter, 96, 96, k.printing);
        doc.DrawObjects(&dc, &view);
        EXPECT_EQ(log, k.expected) << k.what;
    }
}

// ---- Data files and templates ----

TEST_F(DocumentTest, DataFilePaths)
{
    struct Case {
        const char* docPath;
        const char* stored;
        const char* expected;
    } cases[] = {
        {"/labels/a.mxd", "data.txt", "/labels/data.txt"},
        {"/labels/a.mxd", "/srv/data/data.txt", "/srv/data/data.txt"},  // a root of this system
        {"/labels/a.mxd", "D:\\labels\\data.txt", "/labels/D:/labels/data.txt"},
        {"/labels/a.mxd", "\\\\server\\share\\data.txt", "/labels/server/share/data.txt"},
        {"/labels/a.mxd", "sub\\data.txt", "/labels/sub/data.txt"},
        {"", "data.txt", "data.txt"},
    };
    for (const Case& c : cases) {
        CMXDoc doc;
        doc.SetPathName(c.docPath, false);
        EXPECT_EQ(doc.ResolveDataFilePath(c.stored), c.expected) << c.stored;
    }
    // Without a path name of its own, the folder it was opened from.
    CMXDoc doc;
    doc.m_strOpenedPath = "/opened/x.mxd";
    EXPECT_EQ(doc.ResolveDataFilePath("data.txt"), "/opened/data.txt");
}

TEST_F(DocumentTest, TemplateFileNames)
{
    struct Case {
        const char* path;
        bool isTemplate;
    } cases[] = {
        {"/a/x.mxt", true},   {"/a/x.MXT", true}, {"a.MXT.bak", true}, {"a.mxd.mxt", false},
        {"/a.mxt/x.mxd", false}, {"x", false},    {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMXDoc::IsTemplateFileName(c.path), c.isTemplate) << c.path;
    EXPECT_EQ(CMXDoc::GetExtension("a.b.c"), "c");
    EXPECT_EQ(CMXDoc::GetExtension("abc"), "");
}

// ---- Saving ----

TEST_F(DocumentTest, SaveWritesOrientationZeroAndKeepsTheView)
{
    CMXDoc doc;
    doc.GetLabelFormat().m_nLabelWidth = 6000;
    doc.GetLabelFormat().m_nLabelHeight = 4000;
    doc.GetLabelFormat().SetViewRotation(1);
    auto* obj = new CDrawRect(CRect(100, 200, 1100, 700));
    doc.AddObject(obj);
    const CRect shown = obj->m_position;
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnSaveDocument(Path("r.mxd")));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(obj->m_position, shown);
    EXPECT_FALSE(doc.GetLabelFormat().m_strModifyStamp.empty());
    EXPECT_EQ(GetProfileString("Settings", "LastLabel").rfind("User Define=", 0), std::string::npos);

    // The file holds the objects turned back to orientation 0.
    CMXDoc plain;
    CArchive ar = CArchive::LoadFile(Path("r.mxd"));
    plain.Serialize(ar);
    CDrawRect expected(shown);
    CMXDoc::ObjectList one{&expected};
    CMXDoc helper;
    helper.GetLabelFormat().m_nLabelWidth = 6000;
    helper.GetLabelFormat().m_nLabelHeight = 4000;
    helper.RotateObjects(one, 0, 1);
    EXPECT_EQ(plain.GetObjects()[0]->m_position, expected.m_position);
    EXPECT_NE(expected.m_position, shown);

    // Opening turns them to the view rotation again.
    CMXDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(Path("r.mxd")));
    EXPECT_EQ(opened.GetObjects()[0]->m_position, shown);
}

namespace {
// An object whose record cannot be written.
class Unwritable : public CDrawRect {
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            throw ArchiveError(ArchiveError::fileError, "cannot write");
        CDrawRect::Serialize(ar);
    }
};
}  // namespace

TEST_F(DocumentTest, FailedSaveLeavesTheExistingFile)
{
    SaveLabel(Path("keep.mxd"), 0, "office");
    const std::vector<uint8_t> before = ReadBytes(Path("keep.mxd"));
    ASSERT_FALSE(before.empty());

    CMXDoc doc;
    doc.AddObject(new Unwritable());
    doc.SetModifiedFlag(true);
    messages.clear();
    EXPECT_FALSE(doc.OnSaveDocument(Path("keep.mxd")));
    EXPECT_EQ(ReadBytes(Path("keep.mxd")), before);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Failed to save the document " + Path("keep.mxd") + ".");

    // Through Save As onto the same name: still there, and no stray files.
    dialogs.saveAnswer = true;
    dialogs.saveName = Path("keep.mxd");
    EXPECT_FALSE(doc.DoSave(nullptr, true));
    EXPECT_EQ(ReadBytes(Path("keep.mxd")), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // keep.mxd and settings.ini
    EXPECT_TRUE(doc.GetPathName().empty());

    // A folder that does not exist.
    messages.clear();
    CMXDoc plain;
    EXPECT_FALSE(plain.OnSaveDocument(Path("no/such/folder/x.mxd")));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Path("no/such/folder/x.mxd") + " was not found.");
}

TEST_F(DocumentTest, SaveAndSaveAs)
{
    dialogs.saveAnswer = true;
    CMXDoc doc;
    doc.SetTitle("Label 1#x");
    dialogs.saveName = Path("first.mxd");
    doc.OnFileSave();  // no path yet: Save As
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const SaveFileDialogRequest& req = dialogs.saveRequests[0];
    EXPECT_EQ(req.fileName, "Label.mxd");
    EXPECT_EQ(req.title, "Save As");
    ASSERT_EQ(req.filters.size(), 2u);
    EXPECT_EQ(req.filters[0], (std::pair<std::string, std::string>("Mervantix Document (*.mxd)", "*.mxd")));
    EXPECT_EQ(req.filters[1].second, "*.*");
    EXPECT_EQ(req.defaultExtension, "mxd");
    EXPECT_EQ(doc.GetPathName(), Path("first.mxd"));
    EXPECT_EQ(dialogs.recentFiles, std::vector<std::string>{Path("first.mxd")});

    // With a path, Save writes it without asking.
    doc.OnFileSave();
    EXPECT_EQ(dialogs.saveRequests.size(), 1u);

    // An opened template is saved through Save As, proposed as a document.
    ASSERT_TRUE(doc.OnSaveDocument(Path("x.mxt")));
    CMXDoc tmpl;
    ASSERT_TRUE(tmpl.OnOpenDocument(Path("x.mxt")));
    EXPECT_TRUE(tmpl.GetShowObjectRemark());
    dialogs.saveAnswer = false;
    tmpl.OnFileSave();
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    EXPECT_EQ(dialogs.saveRequests[1].fileName, Path("x.mxd"));
    EXPECT_EQ(tmpl.GetPathName(), Path("x.mxt"));
}

TEST_F(DocumentTest, SaveAsTemplate)
{
    struct Case {
        const char* typed;
        int filter;
        const char* saved;
    } cases[] = {
        {"a", 0, "a.mxt"},
        {"a.mxd", 0, "a.mxt"},
        {"a.mxd", 1, "a.mxd"},  // "All Files (*.*)" keeps the name as typed
        {"a.mxt", 0, "a.mxt"},
    };
    for (const Case& c : cases) {
        CMXDoc doc;
        doc.SetPathName(Path("label.v2.mxd"), false);
        doc.SetModifiedFlag(true);
        dialogs.saveRequests.clear();
        dialogs.saveAnswer = true;
        dialogs.saveName = Path(std::string("sub.dir/") + c.typed);
        dialogs.saveFilter = c.filter;
        QDir(dir.path()).mkpath("sub.dir");
        doc.OnFileSaveAsTemplate();
        ASSERT_EQ(dialogs.saveRequests.size(), 1u);
        EXPECT_EQ(dialogs.saveRequests[0].fileName, Path("label.mxt"));
        EXPECT_EQ(dialogs.saveRequests[0].title, "Save As Label Template");
        EXPECT_EQ(dialogs.saveRequests[0].filters[0].first, "Label Template File(*.mxt)");
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Path(std::string("sub.dir/") + c.saved)))) << c.typed;
        QFile::remove(QString::fromStdString(Path(std::string("sub.dir/") + c.saved)));
        // The template is a copy: name, title and pending changes stay.
        EXPECT_EQ(doc.GetPathName(), Path("label.v2.mxd"));
        EXPECT_EQ(doc.GetTitle(), "label.v2.mxd");
        EXPECT_TRUE(doc.IsModified());
    }
}

TEST_F(DocumentTest, EditInPrintOnlyAndLock)
{
    CMXDoc doc;
    EXPECT_FALSE(doc.IsEditInPrintOnlyAllowed());
    doc.GetLabelFormat().SetSetting(267, "0,0,0,1,0,0");
    EXPECT_TRUE(doc.IsEditInPrintOnlyAllowed());
    EXPECT_FALSE(doc.SetLabelLock(true));
    EXPECT_TRUE(doc.SetLabelLock(false));

    doc.GetLabelFormat().SetSetting(314, "ABCDEF");
    ASSERT_TRUE(doc.OnSaveDocument(Path("locked.mxd")));
    CMXDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(Path("locked.mxd")));
    EXPECT_TRUE(opened.IsLocked());
}
