/*
 * Turns the system driver's DEVMODE into entries of the settings block, and later turns those
 * entries into the set-up lines of a job. The DEVMODE layout is recognised by its version and
 * size, and small setters bring each layout's own codes to one common meaning. Absent values
 * travel as empty optionals and end as a "default" flag, which makes WriteJobHeader leave the
 * matching command out. The block therefore has to be filled before the header is written. Rows
 * are sent as plain label images, without a stored form.
 */
#include "drivers/eplargox/eplargox.h"

#include "drivers/epl/eplfields.h"
#include "model/document.h"
#include "model/labelformat.h"
#include "platform/numbers.h"
#include "print/channel.h"
#include "print/settingblock.h"

#include <algorithm>

namespace E = EplSetting;
namespace A = ArgoxSetting;

namespace {

// Anything but 0, 1 or 2 counts as absent, and the header then sends no "Q".
void SetMedia(CPrnSettingBlock& b, std::optional<int32_t> media)
{
    if (media && *media >= 0 && *media <= 2) {
        b.Set(E::MediaDefault, 0);
        b.Set(E::Media, *media);
    } else {
        b.Set(E::MediaDefault, 1);
    }
}

// Takes a truth value, while the block stores direct thermal as 0; callers convert their own codes
// first.
void SetMethod(CPrnSettingBlock& b, std::optional<int32_t> directThermal)
{
    if (!directThermal) {
        b.Set(A::MethodDefault, 1);
        b.Set(E::Method, 1);
        return;
    }
    b.Set(A::MethodDefault, 0);
    b.Set(E::Method, *directThermal ? 0 : 1);
}

// The flag is inverted: 1 means that no speed was given, and the 0 stored beside it is not sent.
void SetSpeed(CPrnSettingBlock& b, std::optional<int32_t> v)
{
    b.Set(E::SpeedDefault, v ? 0 : 1);
    b.Set(E::Speed, v.value_or(0));
}

// Stored without a range check; WriteJobHeader limits the value when it writes it.
void SetDarkness(CPrnSettingBlock& b, std::optional<int32_t> v)
{
    b.Set(E::DarknessDefault, v ? 0 : 1);
    b.Set(E::Darkness, v.value_or(0));
}

// The layouts number their actions differently, so the caller passes the codes. At most one option
// is set, and a missing or unknown action leaves all three as they were.
void SetAction(CPrnSettingBlock& b, std::optional<int32_t> action, int feedBack, int optionN, int optionC)
{
    if (!action)
        return;
    if (*action == feedBack)
        b.Set(A::FeedBack, 1);
    else if (*action == optionN)
        b.Set(A::OptionN, 1);
    else if (*action == optionC)
        b.Set(A::OptionC, 1);
}

// Keeps an absent value absent instead of turning it into 0, which would be a real setting.
std::optional<int32_t> Widen(std::optional<int16_t> v)
{
    return v ? std::optional<int32_t>(*v) : std::nullopt;
}

// Reads the byte as signed: 0xFF becomes -1, not 255.
std::optional<int32_t> SignedByte(std::optional<uint8_t> v)
{
    return v ? std::optional<int32_t>(int8_t(*v)) : std::nullopt;
}

// Layout A's one media mode word: media, method and the option it implies.
void SetMediaMode(CPrnSettingBlock& b, std::optional<int32_t> mode)
{
    struct Row {
        int method;  // -1 the printer's
        int media;   // -1 the printer's
        int option;  // 0 none, 16, 18, 20
    };
    // Indexed by the mode. Mode 2, for example, gives method 1, black mark media and option N. The
    // last column is the number of the block entry to set, so it goes straight to Set below.
    static const Row kModes[] = {
        {-1, -1, 0}, {1, 1, A::OptionC}, {1, 2, A::OptionN}, {1, 0, A::FeedBack}, {0, 1, 0}, {0, 2, 0}, {0, 0, 0},
    };
    // Guards the table index. An unknown mode has the effect of mode 0: both default flags are
    // set, and the header sends neither "D" nor "Q".
    if (!mode || *mode < 0 || *mode > 6) {
        b.Set(A::MethodDefault, 1);
        b.Set(E::MediaDefault, 1);
        return;
    }
    const Row& r = kModes[*mode];
    if (r.method < 0) {
        b.Set(A::MethodDefault, 1);
        b.Set(E::Method, 1);
    } else {
        b.Set(A::MethodDefault, 0);
        b.Set(E::Method, r.method);
    }
    if (r.media < 0) {
        b.Set(E::MediaDefault, 1);
    } else {
        b.Set(E::MediaDefault, 0);
        b.Set(E::Media, r.media);
    }
    if (r.option)
        b.Set(r.option, 1);
}

}  // namespace

