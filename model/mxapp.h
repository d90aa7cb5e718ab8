// The core application object: the settings the label model reads and the
// static helpers shared by the model and the print engine. It needs no display;
// the designer's application object derives from it and registers itself with
// SetMxApp. Printer queries of the spooler are added by the printer catalogue.
#pragma once

#include "platform/geometry.h"

#include <functional>
#include <string>
#include <vector>

struct LOGFONT;
class CLabelFormat;
class DevModeBlock;

class CMXApp {
public:
    CMXApp();
    virtual ~CMXApp();

    // Reads the "Settings" values (and those of the section written "settings")
    // from the settings store into the members below.
    virtual void LoadSettings();

    // Settings (section "Settings", ints, default 0 unless said).
    int m_bShowTemplateOnNewDocument = 0;
    int m_bDontSelectNoprintObject = 0;
    int m_bEnableScript = 0;
    int m_nUnit = 0;  // 0 millimetres, 1 inches
    int m_bPrintOnly = 0;
    int m_bSPrintDlg = 0;
    int m_bSetOutFileOnPrint = 0;
    int m_nLanguageID = 0;
    // Section written "settings".
    int m_nExportDriverDpi = 600;  // 72..600
    int m_bAutoSetPage = 1;

    // Run-time state.
    int m_bPrintNoprintObjects = 0;
    int m_bFirstDocCreated = 0;
    std::string m_strOutFileName;  // the output file last chosen in the print-to-file dialog
    std::string m_strHelpFile;

    // Folders: where the program's files are read from (with trailing '/'), and
    // where the user's files are written.
    static std::string GetProgramFolder();
    static std::string GetUserDataFolder();

    // EncodedText codec.
    static std::string EncodeText(const std::string& text);
    static std::string DecodeText(const std::string& code);

    // Lengths in LabelUnit and the user's unit (m_nUnit of the application object).
    static std::string GetUnitName();
    static std::string FormatLength(int length, int trimMode = -1);
    static int ParseLength(const std::string& text);
    // The same with the unit given (0 millimetres, 1 inches).
    static std::string GetUnitNameFor(int unit);
    static std::string FormatLengthIn(int length, int trimMode, int unit);
    static int ParseLengthIn(const std::string& text, int unit);

    // ODBC connect strings.
    static std::string ExtractConnectItem(const std::string& connect, const std::string& key);
    static std::string BuildConnectString(const std::string& stored);

    // Paths.
    static std::string GetFileName(const std::string& path);
    static std::string GetFileDirectory(const std::string& path);
    static std::string GetPathRoot(const std::string& path);

    // Operating system (Linux counts as a current NT-family system).
    static bool IsWindowsNT() { return true; }
    static bool IsWindows2000OrLater() { return true; }
    static bool IsVistaOrLater() { return true; }
    static bool IsWindowsVersion52() { return false; }

    // Defaults of the interface language (of the system's language with the
    // flag set): key 1 the default font face, key 2 the default font size in
    // 1/100 pt. The core object answers the English defaults; the designer
    // answers from its language table.
    virtual std::string GetLanguageDefault(int key, bool useSystemLanguage) const;
    virtual int GetLanguageDefaultInt(int key, bool useSystemLanguage) const;

    // The average character width and the character height in pixels of a
    // font (device units) selected into a screen context.
    static CSize GetFontMetrics(const LOGFONT& font);

    // Other helpers.
    bool SetHelpFile(const std::string& fileName);
    static std::string LoadScriptResource(unsigned id);
    // Replaces the source of script resources (empty function: the built-in ones).
    static void SetScriptResourceLoader(std::function<std::string(unsigned)> loader);
    static bool IsValidIdentifier(const std::string& text);
    static int SplitString(const std::string& text, std::vector<std::string>& out, char separator);
    // The registry read of the original, over the settings store: the string value
    // `valueName` of section `subKey` (the root key is not used); empty when absent.
    static std::string ReadRegistryString(const std::string& rootKey, const std::string& subKey,
                                          const std::string& valueName);
};

// The application object of the process: the one registered with SetMxApp,
// else a built-in core object.
CMXApp& MxApp();
// Registers the application object (the designer's); nullptr returns to the built-in one.
void SetMxApp(CMXApp* app);
