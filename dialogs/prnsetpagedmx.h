// "DataMax Printer Setup" (dialog 221): the set-up page of DPL-type label
// printers. Its lists begin with "Printer Default"; the speeds step by 5 over
// the catalogue entry's range; darkness 0 to 30.
#pragma once

#include "dialogs/prnsetup.h"

class CPrnSetPageDmx : public CPrnSetPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 221;
    explicit CPrnSetPageDmx(QWidget* parent = nullptr);

protected:
    std::vector<unsigned> MediaItems() const override { return {14137, 14138, 14139}; }
    std::vector<unsigned> SensorItems() const override { return {14137, 14140, 14141, 14142}; }
    std::vector<unsigned> AfterPrintItems() const override { return {14137, 14143, 14144}; }
    std::vector<int> SpeedList() const override;
    int SpeedIndex(int speed) const override;
};