ArgoxDevModeLayout ChooseArgoxDevModeLayout(const DevModeBlock* dm)
{
    // The size is tested before any field is read. Whatever is not recognised, a null block
    // included, is treated as layout D.
    if (!dm || dm->size() < DevModeBlock::kMinHeader || dm->SpecVersion() != 0x401)
        return ArgoxDevModeLayout::D;
    // The version alone does not decide: 0x500 is layout A with 588 extra bytes and layout C with
    // 1148.
    const uint16_t driver = dm->DriverVersion(), extra = dm->DriverExtra();
    if (driver == 0x500 && extra == 588)
        return ArgoxDevModeLayout::A;
    if (driver == 0x701 && extra == 1320)
        return ArgoxDevModeLayout::B;
    if (driver == 0x500 && extra == 1148)
        return ArgoxDevModeLayout::C;
    return ArgoxDevModeLayout::D;
}

void ReadArgoxDevMode(const DevModeBlock* dm, CPrnSettingBlock& b)
{
    // Needed because several setters only ever switch options on; values from an earlier read
    // would otherwise remain.
    b.Clear();
    const DevModeFieldReader r(dm);
    switch (ChooseArgoxDevModeLayout(dm)) {
    case ArgoxDevModeLayout::A:
        SetSpeed(b, r.Long(0xD8));
        SetDarkness(b, Widen(r.Short(0xD6)));
        SetMediaMode(b, r.Long(0xCC));
        break;
    case ArgoxDevModeLayout::B: {
        SetSpeed(b, r.Long(0x5A0));
        SetDarkness(b, r.Long(0x5A4));
        const int32_t flags = r.Long(0x564).value_or(0);
        // Must follow SetSpeed and SetDarkness, which set these flags to 0 when a value is
        // present; here the flag bits have the last word.
        if (flags & 0x10)
            b.Set(E::SpeedDefault, 1);
        if (flags & 0x20)
            b.Set(E::DarknessDefault, 1);
        const std::optional<int16_t> method = r.Short(0x56C);
        // A stored 0 means direct thermal in this layout and in C, whereas layout D uses a set
        // bit.
        SetMethod(b, method ? std::optional<int32_t>(*method == 0) : std::nullopt);
        SetMedia(b, Widen(r.Short(0x56E)));
        SetAction(b, Widen(r.Short(0x5A8)), 1, 2, 5);
        break;
    }
    case ArgoxDevModeLayout::C: {
        const std::optional<int32_t> speed = SignedByte(r.Byte(0x513));
        // This layout stores the speed 2 lower, so 1 means 3. The addition is made only for a
        // value that is present, or an absent speed would become 2.
        SetSpeed(b, speed ? std::optional<int32_t>(*speed + 2) : std::nullopt);
        SetDarkness(b, SignedByte(r.Byte(0x510)));
        const std::optional<uint8_t> method = r.Byte(0x511);
        SetMethod(b, method ? std::optional<int32_t>(*method == 0) : std::nullopt);
        SetMedia(b, Widen(r.Short(0x9E)));
        SetAction(b, SignedByte(r.Byte(0x514)), 1, 2, 3);
        break;
    }
    case ArgoxDevModeLayout::D: {
        SetSpeed(b, r.Long(0x564));
        SetDarkness(b, r.Long(0x56C));
        // One byte holds the method and three independent options, so several can be on together.
        // 0x1A means direct thermal, feed back and option N, without option C.
        const std::optional<uint8_t> flags = r.Byte(0x588);
        SetMethod(b, flags ? std::optional<int32_t>((*flags & 2) != 0) : std::nullopt);
        if (flags) {
            b.Set(A::FeedBack, (*flags & 0x10) ? 1 : 0);
            b.Set(A::OptionN, (*flags & 0x08) ? 1 : 0);
            b.Set(A::OptionC, (*flags & 0x01) ? 1 : 0);
        }
        SetMedia(b, r.Long(0x570));
        break;
    }
    }
}

const LanguageDriverEntry kEplArgoxDriver = {
    LanguageEplArgox,
    [](CMXDoc& doc) -> CPrnDriver* { return new CPrnDriverEplArgox(&doc); },
};

CPrnDriverEplArgox::CPrnDriverEplArgox(CMXDoc* doc) : CPrnDriverEpl(doc, LanguageEplArgox) {}

