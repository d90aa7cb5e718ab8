/*
 * Makes a read-only spin box as wide as its hint is high.
 */
#include "dialogs/stepspin.h"

#include <QLineEdit>

CStepSpin::CStepSpin(QWidget* parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setReadOnly(true);
    setButtonSymbols(UpDownArrows);
    setFixedWidth(sizeHint().height());
}
