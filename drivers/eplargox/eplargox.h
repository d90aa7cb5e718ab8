// The driver of Argox printers with an EPL-type language: the EPL field
// commands under a set-up of its own, every row a plain label image ("N" ...
// "P"), and no printer-side counters (the host computes serials).
#pragma once

#include "drivers/epl/epl.h"

// The entries of the printer settings block that the Argox header reads
// beside those of the EPL driver.
namespace ArgoxSetting {
constexpr int MethodDefault = 8;  // 1: the printer's own method
constexpr int FeedBack = 16;      // not 0: "JF", else "JB"
constexpr int OptionN = 18;       // 1 or more: option "N"
constexpr int OptionC = 20;       // 1 or more: option "C"
}  // namespace ArgoxSetting

enum class ArgoxDevModeLayout { A, B, C, D };
ArgoxDevModeLayout ChooseArgoxDevModeLayout(const DevModeBlock* devMode);
// Fills the block from the DEVMODE (cleared first); a field the block does
// not hold leaves the printer's own setting.
void ReadArgoxDevMode(const DevModeBlock* devMode, CPrnSettingBlock& block);

// The driver library's entry for the Argox variant (LanguageEplArgox).
extern const LanguageDriverEntry kEplArgoxDriver;

// Its answer that the printer counts nothing (so no stored forms) is its
// language row's.
class CPrnDriverEplArgox : public CPrnDriverEpl {
public:
    explicit CPrnDriverEplArgox(CMXDoc* doc);

    int LoadPrinterSettings(int portFlag) override;
    // The setup page stores tenths of inches per second; the after-print
    // action sets its option.
    int AdjustPrinterSettings(int portFlag) override;
    int WriteJobHeader(CPrnChannel* channel) override;

protected:
    // "N" / "P" with the formats.
    void BeginRow(CPrnChannel* channel) override;
    void EndRow(CPrnChannel* channel, int formats, int repeat) override;
};
