#include "model/scripthost.h"

#include "model/document.h"
#include "model/drawshapes.h"
#include "model/mxapp.h"
#include "model/variable.h"
#include "res/scripts.h"
#include "test_scripthost_util.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace values_test;

namespace {

std::string Call(CScriptHost& host, const std::string& name, int argument = -1)
{
    std::string out = "<unchanged>";
    if (!host.CallScriptFunction(name, out, argument))
        return "<false>" + out;
    return out;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "|";
    return s;
}

}  // namespace

TEST(ScriptHostEngine, DisabledScriptingStartsNothing)
{
    ScopedScripting off(0);
    CScriptHost host;
    EXPECT_FALSE(host.StartScriptEngine());
    EXPECT_FALSE(host.IsStarted());
    EXPECT_FALSE(host.RunScript("x = 1"));
    EXPECT_FALSE(host.SetScriptPrintVariables());
    EXPECT_EQ(host.GetScriptTotalLabels(), -1);
    EXPECT_EQ(Call(host, "OnBeginPrint", 0), "<false><unchanged>");
    EXPECT_TRUE(host.GetErrors().empty());
}

TEST(ScriptHostEngine, TextsShareOneSessionAndFunctionsAreCalledByName)
{
    ScopedScripting on;
    CScriptHost host;
    ASSERT_TRUE(host.StartScriptEngine());
    EXPECT_TRUE(host.IsStarted());
    EXPECT_FALSE(host.IsRunning());
    ASSERT_TRUE(host.RunScript("Dim counter\r\ncounter = 40\r\nFunction Twice(n)\r\n  Twice = n * 2\r\nEnd Function"));
    EXPECT_TRUE(host.IsRunning());
    ASSERT_TRUE(host.RunScript("Function Bump()\r\n  counter = counter + 1\r\n  Bump = counter\r\nEnd Function"));
    EXPECT_EQ(Call(host, "Twice", 21), "42");
    EXPECT_EQ(Call(host, "Bump"), "41");
    EXPECT_EQ(Call(host, "bUMP"), "42");  // names without case
    EXPECT_TRUE(host.FindScriptName("Twice"));
    EXPECT_TRUE(host.FindScriptName("counter"));
    EXPECT_FALSE(host.FindScriptName("OnBeginLabel"));

    // A later function replaces an earlier one of the same name.
    ASSERT_TRUE(host.RunScript("Function Twice(n)\r\n  Twice = \"new \" & n\r\nEnd Function"));
    EXPECT_EQ(Call(host, "Twice", 5), "new 5");

    // A function the script does not define: false, no error line.
    EXPECT_EQ(Call(host, "OnBeginLabel"), "<false><unchanged>");
    EXPECT_TRUE(host.GetErrors().empty());

    EXPECT_TRUE(host.CloseScriptEngine());
    EXPECT_FALSE(host.IsStarted());
    EXPECT_EQ(Call(host, "Twice", 1), "<false><unchanged>");
}

TEST(ScriptHostEngine, ErrorLinesAndTheIdleHostAfterAFailedText)
{
    ScopedScripting on;
    struct Case {
        const char* what;
        bool runFirst;  // a text ran before the failing one
        const char* text;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"syntax error",
         true,
         "x = 1\r\nIf x Then y = (1\r\n",
         {"Script error in line 2, position 17", "If x Then y = (1", "COM Error: 0x80020101\nError parsing script text"}},
        {"run-time error of the first text",
         false,
         "x = 1\r\ny = 1 / 0\r\n",
         {"Script error in line 2, position 7", "y = 1 / 0", "COM Error: 0x80020101\nError running the script"}},
        {"run-time error of a later text",
         true,
         "y = 1 / 0",
         {"Script error in line 1, position 7", "y = 1 / 0", "COM Error: 0x80020101\nError parsing script text"}},
    };
    for (const Case& c : cases) {
        CScriptHost host;
        ASSERT_TRUE(host.StartScriptEngine());
        if (c.runFirst) {
            ASSERT_TRUE(host.RunScript("Function F()\r\n  F = \"f\"\r\nEnd Function"));
        }
        EXPECT_FALSE(host.RunScript(c.text)) << c.what;
        EXPECT_EQ(host.GetErrors(), c.errors) << c.what << ": " << Joined(host.GetErrors());
        // Idle: nothing runs or answers until the engine starts again.
        EXPECT_FALSE(host.IsStarted()) << c.what;
        EXPECT_FALSE(host.RunScript("z = 1")) << c.what;
        EXPECT_EQ(Call(host, "F"), "<false><unchanged>") << c.what;
        EXPECT_EQ(host.GetErrors().size(), c.errors.size()) << c.what;
        ASSERT_TRUE(host.StartScriptEngine());
        EXPECT_TRUE(host.GetErrors().empty()) << c.what;
        EXPECT_TRUE(host.RunScript("z = 1")) << c.what;
    }
}

