/*
 * Keeps one shared library pointer, null at first, and deletes nothing, so ownership stays
 * outside.
 */
#include "dialogs/labelpapers.h"

#include <utility>

namespace {
LabelPaperLibrary* g_library = nullptr;
}

LabelPaperLibrary* SetLabelPaperLibrary(LabelPaperLibrary* library)
{
    std::swap(g_library, library);
    return library;
}

LabelPaperLibrary* GetLabelPaperLibrary()
{
    return g_library;
}
