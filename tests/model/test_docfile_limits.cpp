// The limits of label files: stored numbers out of range are refused on
// load, a save never writes what the loader would refuse (and keeps the good
// file), a layout stays within what a file may hold, and only regular files
// of bounded size are read.
#include "test_document_util.h"

#include "model/drawbarcode.h"
#include "model/drawtext.h"
#include "barcode/engine.h"
#include "platform/archive.h"
#include "platform/numbers.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace doc_test;
namespace Sym = barcode::SymbologyId;

namespace {

std::string FixturePath(const std::string& name)
{
    return std::string(MX_TEST_DATA_DIR) + "/fuzz/" + name;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

CDrawBarcode* AddBarcode(CMXDoc& doc, int symbology, const std::string& data, const CRect& where)
{
    auto* code = new CDrawBarcode(where);
    doc.AddObject(code);
    code->m_nSymbology = symbology;
    code->m_nModuleWidth = 1000;
    code->m_nBarHeight = 1000;
    code->m_nRatio = 300;
    auto* var = new CVariable(data);
    doc.AddVariable(var);
    code->LinkVariable(var);
    return code;
}

// The stored form of a label whose one barcode is changed by `edit` (the
// store writes what it is given; only the loader checks).
std::vector<uint8_t> BarcodeFile(int symbology, const std::string& data,
                                 const std::function<void(CDrawBarcode&)>& edit)
{
    CMXDoc doc;
    doc.GetLabelFormat().m_nResolutionX = doc.GetLabelFormat().m_nResolutionY = 203;
    edit(*AddBarcode(doc, symbology, data, CRect(500, 500, 3000, 1500)));
    return StoreDocument(doc);
}

// The regression files of the loader (rewritten with MX_UPDATE_GOLDEN set).
struct BadFixture {
    const char* name;
    std::vector<uint8_t> (*make)();
};
const BadFixture kBadFixtures[] = {
    {"barcode-width-stretch.mxd",
     [] { return BarcodeFile(Sym::Code128, "12345678", [](CDrawBarcode& b) { b.m_nWidthStretch = 1140850688; }); }},
    {"pdf417-level-intmin.mxd",
     [] { return BarcodeFile(Sym::Pdf417, "PDF417 DATA", [](CDrawBarcode& b) { b.m_nPdfLevel = INT_MIN; }); }},
    {"barcode-codeset-intmax.mxd",
     [] { return BarcodeFile(Sym::Code128, "AB12", [](CDrawBarcode& b) { b.m_nCodeSet = INT_MAX; }); }},
    {"barcode-ratio-intmax.mxd",
     [] { return BarcodeFile(Sym::Code39, "ABC", [](CDrawBarcode& b) { b.m_nRatio = INT_MAX; }); }},
};

}  // namespace

TEST_F(DocumentTest, StoredNumbersOutOfRangeAreRefused)
{
    for (const BadFixture& f : kBadFixtures) {
        SCOPED_TRACE(f.name);
        if (std::getenv("MX_UPDATE_GOLDEN"))
            WriteAll(FixturePath(f.name), f.make());
        const std::vector<uint8_t> bytes = ReadAll(FixturePath(f.name));
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes, f.make());  // the fixture is what it says it is
        messages.clear();
        CMXDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(FixturePath(f.name)));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Failed to open the document", 0), 0u) << messages[0];
        EXPECT_TRUE(doc.GetObjects().empty());
    }
    // The sound neighbours of those values open.
    for (int stretch : {0, CDrawText::kMaxWidthStretch}) {
        CMXDoc doc;
        EXPECT_NO_THROW(LoadDocument(
            doc, BarcodeFile(Sym::Code128, "12345678", [stretch](CDrawBarcode& b) { b.m_nWidthStretch = stretch; })));
    }
    CMXDoc pdf;
    EXPECT_NO_THROW(LoadDocument(pdf, BarcodeFile(Sym::Pdf417, "PDF", [](CDrawBarcode& b) { b.m_nPdfLevel = 9; })));
}

TEST_F(DocumentTest, SaveNeverWritesAFileThatDoesNotOpen)
{
    printing.printers = {Printer("zebra", 1, 203)};
    const std::string path = Path("label.mxd");
    CMXDoc doc;
    CDrawBarcode* code = AddBarcode(doc, Sym::Code128, "12345678", CRect(500, 500, 3000, 1500));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    const std::vector<uint8_t> good = ReadAll(path);

    // A value the loader refuses: nothing is written, the good file stays.
    code->m_nWidthStretch = 1140850688;
    messages.clear();
    EXPECT_FALSE(doc.OnSaveDocument(path));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be opened again"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("width stretch"), std::string::npos) << messages[0];
    EXPECT_EQ(ReadAll(path), good);
    CMXDoc reopened;
    EXPECT_TRUE(reopened.OnOpenDocument(path));
    EXPECT_EQ(reopened.GetObjects().size(), 1u);

    // Mended, it saves and reopens.
    code->m_nWidthStretch = 0;
    EXPECT_TRUE(doc.OnSaveDocument(path));
    CMXDoc again;
    EXPECT_TRUE(again.OnOpenDocument(path));
}