int CPrnDriverEplArgox::LoadPrinterSettings(int portFlag)
{
    // Calls the language driver's version and passes over the EPL driver's, so that the DEVMODE is
    // read by the Argox layouts. A nonzero result means there is nothing left to read from it.
    if (CLanguageDriver::LoadPrinterSettings(portFlag))
        return 1;
    ReadArgoxDevMode(m_pJobDevMode, *m_pSettings);
    return 1;
}

int CPrnDriverEplArgox::AdjustPrinterSettings(int)
{
    CPrnSettingBlock& b = *m_pSettings;
    // Whole-number division in place: 35 becomes 3. A second call on the same block would divide
    // again.
    b.Set(E::Speed, b.Get(E::Speed) / 10);
    if (b.Get(E::AfterPrintDefault) != 1) {
        // Only switches options on; other action codes leave the block alone.
        switch (b.Get(E::AfterPrint)) {
        case 1:
            b.Set(A::FeedBack, 1);
            break;
        case 2:
            b.Set(A::OptionN, 1);
            break;
        case 4:
            b.Set(A::OptionC, 1);
            break;
        default:
            break;
        }
    }
    return 1;
}

int CPrnDriverEplArgox::WriteJobHeader(CPrnChannel* channel)
{
    const CPrnSettingBlock& b = *m_pSettings;
    const CLabelFormat* f = m_pLabelFormat;
    // Without a label format the sizes are 0 and no reference line is written.
    const CPoint size = f ? EplRowSizeDots(*f) : CPoint();
    CPoint gaps(f ? f->m_nHGap : 0, f ? f->m_nVGap : 0);
    int lowest = 0;
    if (f) {
        LengthPairToDots(gaps, *f);
        lowest = LengthToDots(GetObjectsBounds().bottom, f->m_nResolutionY);
    }
    std::string s = MxFormat("q%d\r\n", size.x);
    if (b.Get(E::SpeedDefault) == 0)
        s += MxFormat("S%d\r\n", b.Get(E::Speed));
    std::string options;
    // Puts commas only between options, so C and D together give "OC,D" and no option at all gives
    // no "O" line.
    auto add = [&options](const char* o) {
        if (!options.empty())
            options += ',';
        options += o;
    };
    if (b.Get(A::OptionC) >= 1)
        add("C");
    if (b.Get(A::OptionN) >= 1)
        add("N");
    // Both entries are tested because SetMediaMode can set the default flag without writing the
    // method, and a method of 0 by itself would read as direct thermal.
    if (b.Get(A::MethodDefault) != 1 && b.Get(E::Method) == 0)
        add("D");
    if (!options.empty())
        s += "O" + options + "\r\n";
    // One of the two is sent in every header, so the job does not depend on the backup setting the
    // printer had before.
    s += b.Get(A::FeedBack) != 0 ? "JF\r\n" : "JB\r\n";
    s += "WN\r\n";
    // Signed DEVMODE values can fall outside the range: -1 is sent as 0 and 20 as 15.
    if (b.Get(E::DarknessDefault) == 0)
        s += MxFormat("D%d\r\n", std::clamp(b.Get(E::Darkness), 0, 15));
    s += "ZB\r\n";
    if (b.Get(E::MediaDefault) != 1) {
        switch (b.Get(E::Media)) {
        // A length the printer takes: at least one dot.
        case 0:
            s += MxFormat("Q%d,0\r\n", std::max(1, SaturateToInt(int64_t(size.y) - lowest)));
            break;
        // A gap and a black mark differ only in the "B": height 800 with a distance of 24 gives
        // "Q800,24" or "Q800,B24".
        case 1:
            s += MxFormat("Q%d,%d\r\n", size.y, gaps.y);
            break;
        case 2:
            s += MxFormat("Q%d,B%d\r\n", size.y, gaps.y);
            break;
        default:
            break;
        }
    }
    if (f)
        s += EplReferenceLine(*f);
    channel->WriteText(std::move(s));
    return 1;
}

void CPrnDriverEplArgox::BeginRow(CPrnChannel* channel)
{
    // The form is never opened in this driver, so EplForm::Field writes serials as quoted data
    // too.
    m_form.Reset();
    channel->WriteString("N\r\n");
}

// The repeat count is not used; only the number of label formats is sent, so 3 gives "P3".
void CPrnDriverEplArgox::EndRow(CPrnChannel* channel, int formats, int)
{
    channel->WriteText(MxFormat("P%d\r\n", formats));
}
