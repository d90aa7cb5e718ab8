#pragma once

#include "dialogs/objectsheet.h"

class CBarcodePage : public CObjectPage {
public:
    static constexpr unsigned kDialogId = 205;
    explicit CBarcodePage(QWidget* parent = nullptr) : CObjectPage(kDialogId, parent) {}

protected:
    void LoadPage(const ObjectSheetRecord&) override {}
    bool ApplyPage(ObjectSheetRecord&) override { return true; }
};