TEST_F(DocumentTest, LayoutStaysWithinTheStoredLengths)
{
    // A barcode and a text at the edge of what a file may hold grow no
    // further when they are laid out, so the label saves and opens again.
    printing.printers = {Printer("zebra", 1, 203)};
    const int edge = CDrawObj::kMaxStoredLength;
    for (const CRect& where : {CRect(edge - 100, edge - 100, edge, edge), CRect(-edge, -edge, -edge + 100, -edge + 100)}) {
        CMXDoc doc;
        doc.GetLabelFormat().m_nResolutionX = doc.GetLabelFormat().m_nResolutionY = 203;
        CDrawBarcode* code = AddBarcode(doc, Sym::Code128, "1234567890", where);
        auto* text = new CDrawText(where);
        doc.AddObject(text);
        text->m_nSize = 2000;
        auto* words = new CVariable(std::string("A line of text wider than its frame"));
        doc.AddVariable(words);
        text->LinkVariable(words);
        for (CDrawObj* obj : doc.GetObjects()) {
            obj->Refresh();
            const CRect r = obj->GetPosition();
            for (int v : {int(r.left), int(r.top), int(r.right), int(r.bottom)}) {
                EXPECT_LE(v, edge);
                EXPECT_GE(v, -edge);
            }
        }
        const std::string path = Path("edge.mxd");
        ASSERT_TRUE(doc.OnSaveDocument(path));
        CMXDoc reopened;
        EXPECT_TRUE(reopened.OnOpenDocument(path));
    }
}

TEST_F(DocumentTest, ResolutionNearTheLimitDoesNotOverflow)
{
    // The products of a resolution and ten are taken wide (the sanitizer
    // build stops at a signed overflow).
    CMXDoc doc;
    doc.GetLabelFormat().m_nResolutionX = doc.GetLabelFormat().m_nResolutionY = INT_MAX - 7;
    CDrawBarcode* code = AddBarcode(doc, Sym::Code128, "12", CRect(0, 0, 1000, 1000));
    auto* text = new CDrawText(CRect(0, 2000, 3000, 2500));
    doc.AddObject(text);
    text->m_nSize = 1000;
    code->Refresh();
    text->Refresh();
    CSize s(1, 1);
    doc.LengthToDevice(s, nullptr);
    EXPECT_EQ(s.cx, MulDivWide(1, int64_t(INT_MAX - 7) * 10, 25402));
    CSize far(100000, 100000);
    doc.LengthToDevice(far, nullptr);
    EXPECT_EQ(far.cx, -1);  // beyond 32 bits, as MulDiv says
}

TEST_F(DocumentTest, OnlyRegularFilesOfBoundedSizeAreRead)
{
    const std::string fifo = Path("pipe.mxd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = Path("sparse.mxd");
    {
        const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(2) << 30), 0);  // 2 GB of nothing, no disk used
        ::close(fd);
    }
    const std::string folder = Path("folder.mxd");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {"/dev/zero", "/dev/zero is not a regular file and is not opened."},
        {fifo, fifo + " is not a regular file and is not opened."},
        {sparse, sparse + " is too large to be a label file."},
        {folder, folder + " is a folder, not a label file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        messages.clear();
        const auto start = std::chrono::steady_clock::now();
        CMXDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(c.path));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
    }
    // A file this user may not read (root reads everything).
    if (::geteuid() != 0) {
        const std::string locked = Path("locked.mxd");
        WriteAll(locked, {1, 2, 3});
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        messages.clear();
        CMXDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(locked));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Access to " + locked + " was denied.");
    }
}

TEST_F(DocumentTest, SaveOnAFullDiskSaysTheDiskIsFull)
{
    // A real full disk: a tiny memory file system (only where this user may
    // mount one).
    const std::string mountPoint = Path("tiny");
    ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
    if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=8k tmpfs '" + mountPoint + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no file system can be mounted here";
    CMXDoc doc;
    auto* text = new CDrawText(CRect(0, 0, 1000, 500));
    doc.AddObject(text);
    doc.GetLabelFormat().m_strMemo = "N" + std::string(64 * 1024, 'x');  // larger than the disk
    const std::string path = mountPoint + "/full.mxd";
    messages.clear();
    EXPECT_FALSE(doc.OnSaveDocument(path));
    std::system(("umount '" + mountPoint + "'").c_str());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The disk is full while writing " + path + ".");
}

TEST_F(DocumentTest, ALineAtTheEdgeOpensAndSavesAgain)
{
    // A horizontal line whose top sits just inside the stored lengths: its
    // thickness once carried its bottom past them on load, and the label
    // could then not be saved.
    const int edge = CDrawObj::kMaxStoredLength;
    CMXDoc doc;
    auto* line = new CDrawLine(CRect(800, edge - 13, 6600, edge - 12));
    line->m_nDirection = LineHorizontal;
    line->m_nThickness = 51;
    doc.AddObject(line);
    CMXDoc loaded;
    LoadDocument(loaded, StoreDocument(doc));
    ASSERT_EQ(loaded.GetObjects().size(), 1u);
    std::string why;
    EXPECT_TRUE(loaded.CanReadBack(StoreDocument(loaded), &why)) << why;
}
