#pragma once
// The fonts the PDF documents are set in ship with the module (Noto Sans, Noto Sans Thai and
// the Noto Sans CJK collections, each regular and bold, under assets/fonts/ with their licence
// texts): they are
// registered with the font database once, so that a document never depends on the fonts
// the system happens to have.
#include <QStringList>

#include "app_export.h"

namespace zelmo::billing {

// The resource paths of the shipped font files.
ZELMO_EXPORT QStringList documentFontFiles();

// Registers every shipped font once (later calls do nothing); false when one could not be
// registered. Safe from any thread.
ZELMO_EXPORT bool registerDocumentFonts();

}  // namespace zelmo::billing