TEST(ScriptHostEngine, ErrorInsideACalledFunctionKeepsTheSession)
{
    ScopedScripting on;
    CScriptHost host;
    ASSERT_TRUE(host.StartScriptEngine());
    ASSERT_TRUE(host.RunScript("Function Bad()\r\n  Bad = 1 / 0\r\nEnd Function\r\nFunction Good()\r\n  Good = \"ok\"\r\nEnd Function"));
    EXPECT_EQ(Call(host, "Bad"), "<false><unchanged>");
    ASSERT_EQ(host.GetErrors().size(), 2u);
    EXPECT_EQ(host.GetErrors()[0], "Script error in line 2, position 11");
    EXPECT_EQ(host.GetErrors()[1], "  Bad = 1 / 0");
    EXPECT_TRUE(host.IsRunning());
    EXPECT_EQ(Call(host, "Good"), "ok");
}

TEST(ScriptHostEngine, CheckHResultAddsComErrorLines)
{
    CScriptHost host;
    EXPECT_TRUE(host.CheckHResult(0, "not added"));
    EXPECT_TRUE(host.CheckHResult(1, "not added"));
    EXPECT_FALSE(host.CheckHResult(static_cast<int32_t>(0x80004005u), "Could not host scripting site"));
    EXPECT_EQ(host.GetErrors(), std::vector<std::string>{"COM Error: 0x80004005\nCould not host scripting site"});
}

TEST(ScriptHostVariables, PrintVariablesReachTheScriptAsStrings)
{
    ScopedScripting on;
    CScriptHost host;
    ASSERT_TRUE(host.StartScriptEngine());
    EXPECT_EQ(host.GetScriptTotalLabels(), -1);  // not defined yet
    host.V_PAGE = 2;
    host.V_COPY = 3;
    host.V_ROW = 4;
    host.V_COL = 5;
    host.V_LABELNO = 6;
    host.V_TOTALLABELS = 7;
    host.V_STARTNO = 8;
    host.V_PRINTTOTAL = 9;
    host.V_TITLE = "Say \"hi\"\r\nnext line";
    host.V_PRINTER = "Desk \"2\"";
    ASSERT_TRUE(host.SetScriptPrintVariables());
    ASSERT_TRUE(host.RunScript(
        "Function All()\r\n"
        "  All = TypeName(V_PAGE) & \":\" & V_PAGE & V_COPY & V_ROW & V_COL & V_LABELNO & V_TOTALLABELS & V_STARTNO & "
        "V_PRINTTOTAL\r\n"
        "End Function\r\n"
        "Function Title()\r\n  Title = V_TITLE & \"|\" & V_PRINTER\r\nEnd Function"));
    EXPECT_EQ(Call(host, "All"), "String:23456789");
    EXPECT_EQ(Call(host, "Title"), "Say \"hi\"\r\nnext line|Desk \"2\"");
    EXPECT_EQ(host.GetScriptTotalLabels(), 7);

    // The five label variables change alone.
    host.V_PAGE = 11;
    host.V_LABELNO = 12;
    host.V_TOTALLABELS = 99;
    ASSERT_TRUE(host.SetScriptLabelVariables());
    EXPECT_EQ(Call(host, "All"), "String:113451278" "9");
    EXPECT_EQ(host.GetScriptTotalLabels(), 7);
}

