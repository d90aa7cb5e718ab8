// "Export Barcode Bitmap File": writes a barcode as a picture file at a chosen
// printer resolution and module width, in the format its extension names.
// The dialog stays open after an export; only Cancel closes it.
#pragma once

#include "dialogs/dialogbase.h"
#include "platform/dc.h"

#include <string>
#include <vector>

class CDrawBarcode;
class QComboBox;
class QLineEdit;

class CBarcodeExportDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 234;
    enum : int {
        kFileName = 2750,
        kBrowse = 2751,
        kResolution = 2752,
        kCodeWidth = 2753,
        kCodeHeight = 2754,
        kReduction = 2755,
        kXDimension = 2757,
        kExport = 2758,
        kReductionLabel = 2759,
        kWidthUnit = 2760,
        kHeightUnit = 2761,
    };
    static constexpr int kMinDpi = 72;
    static constexpr int kMaxDpi = 600;

    // `documentPath`: the label's file; the proposed export file lies in its folder.
    CBarcodeExportDlg(CDrawBarcode& barcode, const std::string& documentPath, QWidget* parent = nullptr);

    int Resolution() const { return m_nResolution; }
    // The module width (0.01 mil) of the selected X-dimension entry; the
    // selection is held inside the list.
    int SelectedModuleWidth() const;
    // The proposed file name: the first 20 characters of the barcode's data
    // with '/', '\', ':' and control characters made '_', then ".bmp".
    static QString ProposedFileName(const QString& data);

    // Handlers (public for tests that drive them the way the controls do).
    void OnResolutionEnter();
    void OnXDimensionChange();
    void OnBrowse();
    bool OnExport();

    // Writes a monochrome bitmap as a picture file by the path's extension,
    // with the resolution recorded where the format has one; false for an
    // extension without a writable format or a failed write.
    static bool WriteBitmapFile(const std::string& path, const MonoBitmap& bitmap, int resolution);
    // The extensions WriteBitmapFile writes.
    static std::vector<std::string> WritableExtensions();

    // The X-dimension entries for a resolution: entry k (1..count) is k dots in mils.
    static std::vector<std::string> XDimensionEntries(int resolution, int count);
    // The entry index matching a module width, held inside 0..count-1.
    static int XDimensionIndex(int moduleWidth, int resolution, int count);

    void OnOK() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FillXDimension(int count);
    void UpdateCodeWidth();

    CDrawBarcode& m_barcode;
    int m_nResolution = kMaxDpi;
    int m_nReduction = 0;
    QLineEdit* m_pFile;
    QLineEdit* m_pResolution;
    QComboBox* m_pXDimension;
};

// Runs the dialog modally on the barcode.
void RunBarcodeExportDialog(CDrawBarcode& barcode, const std::string& documentPath, QWidget* parent = nullptr);
