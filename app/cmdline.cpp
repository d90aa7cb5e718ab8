#include "app/cmdline.h"

#include <cctype>
#include <climits>
#include <sys/stat.h>

namespace {

std::string Lower(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool IsCommandLineFlag(const std::string& arg)
{
    if (arg.size() < 2)
        return false;
    if (arg[0] == '-')
        return true;
    if (arg[0] != '/')
        return false;
    if (arg.find('/', 1) != std::string::npos)
        return false;
    // "/label.mxd" naming a file at the root stays a file.
    struct stat st;
    return ::stat(arg.c_str(), &st) != 0;
}

int QuantityOfArgument(const std::string& arg)
{
    if (!IsCommandLineFlag(arg) || (arg[1] != 'q' && arg[1] != 'Q'))
        return -1;
    long long v = 0;
    for (size_t i = 2; i < arg.size() && arg[i] >= '0' && arg[i] <= '9'; ++i) {
        v = v * 10 + (arg[i] - '0');
        if (v > INT_MAX)
            return -1;
    }
    return v > 0 ? int(v) : -1;
}

std::string CommandLineUsage()
{
    return "Usage: mervantix [-nologo] [FILE]\n"
           "       mervantix -p FILE [-qN]\n"
           "       mervantix -pt FILE PRINTER [DRIVER [PORT]] [-qN]\n"
           "  FILE        a label (.mxd) or template (.mxt) to open\n"
           "  -p          print FILE on its own printer and end\n"
           "  -pt         print FILE on PRINTER and end\n"
           "  -qN         print N labels (the label's own quantity otherwise)\n"
           "  -nologo     start without the splash window\n"
           "  -dde, -embedding, -automation, -unregister\n"
           "              commands of the desktop shell\n"
           "  --help      show this text and end\n"
           "Flags may also be written with '/' (/p, /pt, /Q5).\n";
}

void CMXCommandLineInfo::Parse(const std::vector<std::string>& args)
{
    std::vector<std::string> extra;
    for (const std::string& arg : args) {
        if (IsCommandLineFlag(arg)) {
            const std::string flag = Lower(arg.substr(1));
            if (flag == "pt")
                m_nShellCommand = FilePrintTo;
            else if (flag == "p")
                m_nShellCommand = FilePrint;
            else if (flag == "unregister" || flag == "unregserver")
                m_nShellCommand = AppUnregister;
            else if (flag == "dde")
                m_nShellCommand = FileDDE;
            else if (flag == "embedding") {
                m_bRunEmbedded = true;
                m_bShowSplash = false;
            } else if (flag == "automation") {
                m_bRunAutomated = true;
                m_bShowSplash = false;
            } else if (flag == "nologo") {
                m_bShowSplash = false;
            } else if (flag == "-help" || flag == "help" || flag == "h" || flag == "?") {
                m_bHelp = true;
            } else if (flag[0] == 'q' && QuantityOfArgument(arg) > 0) {
                // a quantity, read below
            } else if (flag[0] == 'q' && flag.find_first_not_of("0123456789", 1) == std::string::npos) {
                // "-q0", "-q": no quantity, as before
            } else
                m_unknownFlags.push_back(arg);
        } else if (arg == "/?") {
            m_bHelp = true;
        } else if (m_strFileName.empty()) {
            m_strFileName = arg;
        } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty()) {
            m_strPrinterName = arg;
        } else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty()) {
            m_strDriverName = arg;
        } else if (m_nShellCommand == FilePrintTo && m_strPortName.empty()) {
            m_strPortName = arg;
        } else {
            extra.push_back(arg);
        }
    }
    if (m_nShellCommand == FileNew && !m_strFileName.empty())
        m_nShellCommand = FileOpen;
    // Every "-q<n>" or "/Q<n>" is read; the last positive one wins.
    for (const std::string& arg : args) {
        const int q = QuantityOfArgument(arg);
        if (q > 0)
            m_nQuantity = q;
    }
    if (!m_unknownFlags.empty())
        m_strUsageError = "unknown option " + m_unknownFlags.front();
    else if (!extra.empty())
        m_strUsageError = "one file at a time: " + extra.front() + " is one too many";
    else if (IsPrint() && m_strFileName.empty())
        m_strUsageError = "a print needs the label file to print";
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty())
        m_strUsageError = "-pt needs the printer to print on";
}
