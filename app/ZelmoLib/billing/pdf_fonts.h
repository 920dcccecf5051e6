#pragma once
// The fonts the PDF documents (and the screen's Thai and CJK text) are set in ship with the
// module: Zelmo Sans, Zelmo Sans Thai and the Zelmo Sans CJK collections, each regular and
// bold, under assets/fonts/ with their licence texts. They are Debian's Noto faces prepared by
// scripts/document_font.py under names of their own, registered with the font database once,
// so that a document never depends on the fonts the system happens to have: a system face can
// not answer to a family name only the module's fonts carry.
#include <QStringList>

#include "app_export.h"

namespace zelmo::billing {

// The resource paths of the shipped font files.
ZELMO_MODEL_EXPORT QStringList documentFontFiles();

// Registers every shipped font once (later calls do nothing); false when one could not be
// registered. Safe from any thread.
ZELMO_MODEL_EXPORT bool registerDocumentFonts();

}  // namespace zelmo::billing
