// Small helpers the object pages share: lists filled from the string table,
// selections kept inside their list, locale-free numbers.
#pragma once

#include <QComboBox>
#include <QString>

#include <initializer_list>
#include <string>

// Empties the list and fills it with the texts of the string ids, in order.
void FillStringList(QComboBox* list, std::initializer_list<unsigned> stringIds);
// Selects the entry, or nothing when the index is outside the list.
void SelectEntry(QComboBox* list, int index);
// The label of a control that has no id of its own in the dialog: a fixed
// offset above the control's id.
constexpr int LabelOf(int controlId)
{
    return 20000 + controlId;
}
// "%.2f" (or another printf format of one double) without the user's locale.
QString FormatFixed(const char* format, double value);
// A typed number read as the C library reads it ('.' decimals, leading number).
double ParseNumber(const QString& text);
// The colour dialog started at the colour (0x00BBGGRR); true for OK with the
// choice stored.
bool RunColourDialog(unsigned& colour, QWidget* parent);
// The row of the interface language in the language table (the designer
// sets it when it loads a language; row 0 is Simplified Chinese, whose lists
// add Chinese names).
void SetDialogLanguageRow(int row);
int DialogLanguageRow();
constexpr int kSimplifiedChineseRow = 0;
