#pragma once
// The tenant bill document: per tenant a summary page with the zone table and the total,
// then the point pages, the owner block at the foot of every page; a bill of several tenants
// ends with a page of every tenant's figures and the grand total. Every page says its number
// of the document's pages and when the document was made.
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/billing/pdf_frame.h"
#include "app_export.h"

namespace zelmo {
class ZelmoController;
}

namespace zelmo::billing {

// Everything the layout needs, looked up beforehand, so that it can run on any thread.
struct BillPdfInput {
  std::shared_ptr<const BillTable> table;
  QHash<QString, QString> words;  // word key -> text
  QString datePattern = QStringLiteral("dd/MM/yyyy");
  QHash<QString, QString> pointNames;  // point id -> name (the id where absent)
  QStringList owner;                   // name, addr1, addr2, postalcode, contact, tel, email
  std::optional<QImage> header;
  QStringList fontFamilies;
  // The document's title (`billDocumentNames`).
  QString title;
  // When the document was made, as its pages say it ("15/12/2026 09:05"); none: not said.
  QString made;
  // The language whose decimal separator the figures are printed with, as the screen shows them.
  QString language = QStringLiteral("EN");
};

// The word keys the bill prints.
ZELMO_MODEL_EXPORT QStringList billWordKeys();
// The seven owner texts in print order; "" for a missing or non-text value.
ZELMO_MODEL_EXPORT QStringList ownerLines(const boost::json::object& owner);

// Lays out the document; `boxes` receives every block placed (for layout checks).
ZELMO_MODEL_EXPORT QByteArray renderBillPdf(const BillPdfInput& input, std::vector<PlacedBox>* boxes = nullptr);

// The shared loads of the three documents: the header image "BillHeader.png" from the
// controller (none when missing, not usable or without a controller) and the font families of
// the language.
ZELMO_MODEL_EXPORT QCoro::Task<std::optional<QImage>> loadPdfHeaderImage(std::shared_ptr<ZelmoController> controller);
ZELMO_MODEL_EXPORT QStringList loadPdfBodyFont();

// Loads the owner, the header image and the font, looks up words and point names, and lays
// the document out on a worker thread.
ZELMO_MODEL_EXPORT QCoro::Task<QByteArray> makeBillInfoPdf(std::shared_ptr<ZelmoController> controller,
                                                           std::shared_ptr<const BillTable> table);

}  // namespace zelmo::billing