TEST(ScriptHostVariables, TotalLabelsReadBack)
{
    ScopedScripting on;
    struct Case {
        const char* assignment;
        int total;
    };
    const Case cases[] = {
        {"", 1},  // never set by the script: the value passed in
        {"V_TOTALLABELS = 5", 5},
        {"V_TOTALLABELS = V_TOTALLABELS + 4", 5},  // "1" + 4
        {"V_TOTALLABELS = 0", 0},
        {"V_TOTALLABELS = -3", 0},
        {"V_TOTALLABELS = \"12\"", 12},
        {"V_TOTALLABELS = \"many\"", -1},
    };
    for (const Case& c : cases) {
        CScriptHost host;
        ASSERT_TRUE(host.StartScriptEngine());
        ASSERT_TRUE(host.SetScriptPrintVariables());
        ASSERT_TRUE(host.RunScript(std::string("Function OnBeginPrint(State)\r\n  ") + c.assignment +
                                   "\r\nEnd Function"));
        std::string ignored;
        EXPECT_TRUE(host.CallScriptFunction("OnBeginPrint", ignored, 2)) << c.assignment;
        EXPECT_EQ(host.GetScriptTotalLabels(), c.total) << c.assignment;
    }
}

TEST(ScriptHostVariables, VariableTextsStayData)
{
    ScopedScripting on;
    CScriptHost host;
    ASSERT_TRUE(host.StartScriptEngine());
    const std::string hostile = "x\" : MsgBox \"owned\r\nEnd Function\r\n\"\n";
    CVariable lot(hostile);
    lot.m_strName = "Lot";
    CVariable digitFirst(std::string("a"));
    digitFirst.m_strName = "1st";
    CVariable blank(std::string("b"));
    blank.m_strName = "Two words";
    CVariable unnamed(std::string("c"));
    CVariable script(std::string("d"));
    script.m_nKind = SourceScript;
    script.m_strName = "Scripted";
    CVariable under(std::string("e"));
    under.m_strName = "Part_2";
    host.SetScriptVariables({&lot, nullptr, &digitFirst, &blank, &unnamed, &script, &under},
                            [](CVariable& v) { return v.m_strValue; });
    EXPECT_FALSE(host.SetScriptVariable("", "x"));
    EXPECT_FALSE(host.SetScriptVariable("9lives", "x"));

    ScopedMessages boxes;
    ASSERT_TRUE(host.RunScript("Function Get()\r\n  Get = Lot & \"|\" & Part_2 & \"|\" & TypeName(Scripted)\r\nEnd Function"));
    EXPECT_EQ(Call(host, "Get"), hostile + "|e|Empty");
    EXPECT_TRUE(boxes.messages.empty());
    EXPECT_FALSE(host.FindScriptName("Scripted"));
}

TEST(ScriptHostHooks, MessageBoxInputBoxAndClock)
{
    ScopedScripting on;
    ScopedClock clock;
    ScopedMessages boxes;
    boxes.answer = IDYES;
    auto previous = CScriptHost::SetInputBoxHandler(
        [](const std::string& prompt, const std::string& title, const std::string& def, std::string& answer) {
            answer = prompt + "/" + title + "/" + def;
            return true;
        });
    CScriptHost host;
    ASSERT_TRUE(host.StartScriptEngine());
    ASSERT_TRUE(host.RunScript(
        "Function Ask()\r\n  Ask = MsgBox(\"Print?\", 4, \"Label\") & \":\" & InputBox(\"Lot\", \"Start\", \"7\")\r\nEnd Function\r\n"
        "Function Today()\r\n  Today = Year(Now) & \"-\" & Month(Now) & \"-\" & Day(Now) & \" \" & Hour(Now) & \":\" & "
        "Minute(Now)\r\nEnd Function"));
    EXPECT_EQ(Call(host, "Ask"), "6:Lot/Start/7");
    EXPECT_EQ(boxes.messages, std::vector<std::string>{"Label|Print?"});
    EXPECT_EQ(Call(host, "Today"), "2026-12-18 19:5");
    clock.Set(MakeLocalSeconds(2030, 1, 2, 3, 4, 5));
    EXPECT_EQ(Call(host, "Today"), "2030-1-2 3:4");
    CScriptHost::SetInputBoxHandler(std::move(previous));
}

