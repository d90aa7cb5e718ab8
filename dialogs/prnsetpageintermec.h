// "Intermec Setup" (dialog 236): the set-up page of IPL printers. Speeds 2.0
// to 8.0 inch/s by 1.0; darkness -10 to 10; the lists have no "Printer Default".
#pragma once

#include "dialogs/prnsetup.h"

class CPrnSetPageIntermec : public CPrnSetPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 236;
    explicit CPrnSetPageIntermec(QWidget* parent = nullptr);

    // What opening the page writes into the label format at once (also when
    // the page is then cancelled): darkness into -10..10, speed at least 20.
    static void ClampOnOpen(CLabelFormat& format);

    void Load(const CLabelFormat& working) override;

protected:
    std::vector<unsigned> MediaItems() const override { return {14138, 14139}; }
    std::vector<unsigned> SensorItems() const override { return {14140, 14141, 14142}; }
    std::vector<unsigned> AfterPrintItems() const override { return {14143, 14144}; }
    std::vector<int> SpeedList() const override;
    int SpeedIndex(int speed) const override;
};
