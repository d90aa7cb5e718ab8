// The General page of the object sheet: position, rotation relative to the
// view, background, mirroring, the barcode's alignment in its box, the lock
// and not-print flags and the comment.
#pragma once

#include "dialogs/objectsheet.h"

#include <climits>
#include <string>

struct GeneralPageData {
    int x = INT_MAX;  // left edge (a rising line: its right edge)
    int y = INT_MAX;  // top edge
    int rotation = -1;  // quarter turns relative to the view orientation
    int transparent = -1;
    int flags = 0;
    std::string comment;
    int horizontalAlignment = 0;  // barcode: property 270
    int verticalAlignment = 0;    // barcode: property 271

    void FillFrom(const CDrawObj& obj);
    void ApplyTo(CDrawObj& obj) const;
};

class CGeneralPage : public CObjectPage {
    Q_OBJECT
public:
    static constexpr unsigned kDialogId = 206;
    explicit CGeneralPage(QWidget* parent = nullptr);
    const GeneralPageData& Data() const { return m_data; }

protected:
    void LoadPage(const ObjectSheetRecord& working) override;
    bool ApplyPage(ObjectSheetRecord& working) override;

private:
    void OnLockPosition();
    void OnNotPrint();
    GeneralPageData m_data;
};