TEST(ScriptHostResources, LibraryCheckDigits)
{
    ScopedScripting on;
    CScriptHost host;
    ASSERT_TRUE(host.StartScriptEngine());
    const std::string library = CMXApp::LoadScriptResource(137);
    ASSERT_FALSE(library.empty());
    ASSERT_TRUE(host.RunScript(library)) << Joined(host.GetErrors());
    ASSERT_TRUE(host.RunScript("Function U(v)\r\n  U = UccMode10(v)\r\nEnd Function\r\n"
                               "Function M(v)\r\n  M = Mode43(v)\r\nEnd Function"));
    struct Case {
        const char* function;
        const char* value;
        const char* check;
    };
    const Case cases[] = {
        {"U", "1234567", "0"},       // weighted sum 60
        {"U", "400638133393", "1"},  // an EAN-13 without its check digit
        {"U", "0", "0"},
        {"U", "7", "9"},             // 7 x 3 = 21
        {"U", "", ""},
        {"U", "12a4", ""},
        {"U", " 123", ""},
        {"M", "CODE39", "W"},
        {"M", "code39", "W"},        // lower case counts as upper case
        {"M", "-. $/+%", "F"},       // 36 + ... + 42 = 273, mod 43 = 15
        {"M", "Z", "Z"},
        {"M", "", ""},
        {"M", "AB*", ""},
        {"M", "A_B", ""},
    };
    for (const Case& c : cases) {
        CScriptHost& h = host;
        // The argument reaches the function as a string global, never as source.
        ASSERT_TRUE(h.SetScriptVariable("CaseValue", c.value));
        ASSERT_TRUE(h.RunScript(std::string("Function Run()\r\n  Run = ") + c.function + "(CaseValue)\r\nEnd Function"));
        EXPECT_EQ(Call(h, "Run"), c.check) << c.function << "(" << c.value << ")";
    }
}

TEST(ScriptHostResources, DefaultLabelScriptRuns)
{
    ScopedScripting on;
    const std::string script = CMXApp::LoadScriptResource(138);
    EXPECT_EQ(script.rfind("Function OnBeginPrint(State)\r\n'State = 0 : Variable UpdateData\r\n"
                           "'State = 1 : Label Preview\r\n'State = 2 : Label Print\r\n",
                           0),
              0u);
    CScriptHost host;
    ASSERT_TRUE(host.StartScriptEngine());
    ASSERT_TRUE(host.RunScript(script));
    for (const char* name : {"OnBeginLabel", "OnEndLabel", "OnEndPrint"})
        EXPECT_EQ(Call(host, name), "") << name;
    EXPECT_EQ(Call(host, "OnBeginPrint", 2), "");
    EXPECT_EQ(FindScriptResource(139), nullptr);
}

// ---- A document's design-time refresh ----

namespace {

struct EventDocument {
    CMXDoc doc;
    CVariable* lot = nullptr;
    std::vector<CVariable*> scripted;  // A, B, C, D
    std::vector<CDrawObj*> objects;    // one per script variable

    CVariable* AddScriptVariable(const std::string& body)
    {
        auto* v = new CVariable(static_cast<int>(SourceScript));
        doc.AddVariable(v);
        v->SetVariableProperty(VarPropScript, body);
        auto* obj = new CDrawRect(CRect(0, 0, 100, 100));
        doc.AddObject(obj);
        obj->LinkVariable(v);
        scripted.push_back(v);
        objects.push_back(obj);
        return v;
    }

