// The label-paper catalogue as the dialogs reach it: the groups in order, the
// user's own group and writing it to "user.lft". The designer installs its
// catalogue; without one the dialogs list no paper and save nothing.
#pragma once

#include "model/labelpaper.h"

#include <vector>

class LabelPaperLibrary {
public:
    virtual ~LabelPaperLibrary() = default;
    virtual const std::vector<LabelPaperGroup>& Groups() const = 0;
    // The user's group (made, named string 20399, when there is none).
    virtual LabelPaperGroup& UserGroup() = 0;
    // Writes the user's group; false (after telling the user) when it could not be written.
    virtual bool SaveUserGroup() = 0;
};

// Installs the library (null: none); returns the previous one.
LabelPaperLibrary* SetLabelPaperLibrary(LabelPaperLibrary* library);
LabelPaperLibrary* GetLabelPaperLibrary();
