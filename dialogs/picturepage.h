// The Picture page of the object sheet: where the picture comes from, the
// file, the object's size in length units and in percent of the picture's
// own size, keep proportion, the scale mode, the alignment and what happens
// when the picture is missing.
#pragma once

#include "dialogs/objectsheet.h"

#include <string>

class CDrawPicture;

struct PicturePageData {
    int source = 0;
    std::string path;
    int scaleMode = 0;
    int keepProportion = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    int width = 0;
    int height = 0;
    int missingAction = 0;
    int carried = 0;
    int alignment = 0;

    void FillFrom(const CDrawPicture& picture);
    void ApplyTo(CDrawPicture& picture) const;
};

class CPicturePage : public CObjectPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 210;
    explicit CPicturePage(QWidget* parent = nullptr);
    const PicturePageData& Data() const { return m_data; }
    // Takes a picture file: its size, and the object's size by the scale mode.
    bool LoadPicture(const std::string& path);

protected:
    void LoadPage(const ObjectSheetRecord& working) override;
    bool ApplyPage(ObjectSheetRecord& working) override;
    void OnSetActive() override;

private:
    void OnTypeChange();
    CDrawObj* DataObject() const;
    void OnBrowse();
    void OnKeepProportion();
    void OnScaleChange();
    void OnWidthChange(const QString& text);
    void OnHeightChange(const QString& text);
    void OnWidthPercentChange(const QString& text);
    void OnHeightPercentChange(const QString& text);
    void SizeByScaleMode();
    void UniformFactor();
    void PerAxisFactors();
    void WriteSizes();
    bool HasPictureSize() const { return m_data.pictureWidth > 0 && m_data.pictureHeight > 0; }

    PicturePageData m_data;
    int m_w0 = 0, m_h0 = 0, m_ow0 = 0, m_oh0 = 0;
};