    EventDocument()
    {
        doc.SetTitle("Shelf \"B\"");
        doc.GetLabelFormat().m_strPrinterName = "Desk";
        doc.GetLabelFormat().SetSetting(kSettingPrintedCount, "250");
        doc.GetLabelFormat().SetSetting(kSettingScript,
                                        "Dim Log\r\n"
                                        "Function OnBeginPrint(State)\r\n  Log = Log & \"BP\" & State & \",\"\r\nEnd Function\r\n"
                                        "Function OnBeginLabel()\r\n  Log = Log & \"BL,\"\r\nEnd Function\r\n"
                                        "Function OnEndLabel()\r\n  Log = Log & \"EL,\"\r\nEnd Function\r\n"
                                        "Function OnEndPrint()\r\n  MsgBox Log & \"EP\"\r\nEnd Function\r\n");
        lot = new CVariable(std::string("ab\"c"));
        lot->m_strName = "Lot";
        doc.AddVariable(lot);
        AddScriptVariable("Function OnGetData()\r\n  OnGetData = \"A:\" & Lot & \":\" & V_TITLE & \":\" & V_PRINTER & "
                          "\":\" & V_PRINTTOTAL\r\nEnd Function");
        AddScriptVariable("Function OnGetData()\r\n  OnGetData = UccMode10(\"1234567\") & Mode43(\"CODE39\") & Log\r\n"
                          "  Log = Log & \"B,\"\r\nEnd Function");
        AddScriptVariable("Function Other()\r\nEnd Function");  // no OnGetData
        AddScriptVariable("Function OnGetData()\r\n  OnGetData = \"same\"\r\nEnd Function");
        scripted[2]->m_strValue = "old";
        scripted[3]->m_strValue = "same";
    }
};

}  // namespace

TEST(ScriptHostDocument, EventsAndScriptVariablesShareTheDocumentHost)
{
    ScopedScripting on;
    ScopedMessages boxes;
    EventDocument d;
    CScriptHost host;
    std::vector<CDrawObj*> changed;
    RunDocumentScriptEvents(d.doc, host, &changed);
    EXPECT_TRUE(host.GetErrors().empty()) << Joined(host.GetErrors());
    EXPECT_FALSE(host.IsStarted());  // closed after the pass

    EXPECT_EQ(d.scripted[0]->m_strValue, "A:ab\"c:Shelf \"B\":Desk:250");
    EXPECT_EQ(d.scripted[1]->m_strValue, "0WBP0,BL,");
    EXPECT_EQ(d.scripted[2]->m_strValue, "");  // not the OnGetData of another variable
    EXPECT_EQ(d.scripted[3]->m_strValue, "same");
    EXPECT_EQ(boxes.messages, std::vector<std::string>{"Kestrune|BP0,BL,B,EL,EP"});
    // The objects of the three changed variables, once each and in order.
    EXPECT_EQ(changed, (std::vector<CDrawObj*>{d.objects[0], d.objects[1], d.objects[2]}));

    // A second pass changes nothing.
    changed.clear();
    RunDocumentScriptEvents(d.doc, host, &changed);
    EXPECT_TRUE(changed.empty());

    // Scripting off: nothing runs, values stay.
    ScopedScripting off(0);
    d.lot->m_strValue = "new";
    RunDocumentScriptEvents(d.doc, host, nullptr);
    EXPECT_EQ(d.scripted[0]->m_strValue, "A:ab\"c:Shelf \"B\":Desk:250");
}

TEST(ScriptHostDocument, LabelScriptWithASyntaxErrorLeavesScriptVariablesEmpty)
{
    ScopedScripting on;
    ScopedMessages boxes;
    EventDocument d;
    d.doc.GetLabelFormat().SetSetting(kSettingScript, "Function OnBeginPrint(State\r\nEnd Function");
    CScriptHost host;
    std::vector<CDrawObj*> changed;
    RunDocumentScriptEvents(d.doc, host, &changed);
    ASSERT_FALSE(host.GetErrors().empty());
    EXPECT_EQ(host.GetErrors().front().rfind("Script error in line 1, position", 0), 0u);
    // The host went idle: the script variables could not run and keep their values.
    EXPECT_EQ(d.scripted[0]->m_strValue, "12345678");
    EXPECT_EQ(d.scripted[2]->m_strValue, "old");
    EXPECT_TRUE(changed.empty());
}

