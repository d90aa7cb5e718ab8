// What the designer installs into the lower layers at start, and the small
// services its windows share: message boxes as QMessageBox, the barcode
// engine's text renderer, the OCR-B face, the runner of modal dialogs (tests
// replace it to answer dialogs) and the built-in bitmaps.
#pragma once

#include "dialogs/dialogrunner.h"
#include "dialogs/dialogtext.h"
#include "platform/text_raster.h"  // RegisterOcrBFont

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <thread>

class QDialog;
class QWidget;

// Message boxes of every layer become QMessageBox (owner: the active window).
void InstallMessageBoxHandler();
// The barcode engine's message boxes and human-readable text.
void InstallBarcodeHooks();

// The Qt family that a face name of a label resolves to ("Arial" through
// fontconfig to a metric-compatible face).
QString ResolvedFamily(const QString& face);

// The runner of modal dialogs: dialogs/dialogrunner.h.

// The open-file dialog: title, filters ("name (pattern)"), the filter shown
// first; returns the chosen files (empty: cancelled). Tests replace it.
using OpenFileChooser = std::function<QStringList(const QString& title, const QStringList& filters, int selected)>;
OpenFileChooser SetOpenFileChooser(OpenFileChooser chooser);
QStringList ChooseFilesToOpen(const QString& title, const QStringList& filters, int selected, QWidget* parent);

// Built-in bitmaps by resource number: 157 the status-bar icon strip (six
// 15 x 14 cells), 158 the splash and about picture, 160 the view-rotation
// corner cells (four 14 x 14), 161 the object status icons (16 x 15 cells).
QImage LoadResBitmap(unsigned id);
// The program's icon (the installed theme icon, else the built-in picture).
QIcon ProgramIcon();
// The image of a command's toolbar button (16 x 16); drawn once and kept in
// the user's cache folder for later runs.
QPixmap CommandIcon(unsigned command);
// Writes the images drawn in this run to that cache.
void SaveCommandIcons();
// The cell of a strip bitmap whose magenta or top-left colour is transparent.
QPixmap BitmapCell(const QImage& strip, int x, int width, int height);

// Loads Qt's image plugins on a helper thread: the first picture the style
// reads (a toolbar's extension button) opens them all. The thread is joined
// when the returned object goes, which must be before the application object.
std::jthread PreloadImagePlugins();

// Qt's raster engine hands the fills of tall areas (scroll bars, a vertical
// toolbar) to its global thread pool in slices of 64 lines. On the first
// paint of the whole window that started a thread for each slice in flight,
// up to one per processor, for very little work each, and all of them were
// ended again with the program. The pool keeps one thread until the
// window's first paint is done, then gets its own limit back.
void OneFillThreadUntilPainted(QWidget* window);

// The display title and version.
extern const char* const kAppDisplayTitle;  // "Kestrune"
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 15;
constexpr int kVersionBuild = 1326;

// Code-page text to and from the user interface: ToUi and FromUi of dialogs/dialogtext.h.
// A menu or button text with its '&' mnemonic kept (Qt reads it alike).
inline QString MenuText(const std::string& text) { return ToUi(text); }
