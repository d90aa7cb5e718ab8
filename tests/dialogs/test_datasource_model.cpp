// The Data Source page's model without widgets: clones on a holder, share
// names, the copy buffer and the relinking on OK, checked through the
// document's stored bytes.
#include "dialogs/datasourcemodel.h"
#include "model/datetime_format.h"
#include "model/document.h"
#include "model/drawshapes.h"
#include "model/variable.h"

#include "res/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <clocale>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(CMXDoc& doc)
{
    CArchive ar;
    doc.Serialize(ar);
    return ar.GetBuffer();
}

std::unique_ptr<CMXDoc> Reload(CMXDoc& doc)
{
    auto out = std::make_unique<CMXDoc>();
    CArchive in(Bytes(doc));
    out->Serialize(in);
    return out;
}

CDrawObj* AddObject(CMXDoc& doc)
{
    auto* obj = new CDrawRect(CRect(0, 0, 1000, 1000));
    doc.AddObject(obj);
    return obj;
}

CVariable* AddVar(CMXDoc& doc, CDrawObj* user, const std::string& value, const std::string& name = {})
{
    CVariable* v = name.empty() ? nullptr : doc.FindVariable(name);
    if (!v) {
        v = new CVariable(value);
        v->m_strName = name;
        doc.AddVariable(v);
    }
    user->LinkVariable(v);
    return v;
}

std::string Data(CDrawObj* obj)
{
    std::string s;
    for (CVariable* v : obj->GetVariables())
        s += v->m_strValue;
    return s;
}

// Two objects sharing "S"; the first also has an unnamed sub-string.
struct SharedLabel {
    SharedLabel()
    {
        a = AddObject(doc);
        b = AddObject(doc);
        AddVar(doc, a, "x-");
        AddVar(doc, a, "shared", "S");
        AddVar(doc, b, "shared", "S");
    }
    CMXDoc doc;
    CDrawObj* a;
    CDrawObj* b;
};