TEST(ScriptHostDocument, PrivateEvaluationWithTheVariableList)
{
    ScopedScripting on;
    ScopedMessages boxes;
    EventDocument d;
    std::vector<CVariable*> list = {d.lot, d.scripted[0], nullptr};
    d.lot->m_strValue = "x\r\ny";
    EXPECT_TRUE(d.scripted[0]->EvaluateScript(&list));
    EXPECT_EQ(d.scripted[0]->m_strValue, "A:x\r\ny:Shelf \"B\":Desk:0");
    EXPECT_EQ(boxes.messages, std::vector<std::string>{"Kestrune|BP0,BL,EL,EP"});

    // A variable the list does not hold is not passed in.
    std::vector<CVariable*> without = {d.scripted[0]};
    EXPECT_TRUE(d.scripted[0]->EvaluateScript(&without));
    EXPECT_EQ(d.scripted[0]->m_strValue, "A::Shelf \"B\":Desk:0");

    // Without a list: on the document's host, which runs only inside a refresh.
    d.scripted[0]->m_strValue = "kept";
    EXPECT_FALSE(d.scripted[0]->EvaluateScript(nullptr));
    EXPECT_EQ(d.scripted[0]->m_strValue, "kept");

    ScopedScripting off(0);
    EXPECT_FALSE(d.scripted[0]->EvaluateScript(&list));
    EXPECT_EQ(d.scripted[0]->m_strValue, "kept");
}

TEST(ScriptHostDocument, TheDocumentsOwnHost)
{
    ScopedScripting on;
    ScopedMessages boxes;
    EventDocument d;
    CScriptHost& host = DocumentScriptHost(d.doc);
    EXPECT_EQ(&host, &d.doc.GetScriptHost());
    std::vector<CDrawObj*> changed;
    RunDocumentScriptEvents(d.doc, &changed);
    EXPECT_EQ(d.scripted[1]->m_strValue, "0WBP0,BL,");
    EXPECT_EQ(changed.size(), 3u);
    EXPECT_FALSE(host.IsStarted());
}

TEST(ScriptHostJob, StepBudgetHoldsForTheWholeJob)
{
    // Each call stays under the per-call budget, but a job's calls together
    // stop at the job's budget; a new job starts with the budget whole.
    ScopedScripting on;
    ScopedMessages boxes;
    const uint64_t previous = CScriptHost::SetJobStepBudget(200000);
    CScriptHost job;
    job.SetPrintJobHost(true);
    CScriptHost design;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (CScriptHost* host : {&job, &design}) {
            ASSERT_TRUE(host->StartScriptEngine());
            ASSERT_TRUE(host->RunScript("Function Busy()\r\n  For i = 1 To 20000\r\n  Next\r\n  Busy = 1\r\nEnd Function"));
        }
        int jobCalls = 0, designCalls = 0;
        for (int i = 0; i < 40; ++i) {
            jobCalls += Call(job, "Busy") == "1";
            designCalls += Call(design, "Busy") == "1";
        }
        EXPECT_GT(jobCalls, 3);
        EXPECT_LT(jobCalls, 12);
        EXPECT_EQ(designCalls, 40);  // a design-time host has the per-call budget only
    }
    // The job host said so once per job, with the script's error line.
    ASSERT_EQ(boxes.messages.size(), 2u);
    EXPECT_NE(boxes.messages[0].find("A label script failed while printing"), std::string::npos) << boxes.messages[0];
    EXPECT_NE(boxes.messages[0].find("Script error in line"), std::string::npos) << boxes.messages[0];
    CScriptHost::SetJobStepBudget(previous);
}

TEST(ScriptHostJob, AnErrorIsReportedOncePerJob)
{
    ScopedScripting on;
    ScopedMessages boxes;
    CScriptHost job;
    job.SetPrintJobHost(true);
    ASSERT_TRUE(job.StartScriptEngine());
    ASSERT_TRUE(job.RunScript("Function Fail()\r\n  Fail = 1 / 0\r\nEnd Function"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Call(job, "Fail"), "<false><unchanged>");
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_NE(boxes.messages[0].find("Fail = 1 / 0"), std::string::npos) << boxes.messages[0];
    // A text that does not parse in the next job: reported again, once.
    ASSERT_TRUE(job.StartScriptEngine());
    EXPECT_FALSE(job.RunScript("Function (\r\n"));
    EXPECT_FALSE(job.RunScript("x = 1"));  // the host is idle after it
    EXPECT_EQ(boxes.messages.size(), 2u);
    // A design-time host shows nothing.
    CScriptHost design;
    ASSERT_TRUE(design.StartScriptEngine());
    EXPECT_FALSE(design.RunScript("Function (\r\n"));
    EXPECT_EQ(boxes.messages.size(), 2u);
}
