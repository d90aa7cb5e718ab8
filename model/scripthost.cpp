#include "model/scripthost.h"

#include "model/datetime_format.h"
#include "model/document.h"
#include "model/mxapp.h"
#include "model/variable.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/numbers.h"
#include "platform/vbscript/engine.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {

constexpr unsigned kScriptLibrary = 137;

std::mutex g_inputMutex;
std::atomic<uint64_t> g_jobStepBudget{CScriptHost::kJobStepBudget};
CScriptHost::InputBoxHandler& InputSlot()
{
    static CScriptHost::InputBoxHandler handler;
    return handler;
}

}  // namespace

// What the scripts reach of the program: message boxes, the input box, the
// label clock and the double-byte test of the system code page.
struct CScriptHost::Hooks : mx::vbs::ScriptHostHooks {
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override
    {
        return MxMessageBox(prompt, static_cast<unsigned>(buttons), title);
    }
    bool InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                  std::string& answer) override
    {
        InputBoxHandler handler;
        {
            std::lock_guard<std::mutex> lock(g_inputMutex);
            handler = InputSlot();
        }
        if (!handler) {
            answer = defaultText;
            return true;
        }
        return handler(prompt, title, defaultText, answer);
    }
    double Now() override { return LocalSecondsToDateSerial(LabelClockNow()); }
    bool IsLeadByte(unsigned char b) override { return IsDBCSLeadByte(b); }
};

CScriptHost::CScriptHost() : m_hooks(std::make_unique<Hooks>()) {}

CScriptHost::~CScriptHost() = default;

CScriptHost::InputBoxHandler CScriptHost::SetInputBoxHandler(InputBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(g_inputMutex);
    InputBoxHandler previous = std::move(InputSlot());
    InputSlot() = std::move(handler);
    return previous;
}

uint64_t CScriptHost::SetJobStepBudget(uint64_t steps)
{
    return g_jobStepBudget.exchange(steps);
}

bool CScriptHost::StartScriptEngine()
{
    if (!MxApp().m_bEnableScript)
        return false;
    m_errors.clear();
    m_engine = std::make_unique<mx::vbs::Engine>(m_hooks.get());
    if (m_bJobHost) {
        mx::vbs::EngineLimits limits = m_engine->Limits();
        limits.totalStepBudget = g_jobStepBudget.load();
        m_engine->SetLimits(limits);
    }
    m_bRunning = false;
    m_bErrorReported = false;
    return true;
}

