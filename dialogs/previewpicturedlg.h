// The file dialog of the Picture page: the platform's file dialog (Qt's own,
// so the panel can join it) with a panel at the right holding "Browse
// Picture" and a box that shows the selected picture fitted into it.
#pragma once

#include <QFileDialog>
#include <QWidget>

#include <memory>

class CDibPicture;
class QCheckBox;

class CPicturePreview : public QWidget {
    Q_OBJECT
public:
    explicit CPicturePreview(QWidget* parent = nullptr);
    ~CPicturePreview() override;
    // Loads a picture file into the box and redraws; false (and the box
    // without a picture) when the file cannot be read as one.
    bool LoadPicture(const QString& path);
    void Clear();
    bool HasPicture() const;
    // Where the picture is drawn inside the box (empty without one).
    QRect PictureRect() const;
    QSize sizeHint() const override { return {87, 71}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::unique_ptr<CDibPicture> m_pPicture;
    QImage m_image;
};

class CPreviewPictureDlg : public QFileDialog {
    Q_OBJECT
public:
    static constexpr unsigned kPanelDialog = 101;
    // An open-file dialog (or save) with a filter in the "name|patterns|...||" form.
    CPreviewPictureDlg(bool open, const QString& defaultExtension, const QString& fileName, const QString& filter,
                       QWidget* parent = nullptr);
    bool PreviewOn() const { return m_bPreview; }
    CPicturePreview* Preview() const { return m_pPreview; }
    QCheckBox* PreviewCheck() const { return m_pCheck; }
    // The dialog's filter list from a "name|patterns|...||" text.
    static QStringList ParseFilter(const QString& filter);

private:
    void OnSelectionChanged(const QString& path);
    void OnTogglePreview();
    bool m_bPreview = false;
    QString m_currentPath;
    QCheckBox* m_pCheck = nullptr;
    CPicturePreview* m_pPreview = nullptr;
};
