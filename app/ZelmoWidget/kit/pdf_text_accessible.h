#pragma once
// A PDF view as screen readers get it. The view draws its pages as pictures; this gives it
// the words its pages carry, so that a reader hears what the eye sees.
#include <QStringList>

#include "app_export.h"

class QPdfDocument;
class QPdfView;

namespace zelmo {

// Makes `view` an accessible document (named by its accessible name) whose children, after
// the view's own parts, are the lines of its document's pages in the order the pages hold
// them, each a paragraph. They follow the document as it loads anew. Called before
// anything tells a screen reader about the view.
ZELMO_KIT_EXPORT void readPdfText(QPdfView* view);

// The lines the view's document gives a screen reader in place of what its pages carry: the
// text as its writer typed it (`readPdfText` otherwise reads the pages, whose extraction can
// split and reorder the marks of some scripts). Set before the document loads; an empty list
// reads the pages again.
ZELMO_KIT_EXPORT void setPdfLines(QPdfView* view, const QStringList& lines);

// The lines of text of every page of `document`, page after page, without empty lines.
ZELMO_KIT_EXPORT QStringList pdfTextLines(QPdfDocument* document);

}  // namespace zelmo
