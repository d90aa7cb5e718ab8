// The Advanced Option sheet of a sub-string: its serial counter, its script,
// the length limits and the truncation. The sheet edits its own copy of the
// variable; the caller copies it back on OK. The Script page's OK writes the
// label's global script into the document at once.
#pragma once

#include "dialogs/dialogbase.h"
#include "model/scripthost.h"
#include "model/variable.h"

#include <memory>
#include <string>

// What the Serial Number page holds when OK is pressed.
struct SerialPageInput {
    int basis = 0;
    int charset = 0;
    std::string repeat;  // as typed
    std::string step;    // as typed (its size; the direction is `decrement`)
    bool decrement = false;
    bool reset = false;
    std::string sequence;
    bool askInitial = false;
    std::string prompt;
};
// Letters 0x20..0x7E only, none twice, not empty.
bool IsValidSerialSequence(const std::string& sequence);
// The page's OK on the variable: 0, or the message id that refuses (11025;
// the variable is then left as it was).
unsigned ApplySerialPage(const SerialPageInput& in, CVariable& v);
// The fixed character set of a serial type (the variable's own sequence for Custom).
std::string SerialTypeSequence(int type, const CVariable& v);

struct LimitPageInput {
    bool minimum = false;
    int padSide = 0;
    std::string minLength;
    std::string padChar;
    bool maximum = false;
    int cutSide = 0;
    std::string maxLength;
};
// 0, or 11014 when both limits are on and the maximum is below the minimum.
unsigned ApplyLimitPage(const LimitPageInput& in, CVariable& v);

struct CutPageInput {
    bool trimLeft = false, trimRight = false;
    bool dropLeft = false, dropRight = false, keep = false;
    std::string dropLeftCount, dropRightCount, keepCount;
    int keepMode = 0;
};
void ApplyCutPage(const CutPageInput& in, CVariable& v);

// Check Syntax: the script run on the host under its step budget. Empty text:
// nothing (true, no message). On failure `errors` holds the host's lines,
// each followed by "\r\n".
bool CheckScriptSyntax(CScriptHost& host, const std::string& text, std::string& errors);

class CDataAdvancedPage : public CPropertyPage<CVariable> {
    Q_OBJECT
public:
    using CPropertyPage::CPropertyPage;
    void Load(const CVariable& working) final;
    bool Save(CVariable& working) final;
    bool WasShown() const { return m_bShown; }

protected:
    virtual void LoadPage(const CVariable& v) = 0;
    virtual bool ApplyPage(CVariable& v) = 0;
    void showEvent(QShowEvent* e) override;
    // The message box of a refused OK.
    static void Refuse(unsigned messageId);

private:
    bool m_bShown = false;
};

class CDataSerialPage : public CDataAdvancedPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 215;
    explicit CDataSerialPage(QWidget* parent = nullptr);

protected:
    void LoadPage(const CVariable& v) override;
    bool ApplyPage(CVariable& v) override;

private:
    void OnTypeChange();
    void OnBasisChange();
    void OnAskInitial();
    std::string m_strOwnSequence;
};

class CDataLimitPage : public CDataAdvancedPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 214;
    explicit CDataLimitPage(QWidget* parent = nullptr);

protected:
    void LoadPage(const CVariable& v) override;
    bool ApplyPage(CVariable& v) override;

private:
    void OnMinimumCheck();
    void OnMaximumCheck();
    CVariable m_shown;  // what the controls show when they are switched on
};

class CDataCutPage : public CDataAdvancedPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 213;
    explicit CDataCutPage(QWidget* parent = nullptr);

protected:
    void LoadPage(const CVariable& v) override;
    bool ApplyPage(CVariable& v) override;

private:
    void OnCheck(int box);
    void OnKeepMode();
    CVariable m_shown;
};

class CDataScriptPage : public CDataAdvancedPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 231;
    explicit CDataScriptPage(QWidget* parent = nullptr);
    bool HostStarted() const { return m_bHostStarted; }

protected:
    void LoadPage(const CVariable& v) override;
    bool ApplyPage(CVariable& v) override;

private:
    void OnScriptChange();
    void OnCheckSyntax();
    void StoreShown();
    std::string m_strPrivate, m_strGlobal, m_strPredefined;
    int m_nShown = 0;
    std::unique_ptr<CScriptHost> m_pHost;
    bool m_bHostStarted = false;
    CMXDoc* m_pDoc = nullptr;
};

class CDataAdvancedSheet : public CPropertySheet<CVariable> {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 14003;
    // The pages for the kind: Serial Number or Script, Limit Characters, Truncation.
    explicit CDataAdvancedSheet(int kind, QWidget* parent = nullptr);
};

// Runs the sheet on a copy of the variable; on OK the variable takes it.
bool RunDataAdvancedSheet(CVariable& v, QWidget* parent = nullptr);
