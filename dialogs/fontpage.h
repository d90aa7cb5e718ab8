#pragma once

#include "dialogs/objectsheet.h"

class CFontPage : public CObjectPage {
public:
    static constexpr unsigned kDialogId = 204;
    explicit CFontPage(QWidget* parent = nullptr) : CObjectPage(kDialogId, parent) {}

protected:
    void LoadPage(const ObjectSheetRecord&) override {}
    bool ApplyPage(ObjectSheetRecord&) override { return true; }
};
