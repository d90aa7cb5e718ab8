// Labels per second of a label whose data changes on every label: a serial
// number padded to eight digits, a date thirty days on, and a script variable
// whose OnGetData adds a check digit from the script library, evaluated as a
// print job evaluates them (the script on the print driver's host).
#include "model/datetime_format.h"
#include "model/document.h"
#include "model/mxapp.h"
#include "model/scripthost.h"
#include "model/variable.h"
#include "print/prndriver.h"

#include <benchmark/benchmark.h>

namespace {

class LabelOfThree {
public:
    LabelOfThree()
    {
        MxApp().m_bEnableScript = 1;
        SetLabelClock([] { return MakeLocalSeconds(2026, 12, 18, 19, 5, 3); });
        driver = new CPrnDriver(&doc);
        doc.m_pDriver.reset(driver);
        driver->m_scriptHost = {new CScriptHost, [](CScriptHost* h) { delete h; }};

        serial = new CVariable(static_cast<int>(SourceSerial));
        serial->m_strValue = "SN000001";
        serial->m_nFormatFlags = FormatPadToMinimum | FormatCutToMaximum;
        serial->m_nMinLength = 8;
        serial->m_nMaxLength = 8;
        date = new CVariable(static_cast<int>(SourceDate));
        date->m_nOffset = 30 * 86400;
        script = new CVariable(static_cast<int>(SourceScript));
        script->SetVariableProperty(VarPropScript, "Function OnGetData()\r\n"
                                                   "  OnGetData = \"62910415\" & Right(\"000\" & V_LABELNO, 3) & "
                                                   "UccMode10(\"62910415\" & Right(\"000\" & V_LABELNO, 3))\r\n"
                                                   "End Function\r\n");
        for (CVariable* v : {serial, date, script})
            doc.AddVariable(v);

        CScriptHost& host = *driver->GetScriptHost();
        ok = host.StartScriptEngine() && host.SetScriptPrintVariables() &&
             host.RunScript(CMXApp::LoadScriptResource(137)) && host.RunScript(CMXApp::LoadScriptResource(138));
    }
    ~LabelOfThree() { SetLabelClock(nullptr); }

    std::string Label(int i)
    {
        CScriptHost& host = *driver->GetScriptHost();
        host.V_LABELNO = i % 1000 + 1;
        host.SetScriptLabelVariables();
        const PrintPosition pos(i, i, 0);
        std::string text = serial->GetVariableText(pos, nullptr, 0);
        text += date->GetVariableText(pos, nullptr, 0);
        text += script->GetVariableText(pos, nullptr, 0);
        return text;
    }

    CMXDoc doc;
    CPrnDriver* driver = nullptr;
    CVariable* serial = nullptr;
    CVariable* date = nullptr;
    CVariable* script = nullptr;
    bool ok = false;
};

void BM_LabelWithSerialDateAndScript(benchmark::State& state)
{
    LabelOfThree label;
    if (!label.ok) {
        state.SkipWithError("the script did not start");
        return;
    }
    int i = 0;
    std::string text;
    for (auto _ : state) {
        text = label.Label(i++);
        benchmark::DoNotOptimize(text.data());
    }
    // Label 99999: SN100000, the date a month on, 62910415 000 and its check digit.
    if (text != "SN1000002027-01-17629104150000")
        state.SkipWithError(("wrong text: " + text).c_str());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("labels");
}
BENCHMARK(BM_LabelWithSerialDateAndScript)->Iterations(100000)->Unit(benchmark::kMillisecond);

// The same label without its script variable.
void BM_LabelWithSerialAndDate(benchmark::State& state)
{
    LabelOfThree label;
    int i = 0;
    std::string text;
    for (auto _ : state) {
        const PrintPosition pos(i, i, 0);
        ++i;
        text = label.serial->GetVariableText(pos, nullptr, 0);
        text += label.date->GetVariableText(pos, nullptr, 0);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("labels");
}
BENCHMARK(BM_LabelWithSerialAndDate)->Iterations(100000)->Unit(benchmark::kMillisecond);

}  // namespace
