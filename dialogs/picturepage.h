#pragma once

#include "dialogs/objectsheet.h"

class CPicturePage : public CObjectPage {
public:
    static constexpr unsigned kDialogId = 210;
    explicit CPicturePage(QWidget* parent = nullptr) : CObjectPage(kDialogId, parent) {}

protected:
    void LoadPage(const ObjectSheetRecord&) override {}
    bool ApplyPage(ObjectSheetRecord&) override { return true; }
};
