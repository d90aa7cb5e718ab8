// The up-down arrows beside an edit whose value the page steps itself: a
// step reports its direction and leaves any position of its own alone.
#pragma once

#include <QAbstractSpinBox>

class CStepSpin : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CStepSpin(QWidget* parent = nullptr);
    void stepBy(int steps) override { emit stepped(steps); }

signals:
    void stepped(int delta);

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};
