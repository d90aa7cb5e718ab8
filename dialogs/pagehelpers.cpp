/*
 * Shared helpers for the dialog pages. They fill combos and select in them, turn numbers to and
 * from text, and run the colour dialog on a packed colour. The language row is one value for the
 * whole process.
 */
#include "dialogs/pagehelpers.h"

#include "dialogs/dialogtext.h"
#include "platform/numbers.h"

void FillStringList(QComboBox* list, std::initializer_list<unsigned> stringIds)
{
    if (!list)
        return;
    list->clear();
    for (unsigned id : stringIds)
        list->addItem(ResText(id));
}

void SelectEntry(QComboBox* list, int index)
{
    if (!list)
        return;
    // Index -1 clears the selection: in a list of 3, index 2 selects the last entry and 3 selects
    // none.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QString FormatFixed(const char* format, double value)
{
    return QString::fromStdString(MxFormat(format, value));
}

double ParseNumber(const QString& text)
{
    return MxAtof(text.trimmed().toStdString());
}

#include "dialogs/dialogrunner.h"

#include <QColorDialog>

bool RunColourDialog(unsigned& colour, QWidget* parent)
{
    // Red is the low byte: 0x00FF8000 opens as red 0, green 128, blue 255.
    QColorDialog dlg(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)), parent);
    if (RunModalDialog(dlg) != QDialog::Accepted)
        return false;
    const QColor c = dlg.selectedColor().isValid() ? dlg.selectedColor() : dlg.currentColor();
    colour = unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16);
    return true;
}

namespace {
int g_languageRow = 2;  // English until the designer says otherwise
}

void SetDialogLanguageRow(int row)
{
    g_languageRow = row;
}

int DialogLanguageRow()
{
    return g_languageRow;
}
