/*
 * Turns report rows into finished PDF bytes in two stages. The first gathers what the layout needs
 * (header image, fonts, words, date pattern, title) into one `ReportPdfInput` that stays constant
 * from then on; the second lays out the pages from that input and the rows alone, on a worker
 * thread. Both reports share the first page's head, the frame setup and the hand-over to the
 * worker. They differ in their table and in when the period row shows two dates.
 */
#include "ZelmoLib/reports/report_pdf.h"

#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/reports/export_names.h"
#include "ZelmoLib/words/file_dates.h"

namespace zelmo::reports {

using billing::PdfCell;
using billing::PdfFrame;
using billing::PdfRow;
using billing::PdfTable;

// The layout sees only the words loaded under these keys. A word newly printed there must be
// listed here too, otherwise `words.value(key, key)` puts the bare key on the page.
QStringList reportPdfWordKeys() {
  return {QStringLiteral("op_report"),   QStringLiteral("err_report"),    QStringLiteral("period"),
          QStringLiteral("lifetime"),    QStringLiteral("dev_name"),      QStringLiteral("op_info"),
          QStringLiteral("err_code"),    QStringLiteral("err_code_freq"), QStringLiteral("pdf_page_of"),
          QStringLiteral("pdf_made_on"), QStringLiteral("to_date")};
}

namespace {

// The first page's head: title, rule, period row; then the gap before the table.
void firstPage(PdfFrame& frame, const ReportPdfInput& in, const QString& titleKey, bool twoDates) {
  auto word = [&](const QString& key) { return in.words.value(key, key); };
  frame.newPage();
  frame.skip(10);
  frame.text(word(titleKey), frame.font(12, true), Qt::AlignLeft, false, QStringLiteral("title"));
  frame.titleRule();
  frame.skip(10);
  std::vector<std::pair<QString, QFont>> period{
      {word(QStringLiteral("period")) + QStringLiteral(": "), frame.font(12)}};
  // Only the operation-time report replaces its dates by the lifetime word; the error report
  // prints its first and last day for a lifetime as well.
  if (in.period == kLifetime && titleKey == QLatin1String("op_report")) {
    period.emplace_back(word(QStringLiteral("lifetime")), frame.font(12));
  } else {
    period.emplace_back(in.first.toString(in.datePattern), frame.standardFont(12, true));
    if (twoDates) {
      period.emplace_back(QStringLiteral(" - "), frame.standardFont(12));
      period.emplace_back(in.last.toString(in.datePattern), frame.standardFont(12, true));
      // The suffix follows the last day, so a period printed as a single date does not carry it,
      // even with `toDate` set.
      if (in.toDate) period.emplace_back(toDateSuffix(word(QStringLiteral("to_date"))), frame.font(12));
    }
  }
  frame.runs(period, QStringLiteral("period"));
  frame.skip(20);
}

std::unique_ptr<PdfFrame> frameFor(const ReportPdfInput& in) {
  auto frame = std::make_unique<PdfFrame>(
      in.fontFamilies.isEmpty() ? billing::pdfFontFamilies(QString()) : in.fontFamilies, in.header);
  frame->setTitle(in.title);
  // An empty `made` leaves out the whole foot, page numbers included. If the "pdf_made_on" word is
  // not loaded, the pattern "%1" prints the time alone.
  if (!in.made.isEmpty())
    frame->setPageFoot(in.words.value(QStringLiteral("pdf_page_of")),
                       in.words.value(QStringLiteral("pdf_made_on"), QStringLiteral("%1")).arg(in.made));
  return frame;
}

}  // namespace

QByteArray renderOpReportPdf(const OpReport& rows, const ReportPdfInput& in, std::vector<billing::PlacedBox>* boxes) {
  auto frame = frameFor(in);
  auto word = [&](const QString& key) { return in.words.value(key, key); };
  // Laid out twice: the first run counts the pages that every page's number is "of".
  frame->layOutTwice([&] {
    // The callback runs once per layout pass, so it builds the head and the table afresh and only
    // reads `rows` and `in`; moving anything out of them would leave the second pass empty. A day
    // prints one date, a month or year two, and the lifetime its word.
    firstPage(*frame, in, QStringLiteral("op_report"), in.period == kMonth || in.period == kYear);
    PdfTable table;
    table.headerFontSize = 11;
    table.fontSize = 12;
    table.repeatHeader = false;
    table.wholeHeaderWords = true;
    table.header = {{word(QStringLiteral("dev_name")), Qt::AlignHCenter, true},
                    {word(QStringLiteral("op_info")) + QStringLiteral("(HH:mm)"), Qt::AlignHCenter, true}};
    table.rows.reserve(rows.size());
    for (const OpRow& r : rows) table.rows.push_back({{r.name}, {r.duration, Qt::AlignRight, false, true}});
    // Called when the table needs another page: the continuation has neither title nor period row
    // and starts 20 pt down.
    frame->table(table, [&] {
      frame->newPage();
      frame->skip(20);
    });
  });
  if (boxes) *boxes = frame->boxes();
  return frame->finish();
}

QByteArray renderErrReportPdf(const ErrReport& rows, const ReportPdfInput& in, std::vector<billing::PlacedBox>* boxes) {
  auto frame = frameFor(in);
  auto word = [&](const QString& key) { return in.words.value(key, key); };
  frame->layOutTwice([&] {
    // Unlike the operation-time report, a lifetime counts as a span of two dates here.
    firstPage(*frame, in, QStringLiteral("err_report"), in.period != kDay);
    // One column whose cells hold three columns: the point (170 pt), the codes with their
    // meanings (230 pt) and the counts from 400 pt, 10 pt in from the cell's left and right
    // edges, 5 pt from its top.
    PdfTable table;
    table.headerFontSize = 12;
    table.fontSize = 12;
    table.repeatHeader = false;
    table.innerLines = false;
    table.middle = true;
    table.columnWidths = {170, 230};
    table.columnPadding = {QMarginsF(10, 5, 0, 0), QMarginsF(0, 5, 0, 0), QMarginsF(0, 5, 10, 0)};
    table.header = {{word(QStringLiteral("dev_name")), Qt::AlignLeft, true},
                    {word(QStringLiteral("err_code")), Qt::AlignLeft, true},
                    {word(QStringLiteral("err_code_freq")), Qt::AlignLeft, true}};
    for (const ErrRow& r : rows) {
      // A device without codes gets no row, so a report of such devices only shows just the
      // table's header.
      if (r.errors.empty()) continue;
      QStringList codes, counts;
      for (const auto& [code, count] : r.errors) {
        codes << code;
        counts << count;
      }
      // One table row per device: codes and counts are joined line by line in the same order, so
      // E7 three times and E9 once become "E7", "E9" beside "3", "1".
      table.rows.push_back({{r.name},
                            {codes.join(u'\n'), Qt::AlignLeft, false, true},
                            {counts.join(u'\n'), Qt::AlignLeft, false, true}});
    }
    frame->table(table, [&] {
      frame->newPage();
      frame->skip(20);
    });
  });
  if (boxes) *boxes = frame->boxes();
  return frame->finish();
}

namespace {

// Reads the display locale, the words and the fonts before the layout is handed to the worker,
// which then needs none of them. `titleKey` has to be one of `reportPdfWordKeys`, since the title
// takes its word from the map filled here, without a fallback.
QCoro::Task<std::shared_ptr<const ReportPdfInput>> loadInput(std::shared_ptr<ZelmoController> controller, QDate first,
                                                             QDate last, int period, bool toDate, QString titleKey) {
  ReportPdfInput in;
  in.first = first;
  in.last = last;
  in.period = period;
  in.toDate = toDate;
  in.header = co_await billing::loadPdfHeaderImage(std::move(controller));
  in.fontFamilies = billing::loadPdfBodyFont();
  for (const QString& key : reportPdfWordKeys()) in.words.insert(key, displayLocale().getWord(key));
  in.datePattern = displayLocale().dateFormat();
  in.made = filedates::dateTimeText(QDateTime::currentDateTime(), displayLocale().language);
  in.title =
      reportDocumentNames(in.words.value(titleKey), first, last, period, in.words.value(QStringLiteral("lifetime")),
                          displayLocale().language, toDate ? in.words.value(QStringLiteral("to_date")) : QString())
          .title;
  co_return std::make_shared<const ReportPdfInput>(std::move(in));
}

// The worker reads the inputs through a shared owner.
template <class Rows, class Render>
QCoro::Task<QByteArray> makeOnWorker(std::shared_ptr<ZelmoController> controller, Rows rows, QDate first, QDate last,
                                     int period, bool toDate, QString titleKey, Render render) {
  // The rows move into shared ownership because the worker's lambda holds its own reference: rows
  // and input stay alive until the layout ends, even if this coroutine is destroyed while it
  // waits.
  auto shared = std::make_shared<const Rows>(std::move(rows));
  const auto in = co_await loadInput(std::move(controller), first, last, period, toDate, std::move(titleKey));
  // `render` is a plain function pointer, which carries no default arguments, so the null `boxes`
  // is passed explicitly.
  QFuture<QByteArray> layout = QtConcurrent::run([shared, in, render] { return render(*shared, *in, nullptr); });
  const QByteArray bytes = co_await layout;
  co_return bytes;
}

}  // namespace

QCoro::Task<QByteArray> makeOpReportPdf(std::shared_ptr<ZelmoController> controller, OpReport rows, QDate first,
                                        QDate last, int period, bool toDate) {
  return makeOnWorker(std::move(controller), std::move(rows), first, last, period, toDate, QStringLiteral("op_report"),
                      &renderOpReportPdf);
}

QCoro::Task<QByteArray> makeErrReportPdf(std::shared_ptr<ZelmoController> controller, ErrReport rows, QDate first,
                                         QDate last, int period, bool toDate) {
  return makeOnWorker(std::move(controller), std::move(rows), first, last, period, toDate, QStringLiteral("err_report"),
                      &renderErrReportPdf);
}

}  // namespace zelmo::reports
