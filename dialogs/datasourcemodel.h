// What the Data Source page edits, without widgets: the object's sub-strings
// as clones of its variables, the share names, the copy buffer and the
// relinking of the object on OK.
//
// The page never edits the document's variables while it is open. Every
// clone it shows is linked to a private holder object, so a clone lives while
// any list item or the holder uses it; only Apply copies the clones back into
// the document's variables (or adds the new ones to the document) and links
// the object to them in list order.
#pragma once

#include <string>
#include <vector>

class CDrawObj;
class CMXDoc;
class CVariable;

// One entry of the Share name list: its text (a name, or a whole line of the
// field-conversion file) and its variable (a clone the page made, a variable
// of the document, or none for a field-conversion line).
struct ShareNameEntry {
    std::string text;
    CVariable* data = nullptr;
    // The text up to the first '|'.
    std::string Name() const;
};

// The lines of the field-conversion file ("FieldConvertP.txt"), each trimmed,
// empty lines left out; none when the file is missing or unreadable.
std::vector<std::string> ReadFieldConversionLines(const std::string& path);
// The file in the program's folders (empty when there is none).
std::string FindFieldConversionFile();

// The date or time format list of the page: one sample per format of the
// string table (20100 + index, 20200 + index, up to the first missing
// string) at the given time, the line feed shown as a blank.
std::vector<std::string> DateFormatSamples(long long localSeconds);
std::vector<std::string> TimeFormatSamples(long long localSeconds);

class CDataSourceModel {
public:
    // `edited` is the object on the label; its document gives the variables.
    explicit CDataSourceModel(CDrawObj& edited);
    ~CDataSourceModel();
    CDataSourceModel(const CDataSourceModel&) = delete;
    CDataSourceModel& operator=(const CDataSourceModel&) = delete;

    // Clones the object's variables, fills the share names (the object's, the
    // document's, then the field-conversion lines) and selects item 0.
    void Init(const std::vector<std::string>& fieldConversionLines);

    CDrawObj& Edited() const { return m_edited; }
    CMXDoc* Document() const;
    CDrawObj* Holder() const { return m_pHolder; }

    // ---- The sub-string list ----
    const std::vector<CVariable*>& Items() const { return m_items; }
    int CurrentIndex() const { return m_nCurrent; }
    CVariable* Current() const;
    void Select(int index);

    // ---- Share names (kept in alphabetical order, without case) ----
    const std::vector<ShareNameEntry>& ShareEntries() const { return m_shares; }
    // The first entry whose name part equals `name` exactly, or -1.
    int FindShareName(const std::string& name) const;
    // An entry was chosen from the list.
    void ChooseShareEntry(int index);
    // The typed text of the Share name edit takes effect (focus leaves it, or OK).
    void CommitTypedShareName(const std::string& text);
    // The entry of the current sub-string's name, or -1.
    int CurrentShareEntry() const;

    // ---- Tool bar ----
    void New();
    void Copy();
    void Paste();
    void Delete();
    void MoveUp();
    void MoveDown();
    bool CanDelete() const;
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    bool CanPaste() const { return m_pCopyBuffer != nullptr; }

    // ---- Per-kind settings of the current sub-string ----
    void SetKind(int kind);
    // Date or time format of the current sub-string (index into the format list).
    void SetFormatIndex(int index);
    // Date: whole days; time: hours and minutes. False (and nothing changed)
    // outside -9999..9999 days, -23..23 hours or -59..59 minutes.
    bool SetDateOffset(int days);
    bool SetTimeOffset(int hours, int minutes);
    // The value of the current date or time sub-string from its format and offset.
    void RecomputeClockValue();
    // A database field of the label's field list (name and column).
    void SetDatabaseField(const std::string& name, int column);
    void SetValue(const std::string& value);
    void SetPrompt(const std::string& prompt);
    // Scripts of the list computed again after a named sub-string changed.
    void RecomputeScripts();

    // ---- Sample ----
    std::string DisplayText(CVariable* v) const;
    // The joined texts; the current sub-string's characters in [start, end).
    std::string Sample(int* selStart = nullptr, int* selEnd = nullptr) const;

    // Writes the list into the object and the document.
    void Apply();

private:
    void AddShare(const std::string& text, CVariable* data);
    bool IsShareNameOwnedHere(const CVariable* v) const;
    void OldNameUpdate(CVariable* current);
    void ReplaceCurrent(CVariable* v);
    bool HolderUses(const CVariable* v) const;

    CDrawObj& m_edited;
    CDrawObj* m_pHolder;
    std::vector<CVariable*> m_items;
    std::vector<ShareNameEntry> m_shares;
    CVariable* m_pCopyBuffer = nullptr;
    int m_nCurrent = -1;
};
