// Search Record: moves the label's current record to a record number, or to
// the next record whose field matches a typed text in one of four
// directions, and keeps the choice in the label's search setting.
#pragma once

#include "dialogs/dialogbase.h"

#include <functional>
#include <string>

class CMXDoc;

enum SearchDirection { SearchNext = 0, SearchPrevious = 1, SearchNextRound = 2, SearchPreviousRound = 3 };

// "%d\r%d\r%s"; a line break in the field name would end the field early,
// so CR and LF in it are stored as blanks.
std::string FormatSearchSetting(int mode, int direction, const std::string& field);
// The field's text at a record matches when it equals the content, exactly or
// once its trailing white space is removed (case-sensitive, byte by byte).
bool SearchRecordMatches(const std::string& fieldText, const std::string& content);
// The record found from `current` (itself when it matches), or 0.
int FindMatchingRecord(const std::function<std::string(int)>& fieldAt, int current, int count, int direction,
                       const std::string& content);

class CSearchRecordDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 224;
    explicit CSearchRecordDlg(CMXDoc& doc, QWidget* parent = nullptr);
    void OnOK() override;

private:
    void OnMode();
    void OnFieldChange();
    void ShowFieldText();
    CMXDoc& m_doc;
};

// Runs the dialog; true for OK (the current record may have moved).
bool RunSearchRecordDialog(CMXDoc& doc, QWidget* parent = nullptr);