void CScriptHost::ReportJobError()
{
    if (!m_bJobHost || m_bErrorReported || m_errors.empty())
        return;
    m_bErrorReported = true;
    std::string text = "A label script failed while printing; what it fills prints empty.";
    for (const std::string& line : m_errors)
        text += "\n" + line;
    MxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

void CScriptHost::Drop()
{
    m_engine.reset();
    m_bRunning = false;
}

void CScriptHost::AddScriptError(const mx::vbs::ScriptError& error)
{
    m_errors.push_back(MxFormat("Script error in line %ld, position %ld", long(error.line), long(error.column)));
    if (!error.sourceLine.empty())
        m_errors.push_back(error.sourceLine);
}

bool CScriptHost::RunScriptText(const std::string& text)
{
    if (!m_engine)
        return false;
    std::vector<mx::vbs::ScriptError> errors;
    if (m_engine->AddCode(text, &errors)) {
        m_bRunning = true;
        return true;
    }
    for (const mx::vbs::ScriptError& e : errors)
        AddScriptError(e);
    // A text that did not parse, or a first text whose statements failed when
    // the engine went live, as the step that failed.
    const bool parsing = errors.empty() || errors.front().compileError || m_bRunning;
    CheckHResult(kScriptErrorReported, parsing ? "Error parsing script text" : "Error running the script");
    Drop();
    ReportJobError();
    return false;
}

bool CScriptHost::CloseScriptEngine()
{
    Drop();
    return true;
}

bool CScriptHost::FindScriptName(const std::string& name) const
{
    if (!m_engine)
        return false;
    return m_engine->HasProcedure(name) || m_engine->GetGlobal(name).has_value();
}

bool CScriptHost::CallScriptFunction(const std::string& name, std::string& out, int argument)
{
    if (!m_engine)
        return false;
    std::vector<mx::vbs::Variant> args;
    if (argument != -1)
        args.push_back(mx::vbs::Variant::Long(argument));
    mx::vbs::Variant result;
    mx::vbs::ScriptError error;
    switch (m_engine->Call(name, args, &result, &error)) {
    case mx::vbs::Engine::CallStatus::Ok:
        out = mx::vbs::ResultText(result);
        return true;
    case mx::vbs::Engine::CallStatus::NotFound:
        return false;
    case mx::vbs::Engine::CallStatus::Error:
        break;
    }
    AddScriptError(error);
    ReportJobError();
    return false;
}

bool CScriptHost::SetScriptLabelVariables()
{
    if (!m_engine)
        return false;
    const std::pair<const char*, int> values[] = {
        {"V_PAGE", V_PAGE}, {"V_COPY", V_COPY}, {"V_ROW", V_ROW}, {"V_COL", V_COL}, {"V_LABELNO", V_LABELNO},
    };
    for (const auto& [name, value] : values)
        m_engine->SetGlobal(name, mx::vbs::Variant::Str(MxFormat("%d", value)));
    m_bRunning = true;
    return true;
}

bool CScriptHost::SetScriptPrintVariables()
{
    if (!SetScriptLabelVariables())
        return false;
    m_engine->SetGlobal("V_TOTALLABELS", mx::vbs::Variant::Str(MxFormat("%d", V_TOTALLABELS)));
    m_engine->SetGlobal("V_STARTNO", mx::vbs::Variant::Str(MxFormat("%d", V_STARTNO)));
    m_engine->SetGlobal("V_TITLE", mx::vbs::Variant::Str(V_TITLE));
    m_engine->SetGlobal("V_PRINTER", mx::vbs::Variant::Str(V_PRINTER));
    m_engine->SetGlobal("V_PRINTTOTAL", mx::vbs::Variant::Str(MxFormat("%d", V_PRINTTOTAL)));
    return true;
}

bool CScriptHost::SetScriptVariable(const std::string& name, const std::string& text)
{
    if (!m_engine || !CMXApp::IsValidIdentifier(name))
        return false;
    m_engine->SetGlobal(name, mx::vbs::Variant::Str(text));
    m_bRunning = true;
    return true;
}

void CScriptHost::SetScriptVariables(const std::vector<CVariable*>& variables,
                                     const std::function<std::string(CVariable&)>& text)
{
    if (!m_engine)
        return;
    for (CVariable* v : variables) {
        if (!v || v->m_nKind == SourceScript || !CMXApp::IsValidIdentifier(v->m_strName))
            continue;
        SetScriptVariable(v->m_strName, text(*v));
    }
}

int CScriptHost::GetScriptTotalLabels() const
{
    if (!m_engine)
        return -1;
    const std::optional<mx::vbs::Variant> value = m_engine->GetGlobal("V_TOTALLABELS");
    int32_t n = 0;
    if (!value || !mx::vbs::ResultInteger(*value, n))
        return -1;
    return n > 0 ? n : 0;
}

bool CScriptHost::CheckHResult(int32_t code, const std::string& message)
{
    if (code >= 0)
        return true;
    m_errors.push_back(MxFormat("COM Error: 0x%08lx\n", static_cast<unsigned long>(static_cast<uint32_t>(code))) + message);
    return false;
}

// ---- The document's design-time script events ----

void RunDocumentScriptEvents(CMXDoc& doc, CScriptHost& host, std::vector<CDrawObj*>* changed)
{
    if (!host.StartScriptEngine())
        return;
    const CLabelFormat& format = doc.GetLabelFormat();
    host.V_PAGE = host.V_COPY = host.V_ROW = host.V_COL = host.V_LABELNO = host.V_TOTALLABELS = host.V_STARTNO = 1;
    host.V_PRINTTOTAL = MxAtoi(format.GetSetting(kSettingPrintedCount));
    host.V_TITLE = doc.GetTitle();
    host.V_PRINTER = format.m_strPrinterName;
    host.SetScriptPrintVariables();
    host.SetScriptVariables(doc.GetVariables(), [](CVariable& v) { return v.GetDisplayText(nullptr, 0); });
    host.RunScript(CMXApp::LoadScriptResource(kScriptLibrary));
    host.RunScript(format.GetSetting(kSettingScript));

    std::string ignored;
    host.CallScriptFunction("OnBeginPrint", ignored, 0);
    host.CallScriptFunction("OnBeginLabel", ignored);
    // A script may not change the list, but walk a copy all the same.
    const std::vector<CVariable*> variables = doc.GetVariables();
    for (CVariable* v : variables) {
        if (!v || v->m_nKind != SourceScript)
            continue;
        const std::string before = v->m_strValue;
        v->EvaluateScriptOn(host);
        if (changed && v->m_strValue != before)
            for (CDrawObj* user : v->GetUsers())
                if (std::find(changed->begin(), changed->end(), user) == changed->end())
                    changed->push_back(user);
    }
    host.CallScriptFunction("OnEndLabel", ignored);
    host.CallScriptFunction("OnEndPrint", ignored);
    host.CloseScriptEngine();
}

void RunDocumentScriptEvents(CMXDoc& doc, std::vector<CDrawObj*>* changed)
{
    RunDocumentScriptEvents(doc, DocumentScriptHost(doc), changed);
}

CScriptHost& DocumentScriptHost(CMXDoc& doc)
{
    return doc.GetScriptHost();
}

