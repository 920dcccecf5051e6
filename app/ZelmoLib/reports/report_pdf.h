#pragma once
// The operation-time and error report documents on the shared PDF frame: the title, its rule,
// the period row and the report table, continued over as many pages as its rows need (the
// header row on the first page only).
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/billing/pdf_frame.h"
#include "ZelmoLib/reports/report_data.h"
#include "app_export.h"

namespace zelmo::reports {

// Everything the layout needs, looked up beforehand, so that it can run on any thread.
struct ReportPdfInput {
  QDate first;
  QDate last;
  int period = kDay;
  // The period has not ended: its period line and title say "(to date)", as the screen does.
  bool toDate = false;
  QHash<QString, QString> words;  // word key -> text
  QString datePattern = QStringLiteral("dd/MM/yyyy");
  std::optional<QImage> header;
  QStringList fontFamilies;
  // The document's title (`reportDocumentNames`).
  QString title;
  // When the document was made, as its pages say it; none: not said.
  QString made;
};

// The word keys the two documents print.
ZELMO_MODEL_EXPORT QStringList reportPdfWordKeys();

// Lay the documents out; `boxes` receives every block placed (for layout checks).
ZELMO_MODEL_EXPORT QByteArray renderOpReportPdf(const OpReport& rows, const ReportPdfInput& input,
                                                std::vector<billing::PlacedBox>* boxes = nullptr);
ZELMO_MODEL_EXPORT QByteArray renderErrReportPdf(const ErrReport& rows, const ReportPdfInput& input,
                                                 std::vector<billing::PlacedBox>* boxes = nullptr);

// Load the header image and the font of the current controller and language, look the words
// up, and lay the document out on a worker thread.
ZELMO_MODEL_EXPORT QCoro::Task<QByteArray> makeOpReportPdf(std::shared_ptr<ZelmoController> controller, OpReport rows,
                                                           QDate first, QDate last, int period, bool toDate = false);
ZELMO_MODEL_EXPORT QCoro::Task<QByteArray> makeErrReportPdf(std::shared_ptr<ZelmoController> controller, ErrReport rows,
                                                            QDate first, QDate last, int period, bool toDate = false);

}  // namespace zelmo::reports
