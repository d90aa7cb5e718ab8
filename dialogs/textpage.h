#pragma once

#include "dialogs/objectsheet.h"

class CTextPage : public CObjectPage {
public:
    static constexpr unsigned kDialogId = 207;
    explicit CTextPage(QWidget* parent = nullptr) : CObjectPage(kDialogId, parent) {}

protected:
    void LoadPage(const ObjectSheetRecord&) override {}
    bool ApplyPage(ObjectSheetRecord&) override { return true; }
};