TEST(DataSourceModel, CloneHolderRelinkCases)
{
    struct Case {
        const char* what;
        std::function<void(CDataSourceModel&)> edit;
        bool apply;
        std::string dataA, dataB;
        bool sharedAfter;
        int variables;
    };
    const std::vector<Case> cases = {
        {"edit shared value", [](CDataSourceModel& m) { m.Select(1); m.SetValue("NEW"); }, true, "x-NEW", "NEW", true, 2},
        {"rename on one page", [](CDataSourceModel& m) { m.Select(1); m.CommitTypedShareName("T"); m.SetValue("t"); },
         true, "x-t", "shared", false, 3},
        {"cancel leaves document", [](CDataSourceModel& m) { m.Select(1); m.SetValue("NEW"); m.New(); }, false,
         "x-shared", "shared", true, 2},
        {"new then deleted is not added", [](CDataSourceModel& m) { m.New(); m.Delete(); }, true, "x-shared", "shared",
         true, 2},
        {"unname the shared one", [](CDataSourceModel& m) { m.Select(1); m.CommitTypedShareName(""); m.SetValue("own"); },
         true, "x-own", "shared", false, 3},
        {"paste never shares", [](CDataSourceModel& m) { m.Select(1); m.Copy(); m.Paste(); m.SetValue("p"); }, true,
         "x-pshared", "shared", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SharedLabel l;
        const auto before = Bytes(l.doc);
        {
            CDataSourceModel m(*l.a);
            m.Init({});
            c.edit(m);
            if (c.apply)
                m.Apply();
            EXPECT_EQ(l.doc.GetVariables().size(), size_t(c.apply ? c.variables : 2));
        }
        if (!c.apply) {
            EXPECT_EQ(Bytes(l.doc), before);
            continue;
        }
        auto re = Reload(l.doc);
        ASSERT_EQ(re->GetObjects().size(), 2u);
        CDrawObj* a = re->GetObjectAt(0);
        CDrawObj* b = re->GetObjectAt(1);
        EXPECT_EQ(Data(a), c.dataA);
        EXPECT_EQ(Data(b), c.dataB);
        const bool shared = std::find(a->GetVariables().begin(), a->GetVariables().end(), b->GetVariables()[0]) !=
                            a->GetVariables().end();
        EXPECT_EQ(shared, c.sharedAfter);
        EXPECT_EQ(re->GetVariables().size(), size_t(c.variables));
    }
}

TEST(DataSourceModel, SharedTwiceIsOneCloneAndRelinksTwice)
{
    CMXDoc doc;
    CDrawObj* a = AddObject(doc);
    CVariable* s = AddVar(doc, a, "s", "S");
    AddVar(doc, a, "-");
    AddVar(doc, a, "s", "S");
    {
        CDataSourceModel m(*a);
        m.Init({});
        ASSERT_EQ(m.Items().size(), 3u);
        EXPECT_EQ(m.Items()[0], m.Items()[2]);
        m.Select(2);
        m.SetValue("Z");
        EXPECT_EQ(m.Sample(), "Z-Z");
        m.Apply();
    }
    ASSERT_EQ(a->GetVariables().size(), 3u);
    EXPECT_EQ(a->GetVariables()[0], s);
    EXPECT_EQ(a->GetVariables()[2], s);
    EXPECT_EQ(s->m_strValue, "Z");
    EXPECT_EQ(doc.GetVariables().size(), 2u);
}

TEST(DataSourceModel, ShareNamesAndFieldConversionLines)
{
    SharedLabel l;
    AddVar(l.doc, l.b, "other", "Other");
    const std::string path = ::testing::TempDir() + "FieldConvertP.txt";
    {
        std::ofstream f(path);
        f << "  Lot|batch number  \n\n S|from file\nWeight\n";
    }
    const auto lines = ReadFieldConversionLines(path);
    EXPECT_EQ(lines, (std::vector<std::string>{"Lot|batch number", "S|from file", "Weight"}));
    EXPECT_TRUE(ReadFieldConversionLines(path + ".missing").empty());

    CDataSourceModel m(*l.a);
    m.Init(lines);
    std::vector<std::string> texts;
    for (const auto& e : m.ShareEntries())
        texts.push_back(e.text);
    // Sorted; the line whose name is present takes that entry's place and data.
    EXPECT_EQ(texts, (std::vector<std::string>{"Lot|batch number", "Other", "S|from file", "Weight"}));
    EXPECT_EQ(m.FindShareName("S"), 2);
    EXPECT_EQ(m.FindShareName("s"), -1);
    EXPECT_EQ(m.ShareEntries()[2].data, m.Items()[1]);
    // Choosing a line: a fixed variable named by its name part, valued by the whole line.
    m.Select(0);
    m.ChooseShareEntry(m.FindShareName("Lot"));
    CVariable* v = m.Current();
    EXPECT_EQ(v->m_strName, "Lot");
    EXPECT_EQ(v->m_strValue, "Lot|batch number");
    EXPECT_EQ(v->m_nFormatFlags, int(FormatFromFieldConversion));
    EXPECT_LE(v->m_nId, 0);
    // Choosing a document variable clones it (same id) and shares it on OK.
    m.New();
    m.ChooseShareEntry(m.FindShareName("Other"));
    EXPECT_NE(m.Current(), l.doc.FindVariable("Other"));
    m.Apply();
    EXPECT_EQ(l.a->GetVariables()[2], l.doc.FindVariable("Other"));
    EXPECT_EQ(l.doc.FindVariable("Lot")->m_strValue, "Lot|batch number");
}

TEST(DataSourceModel, ToolbarRules)
{
    CMXDoc doc;
    CDrawObj* a = AddObject(doc);
    AddVar(doc, a, "A");
    CDataSourceModel m(*a);
    m.Init({});
    EXPECT_FALSE(m.CanDelete());
    EXPECT_FALSE(m.CanPaste());
    m.Delete();  // an object keeps at least one sub-string
    EXPECT_EQ(m.Items().size(), 1u);
    m.New();
    EXPECT_EQ(m.Current()->m_strValue, "12345678");
    EXPECT_TRUE(m.CanMoveUp());
    EXPECT_FALSE(m.CanMoveDown());
    m.MoveUp();
    EXPECT_EQ(m.Sample(), "12345678A");
    int s = 0, e = 0;
    m.Select(1);
    m.Sample(&s, &e);
    EXPECT_EQ(s, 8);
    EXPECT_EQ(e, 9);
}

TEST(DataSourceModel, OffsetsAndClockValue)
{
    CMXDoc doc;
    CDrawObj* a = AddObject(doc);
    AddVar(doc, a, "v");
    LabelClock old = SetLabelClock([] { return MakeLocalSeconds(2024, 2, 28, 13, 5, 9); });
    CDataSourceModel m(*a);
    m.Init({});
    m.SetKind(SourceDate);
    m.SetFormatIndex(0);
    EXPECT_EQ(m.Current()->m_strValue, "2024-02-28");
    EXPECT_TRUE(m.SetDateOffset(2));
    EXPECT_EQ(m.Current()->m_strValue, "2024-03-01");
    EXPECT_FALSE(m.SetDateOffset(10000));
    EXPECT_EQ(m.Current()->m_nOffset, 2 * 86400);
    m.SetFormatIndex(1);  // no line feed: the description stays
    EXPECT_EQ(m.Current()->m_strValue, "2024-03-01(Year-Month-Day)");
    m.SetKind(SourceTime);
    m.SetFormatIndex(0);
    EXPECT_TRUE(m.SetTimeOffset(-2, 30));
    EXPECT_EQ(m.Current()->m_strValue, "11:35:09");
    EXPECT_FALSE(m.SetTimeOffset(24, 0));
    EXPECT_FALSE(m.SetTimeOffset(0, -60));
    EXPECT_EQ(m.Current()->m_nOffset, -2 * 3600 + 30 * 60);
    SetLabelClock(old);
}

// Every sample against the C library's strftime in the C locale at the same
// moment, '#' mapped to '-' (glibc's flag for no padding).
TEST(DataSourceModel, SamplesMatchStrftime)
{
    const LocalSeconds t = MakeLocalSeconds(2023, 1, 5, 7, 4, 3);  // a Thursday
    std::tm tm{};
    tm.tm_year = 123;
    tm.tm_mon = 0;
    tm.tm_mday = 5;
    tm.tm_hour = 7;
    tm.tm_min = 4;
    tm.tm_sec = 3;
    tm.tm_wday = 4;
    tm.tm_yday = 4;
    std::setlocale(LC_TIME, "C");
    auto ref = [&](std::string fmt) {
        for (size_t i = 0; i + 1 < fmt.size(); ++i)
            if (fmt[i] == '%' && fmt[i + 1] == '#')
                fmt[i + 1] = '-';
        char buf[256];
        const size_t n = std::strftime(buf, sizeof buf, fmt.c_str(), &tm);
        std::string s(buf, n);
        std::replace(s.begin(), s.end(), '\n', ' ');
        return s;
    };
    auto week = [&](const char* f, int plus) {
        char buf[16];
        std::strftime(buf, sizeof buf, f, &tm);
        return std::atoi(buf) + plus;
    };
    const auto dates = DateFormatSamples(t);
    ASSERT_EQ(dates.size(), 36u);
    for (int i = 0; i < 36; ++i) {
        SCOPED_TRACE(i);
        std::string fmt = LoadResString(20100 + unsigned(i));
        std::string expected;
        if (i == 25 || i == 26 || i == 34 || i == 35) {
            const int n = i == 35 ? (tm.tm_wday == 0 ? 7 : tm.tm_wday) : week(i == 34 ? "%W" : "%U", 1);
            char buf[64];
            std::snprintf(buf, sizeof buf, fmt.c_str(), n);
            expected = buf;
            std::replace(expected.begin(), expected.end(), '\n', ' ');
        } else {
            expected = ref(fmt);
        }
        EXPECT_EQ(dates[size_t(i)], expected);
    }
    const auto times = TimeFormatSamples(t);
    ASSERT_EQ(times.size(), 17u);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(times[size_t(i)], ref(LoadResString(20200 + unsigned(i))));
    }
}

}  // namespace
