// The designer's command line: the shell commands (open a file, print it,
// print it to a named printer, wait for commands of the shell) and the
// quantity of a direct print ("-q5" or "/Q5"; the last positive one wins).
#pragma once

#include <string>
#include <vector>

class CMXCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing };

    ShellCommand m_nShellCommand = FileNew;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;
    bool m_bShowSplash = true;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    int m_nQuantity = -1;  // labels of a direct print; -1 when none was given
    // Arguments that were flags this program does not know (kept for messages).
    std::vector<std::string> m_unknownFlags;
    // "--help" (or "-h", "/?") was given: the usage is printed and nothing else done.
    bool m_bHelp = false;
    // Why the arguments cannot be carried out (an unknown flag, a file too
    // many, a print without a file); empty when they can.
    std::string m_strUsageError;

    // Parses the arguments after the program name.
    void Parse(const std::vector<std::string>& args);
    bool IsPrint() const { return m_nShellCommand == FilePrint || m_nShellCommand == FilePrintTo; }
};

// The usage text of the program, ending with a line break.
std::string CommandLineUsage();

// Whether an argument is a flag: '-' and a name, or '/' and a name that holds
// no further '/' (an absolute path such as "/home/me/a.mxd" is a file).
bool IsCommandLineFlag(const std::string& arg);
// The quantity an argument gives ("-q12" 12), or -1 when it gives none.
int QuantityOfArgument(const std::string& arg);
