// The host of label scripts: one session of the label-script interpreter with
// the print variables it passes in, the texts it runs, the functions it calls
// by name and the error lines it collects.
//
// A host is idle (no engine), started (StartScriptEngine: an empty engine) or
// running (a text has run). Every text run afterwards runs in the same engine,
// so the globals and functions of earlier texts stay visible, and a later
// Function replaces an earlier one of the same name. A text that fails to
// parse or run drops the host back to idle: nothing more runs until the engine
// is started again. Hosts live in the document (design-time refreshes), in
// every printer driver (print jobs) and briefly in the script pages and in
// CVariable::EvaluateScript.
//
// Values reach the script as globals set through the interpreter: the print
// variables and the texts of other variables are string values, never source
// text, so a quote, CR or LF in a database field stays data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMXDoc;
class CDrawObj;
class CVariable;

namespace mx::vbs {
class Engine;
struct ScriptError;
}

class CScriptHost {
public:
    CScriptHost();
    virtual ~CScriptHost();
    CScriptHost(const CScriptHost&) = delete;
    CScriptHost& operator=(const CScriptHost&) = delete;

    // A new, empty engine. Does nothing and answers false unless scripting is
    // enabled (CMXApp::m_bEnableScript); otherwise clears the error lines.
    bool StartScriptEngine();
    // Parses the text whole and runs its top-level statements. False at once
    // when no engine runs; false with error lines (and the host idle) when the
    // text does not parse or fails while running.
    bool RunScriptText(const std::string& text);
    bool RunScript(const std::string& text) { return RunScriptText(text); }
    // Back to idle. True.
    bool CloseScriptEngine();

    // The script defines a procedure or a global of the name.
    bool FindScriptName(const std::string& name) const;
    // Calls a function of the running script by name: with `argument` -1
    // without an argument, otherwise with that one integer. True when it was
    // called and returned; its result (as text) is then in `out`. False for a
    // name the script does not define (no error line) and for a call that ends
    // in an error (error lines; `out` unchanged).
    bool CallScriptFunction(const std::string& name, std::string& out, int argument = -1);
    // Passes the ten print variables in as string globals. False when no
    // engine runs.
    bool SetScriptPrintVariables();
    // Passes in the five that change from label to label (V_PAGE, V_COPY,
    // V_ROW, V_COL, V_LABELNO).
    bool SetScriptLabelVariables();
    // Sets one string global. False when no engine runs or the name is not an
    // identifier (CMXApp::IsValidIdentifier).
    bool SetScriptVariable(const std::string& name, const std::string& text);
    // For every variable of the list that is not a script variable and whose
    // share name is an identifier: a global of that name holding `text` of the
    // variable. Null entries are passed over.
    void SetScriptVariables(const std::vector<CVariable*>& variables,
                            const std::function<std::string(CVariable&)>& text);
    // The script's V_TOTALLABELS read as an integer: the value when above 0,
    // else 0; -1 when the script has no such global or it holds no number.
    int GetScriptTotalLabels() const;

    // True for a success code (>= 0); for a failure appends the line
    // "COM Error: 0x%08lx\n" with the code followed by the message.
    bool CheckHResult(int32_t code, const std::string& message);
    const std::vector<std::string>& GetErrors() const { return m_errors; }

    // A print job's host: each session (StartScriptEngine to the next) holds
    // its scripts to the job step budget in all, and its first script error
    // is reported once in a message (the job goes on; what the script would
    // have filled prints empty).
    void SetPrintJobHost(bool job) { m_bJobHost = job; }
    // The steps all scripts of one job may take together (statements and loop
    // rounds; by default kJobStepBudget, twenty times what one call may take).
    // Returns the previous value.
    static constexpr uint64_t kJobStepBudget = 100'000'000;
    static uint64_t SetJobStepBudget(uint64_t steps);

    bool IsStarted() const { return m_engine != nullptr; }
    bool IsRunning() const { return m_engine != nullptr && m_bRunning; }

    // The answer of the script's InputBox (prompt, title, default, out answer;
    // false for Cancel). Without a handler the default text is the answer.
    using InputBoxHandler =
        std::function<bool(const std::string&, const std::string&, const std::string&, std::string&)>;
    static InputBoxHandler SetInputBoxHandler(InputBoxHandler handler);

    // ---- Print variables ----
    int V_PAGE = 1;
    int V_COPY = 1;
    int V_ROW = 1;
    int V_COL = 1;
    int V_LABELNO = 1;
    int V_TOTALLABELS = 1;
    int V_STARTNO = 1;
    int V_PRINTTOTAL = 0;
    std::string V_TITLE;
    std::string V_PRINTER;

    struct Hooks;

private:
    // "Script error in line %ld, position %ld" and the source line.
    void AddScriptError(const mx::vbs::ScriptError& error);
    // Back to idle after a failed text.
    void Drop();
    // The message of a job host's first error of the session.
    void ReportJobError();

    std::unique_ptr<Hooks> m_hooks;
    std::unique_ptr<mx::vbs::Engine> m_engine;
    bool m_bRunning = false;
    bool m_bJobHost = false;
    bool m_bErrorReported = false;
    std::vector<std::string> m_errors;
};

// The HRESULT a failed text is reported with (the engine has already reported it).
constexpr int32_t kScriptErrorReported = static_cast<int32_t>(0x80020101u);

// The script of a document's design-time refresh: one pass of the label
// script's events on the host, with every script variable evaluated on it
// (CVariable::EvaluateScript without a list). Objects of script variables
// whose text changed are appended to `changed` (once each) when it is given.
// Nothing runs when the engine does not start.
void RunDocumentScriptEvents(CMXDoc& doc, CScriptHost& host, std::vector<CDrawObj*>* changed);
// The same on the document's own host (DocumentScriptHost): the body of
// CMXDoc::RunScriptEvents.
void RunDocumentScriptEvents(CMXDoc& doc, std::vector<CDrawObj*>* changed);

// The document's own script host (its member), for design-time refreshes.
CScriptHost& DocumentScriptHost(CMXDoc& doc);
