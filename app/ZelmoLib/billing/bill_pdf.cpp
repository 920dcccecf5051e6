/*
 * Turns a bill table into the bytes of a PDF. makeBillInfoPdf gathers the input: it reads the
 * owner and the header image from the controller, looks up the words, dates and point names, and
 * packs them into a BillPdfInput. renderBillPdf then works from that input on a pool thread,
 * drawing each tenant's pages and, for several tenants, the summary. A text the layout prints must
 * therefore be in the input before the worker starts. A failed owner read ends the document with
 * an exception, while a missing image only leaves the header out.
 */
#include "ZelmoLib/billing/bill_pdf.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

#include "ZelmoLib/billing/bill_names.h"
#include "ZelmoLib/billing/bill_summary.h"
#include "ZelmoLib/billing/pdf_fonts.h"
#include "ZelmoLib/commands/billing_commands.h"
#include "ZelmoLib/commands/document_commands.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/words/file_dates.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoLib/words/screen_number.h"

namespace zelmo::billing {

namespace bj = boost::json;

// makeBillInfoPdf looks up these keys for the layout, so a key newly used in renderBillPdf or in a
// function it passes `word` to must be added here or in one of the two joined lists; otherwise the
// page prints the bare key. The lists overlap, for example in `period` and `total`, which does no
// harm: the second insert stores the same word again.
QStringList billWordKeys() {
  return QStringList{QStringLiteral("timezone"),        QStringLiteral("power_consumption"),
                     QStringLiteral("unit_price"),      QStringLiteral("price"),
                     QStringLiteral("total"),           QStringLiteral("name"),
                     QStringLiteral("period"),          QStringLiteral("power_consumption_header"),
                     QStringLiteral("weekday"),         QStringLiteral("holiday"),
                     QStringLiteral("pdf_page_of"),     QStringLiteral("pdf_made_on"),
                     QStringLiteral("bill_tariff_note")} +
         billNoteWordKeys() + billSummaryWordKeys();
}

// A missing entry still takes its place in the list, so index 0 stays the name, which
// renderBillPdf prints in a font of its own.
QStringList ownerLines(const bj::object& owner) {
  QStringList lines;
  for (const char* key : {"name", "addr1", "addr2", "postalcode", "contact", "tel", "email"})
    lines << json::stringOr(owner, key);
  return lines;
}

// Prepares the fonts, the foot and the drawing helpers, then lets the frame run the page lambda,
// which draws the tenants in table order and the summary last. A null table is laid out like one
// without tenants.
QByteArray renderBillPdf(const BillPdfInput& in, std::vector<PlacedBox>* boxes) {
  PdfFrame frame(in.fontFamilies.isEmpty() ? pdfFontFamilies(QString()) : in.fontFamilies, in.header);
  frame.setTitle(in.title);
  // A key without a word prints as the key itself, so a gap in the words shows on the page instead
  // of leaving a blank.
  auto word = [&](const QString& key) { return in.words.value(key, key); };
  // A figure in the document's number form, and one in the decimals of its column.
  auto shown = [&](const QString& pointText) { return screenNumber(pointText, in.language); };
  // The namespace is spelled out because the lambda has the function's name and would otherwise
  // name itself. The decimals are fixed first, then the text gets the language's form.
  auto columnText = [&](const auto& n, int decimals) { return shown(billing::columnText(n, decimals)); };
  if (!in.made.isEmpty())
    frame.setPageFoot(word(QStringLiteral("pdf_page_of")), word(QStringLiteral("pdf_made_on")).arg(in.made));

  std::vector<std::pair<QString, QFont>> owner;
  // Seven entries are made even from a shorter list, so the block at the foot has the same number
  // of lines for each owner.
  for (int i = 0; i < 7; ++i)
    owner.emplace_back(i < in.owner.size() ? in.owner[i] : QString(), i == 0 ? frame.font(14, true) : frame.font(12));
  // Measured once before any page is opened, as newPage has to know how much room to keep free at
  // the foot; the 10 is a gap above the block.
  const double footReserve = frame.footBlockHeight(owner) + 10;
  // Pages are opened only through this helper, also from the table callbacks, so that the owner
  // block is on each of them.
  auto billPage = [&] {
    frame.newPage(footReserve);
    frame.footBlock(owner);
  };
  // A page's heading (a tenant's name, or the summary's) over its rule and the period.
  auto heading = [&](const QString& text, const QString& what) {
    frame.skip(10);
    frame.text(text, frame.font(12, true), Qt::AlignLeft, false, what);
    frame.titleRule();
    frame.skip(10);
    const BillTable& table = *in.table;
    frame.runs({{word(QStringLiteral("period")) + QStringLiteral(": "), frame.font(12)},
                {table.first.toString(in.datePattern), frame.font(12, true)},
                {QStringLiteral(" - "), frame.font(12)},
                {periodEndText(table, in.datePattern, word), frame.font(12, true)}},
               QStringLiteral("period"));
  };
  auto title = [&](const TenantBill& t) { heading(t.tenant, QStringLiteral("title")); };

  const BillTable empty;
  const BillTable& table = in.table ? *in.table : empty;
  // Laid out twice: the first run counts the pages that every page's number is "of".
  frame.layOutTwice([&] {
    // What this lambda counts or collects is local to it, so the second run starts afresh and
    // breaks its pages where the first did. State kept outside and changed here would make the
    // page count wrong.
    for (const TenantBill& t : table.tenants) {
      auto label = [&](const ZoneRow& z) { return zoneLabel(z, word); };
      // Each figure in the decimals of its column, as its total.
      auto num = [&](const std::optional<BillNumber>& n, int decimals) {
        // A figure that is absent leaves its cell blank; it is not printed as 0.
        return n ? columnText(*n, decimals) : QString();
      };
      const QString noReadings = word(QStringLiteral("no_readings"));
      const QString cur = t.currency;
      // The sums are made before the tables because they also give the decimals of the columns
      // they stand under.
      const BillSum amount = amountSum(t);
      const BillSum kwh = kwhSum(t);
      const std::vector<BillSum> columns = zoneColumnSums(t);

      // Summary page.
      billPage();
      title(t);
      frame.skip(20);
      QFont amountFont = frame.font(12, true);
      amountFont.setUnderline(true);
      frame.runs({{word(QStringLiteral("total")) + QStringLiteral(": "), frame.font(12)},
                  {amountText(cur, shown(amount.text())), amountFont}},
                 QStringLiteral("amount"));
      if (!in.made.isEmpty()) {
        // The controller prices any period at its tariff of today: a bill made again after a
        // price change differs, and the bill says so.
        frame.skip(6);
        frame.text(word(QStringLiteral("bill_tariff_note")).arg(in.made), frame.font(9), Qt::AlignLeft, false,
                   QStringLiteral("tariff note"));
      }
      frame.skip(20);
      // What the bill does not account for, under its total.
      const QStringList notes = billNotes(
          table.uncovered, t, word, [&](std::size_t i) { return in.pointNames.value(t.points[i].id, t.points[i].id); });
      // The box appears only when there is something to report, and then stands above the zone
      // table on the first page of the tenant.
      if (!notes.isEmpty()) {
        PdfTable box;
        box.fontSize = 11;
        box.headerFontSize = 12;
        box.sideInset = 10;
        box.header.push_back({word(QStringLiteral("bill_incomplete")), Qt::AlignLeft, true});
        for (const QString& n : notes) box.rows.push_back({{n}});
        // The callback opens a page with the owner block and the usual gap, so that a table
        // running on to another page looks like the rest of the document.
        frame.table(box, [&] {
          billPage();
          frame.skip(20);
        });
        frame.skip(20);
      }
      PdfTable zones;
      zones.headerFontSize = 11;
      zones.fontSize = 12;
      zones.sideInset = 10;
      zones.wholeHeaderWords = true;
      for (const QString& h :
           {word(QStringLiteral("timezone")), word(QStringLiteral("power_consumption")) + QStringLiteral("[kWh]"),
            word(QStringLiteral("unit_price")) + u'[' + cur + u']', word(QStringLiteral("price")) + u'[' + cur + u']'})
        zones.header.push_back({h, Qt::AlignHCenter, true});
      // Rows take the decimals of the sum: consumptions 1.5 and 2.25 have a sum of two decimals,
      // so the column reads 1.50, 2.25 and 3.75 in a language with a decimal point.
      for (const ZoneRow& z : t.zones)
        zones.rows.push_back({{label(z)},
                              {num(z.powerConsumption, kwh.decimals()), Qt::AlignRight},
                              {num(z.unitPrice, unitPriceDecimals(t)), Qt::AlignRight},
                              {num(z.totalPrice, amount.decimals()), Qt::AlignRight}});
      // The unit price cell stays empty, since prices per kWh do not add up to anything; it must
      // still be there to keep the amount in the fourth column.
      zones.rows.push_back({{word(QStringLiteral("total"))},
                            {shown(kwh.text()), Qt::AlignRight},
                            {QString()},
                            {shown(amount.text()), Qt::AlignRight}});
      frame.table(zones, [&] {
        billPage();
        frame.skip(20);
      });

      // Point pages.
      billPage();
      title(t);
      frame.skip(20);
      frame.runs({{word(QStringLiteral("power_consumption_header")), frame.font(12, true)},
                  {QStringLiteral("[kWh]"), frame.font(12)}},
                 QStringLiteral("point title"));
      frame.skip(20);
      PdfTable points;
      points.fontSize = 10;
      points.headerFontSize = 10;
      points.wholeHeaderWords = true;
      points.header.push_back({word(QStringLiteral("name")), Qt::AlignHCenter});
      // One column per zone row, in the order of t.zones. The cells of each point and the column
      // sums below follow the same order.
      for (const ZoneRow& z : t.zones) points.header.push_back({label(z), Qt::AlignHCenter});
      for (const PointRow& p : t.points) {
        PdfRow row{{in.pointNames.value(p.id, p.id)}};
        for (std::size_t k = 0; k < t.zones.size(); ++k) {
          // The conditional yields a temporary copy, which the reference keeps alive to the end of
          // the loop body. A point with fewer values than zones counts as having none for the
          // rest.
          const auto& v = k < p.kwh.size() ? p.kwh[k] : std::nullopt;
          // Here an absent value is spelled out as "no readings", so that it cannot be taken for a
          // consumption of 0.
          row.push_back({v ? num(v, k < columns.size() ? columns[k].decimals() : 0) : noReadings, Qt::AlignRight});
        }
        points.rows.push_back(std::move(row));
      }
      PdfRow totals{{word(QStringLiteral("total"))}};
      // Adds up the points, not the zone figures of the first page, so the two pages can show
      // different totals where points lack readings.
      for (const BillSum& s : columns) totals.push_back({shown(s.text()), Qt::AlignRight});
      points.rows.push_back(std::move(totals));
      frame.table(points, [&] {
        billPage();
        frame.skip(20);
      });
    }
    if (hasBillSummary(table)) {
      // The summary of every tenant's bill and the grand total.
      const BillSummary summary = billSummary(table);
      billPage();
      heading(word(QStringLiteral("bill_summary")), QStringLiteral("summary title"));
      frame.skip(20);
      PdfTable rows;
      rows.headerFontSize = 11;
      rows.fontSize = 11;
      rows.wholeHeaderWords = true;
      for (const QString& h :
           {word(QStringLiteral("tenant")), word(QStringLiteral("power_consumption")) + QStringLiteral("[kWh]"),
            word(QStringLiteral("price")), QString()})
        rows.header.push_back({h, Qt::AlignHCenter, true});
      // Both column widths in decimals come from the whole summary, so they are worked out before
      // the first row is written.
      const int kwhDecimals = summaryKwhDecimals(summary);
      const int amountDecimals = summaryAmountDecimals(summary);
      for (const BillSummaryRow& r : summary.rows)
        rows.rows.push_back({{r.tenant},
                             {columnText(r.kwh, kwhDecimals), Qt::AlignRight},
                             {amountText(r.currency, columnText(r.amount, amountDecimals)), Qt::AlignRight},
                             {r.incomplete ? word(QStringLiteral("bill_incomplete_mark")) : QString()}});
      bool first = true;
      // One total row per currency. The word and the kWh total stand only in the first: with EUR
      // and USD, the second row has just the USD amount, as the kWh are counted over all tenants
      // together.
      for (const auto& [currency, amount] : summary.amounts) {
        rows.rows.push_back({{first ? word(QStringLiteral("total")) : QString(), Qt::AlignLeft, true},
                             {first ? columnText(summary.kwh, kwhDecimals) : QString(), Qt::AlignRight, true},
                             {amountText(currency, columnText(amount, amountDecimals)), Qt::AlignRight, true},
                             {QString()}});
        first = false;
      }
      frame.table(rows, [&] {
        billPage();
        frame.skip(20);
      });
    }
  });
  // Taken before finish(), once both layout runs are over.
  if (boxes) *boxes = frame.boxes();
  return frame.finish();
}

// No failure here stops a document: each one ends in nullopt, and the caller prints without the
// image. The controller is taken by value so that the coroutine keeps it alive while the load is
// awaited.
QCoro::Task<std::optional<QImage>> loadPdfHeaderImage(std::shared_ptr<ZelmoController> c) {
  if (!c) co_return std::nullopt;
  const Outcome<QString> data = co_await c->documents().loadImage(QStringLiteral("BillHeader.png"));
  if (!data) {
    qCWarning(lcApi) << "header image not loaded:" << data.word();
    co_return std::nullopt;
  }
  co_return headerImageFromData(*data);
}

// The fonts are registered before the families are chosen. A locale without a language is treated
// as "EN".
QStringList loadPdfBodyFont() {
  registerDocumentFonts();
  return pdfFontFamilies(displayLocale().language.value_or(QStringLiteral("EN")));
}

// Gathers the input in the order owner, image, font, words and names, then awaits the layout.
// Without a controller it still makes a document, with blank owner lines, no header image and
// point ids for names.
QCoro::Task<QByteArray> makeBillInfoPdf(std::shared_ptr<ZelmoController> c, std::shared_ptr<const BillTable> table) {
  BillPdfInput in;
  // From here on the table is never null, which the title and the loop over the points rely on.
  in.table = table ? table : std::make_shared<const BillTable>();
  bj::object owner;
  if (c) {
    auto read = co_await c->billing().loadOwnerInfo();
    // A bill without its owner block is no bill: the document is not made.
    if (!read) {
      qCWarning(lcApi) << "owner not read:" << read.word();
      // The exception reaches whoever awaits this task, with the message already in the display
      // language.
      throw std::runtime_error(displayLocale().getWord(QStringLiteral("read_failed")).toStdString());
    }
    owner = std::move(read).value();
  }
  in.owner = ownerLines(owner);
  in.header = co_await loadPdfHeaderImage(c);
  in.fontFamilies = loadPdfBodyFont();
  // The words are copied now, so the worker does not have to ask the display locale.
  for (const QString& key : billWordKeys()) in.words.insert(key, displayLocale().getWord(key));
  in.datePattern = displayLocale().dateFormat();
  in.made = filedates::dateTimeText(QDateTime::currentDateTime(), displayLocale().language);
  in.language = screenLanguage();
  // Only the title is used here; the same call also builds the file name, so a caller that saves
  // the document can get a matching one from billDocumentNames.
  in.title = billDocumentNames(*in.table, displayLocale().getWord(QStringLiteral("bill_info")),
                               displayLocale().getWord(QStringLiteral("all_tenant")), displayLocale().language,
                               displayLocale().getWord(QStringLiteral("to_date")))
                 .title;
  if (c)
    for (const TenantBill& t : in.table->tenants)
      for (const PointRow& p : t.points) {
        // A point the model does not know, or one with an empty name, is listed under its id.
        const auto info = c->model().pointData(p.id);
        const QString name = info ? json::stringOr(*info, "name") : QString();
        in.pointNames.insert(p.id, name.isEmpty() ? p.id : name);
      }
  // The worker reads the input through a shared owner.
  auto shared = std::make_shared<const BillPdfInput>(std::move(in));
  // The lambda holds its own reference to the input, so the data outlives this coroutine should it
  // be destroyed before the layout is done. Awaiting the future leaves the calling thread free
  // meanwhile.
  QFuture<QByteArray> layout = QtConcurrent::run([shared] { return renderBillPdf(*shared); });
  const QByteArray bytes = co_await layout;
  co_return bytes;
}

}  // namespace zelmo::billing
