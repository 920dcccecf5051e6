#include "ZelmoLib/billing/bill_csv.h"

#include <QSet>
#include <algorithm>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "ZelmoLib/reports/export_names.h"
#include "ZelmoLib/settings/app_paths.h"

namespace zelmo::billing {

namespace {

// A figure in the decimals of its column (`columnText`).
CsvCell numberCell(const std::optional<BillNumber>& n, int decimals) {
  if (!n) return CsvCell::text(QString());
  if (decimals <= 0 && n->isInteger()) return CsvCell::integer(n->intValue());
  return CsvCell::fixed(n->value(), std::max(decimals, 1));
}

CsvCell text(const QString& t) { return CsvCell::text(t); }

// A point's reading; the word of "no_readings" where there is none.
CsvCell readingCell(const std::optional<BillNumber>& n, int decimals, const QString& noReadings) {
  return n ? numberCell(n, decimals) : CsvCell::text(noReadings);
}

// A total in the form of its rows.
CsvCell sumCell(const BillSum& sum) {
  const BillNumber r = sum.result();
  return r.isInteger() ? CsvCell::integer(r.intValue()) : CsvCell::fixed(r.value(), sum.decimals());
}

// The name as names are compared by the file system of a case-blind folder. ASCII, as names
// mostly are, folds to its lower case without the Unicode tables.
QString caseFolded(const QString& name) {
  if (!std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; })) return name.toCaseFolded();
  QString out(name.size(), Qt::Uninitialized);
  QChar* o = out.data();
  for (QChar c : name) *o++ = c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(c.unicode() + 32) : c;
  return out;
}

}  // namespace

QStringList billCsvWordKeys() {
  return QStringList{QStringLiteral("period"),     QStringLiteral("total"),
                     QStringLiteral("timezone"),   QStringLiteral("power_consumption"),
                     QStringLiteral("unit_price"), QStringLiteral("price"),
                     QStringLiteral("name"),       QStringLiteral("weekday"),
                     QStringLiteral("holiday"),    QStringLiteral("to_date")} +
         billNoteWordKeys();
}

CsvRows billCsvRows(const TenantBill& bill, QDate first, QDate last, const WordLookup& word, const QString& datePattern,
                    const PointNameLookup& pointName, const std::vector<UncoveredHours>& uncovered, bool toDate) {
  CsvRows rows;
  rows.reserve(bill.zones.size() + bill.points.size() + 12);
  const QString cur = bill.currency;
  const BillSum amount = amountSum(bill);
  const BillSum kwh = kwhSum(bill);
  const int priceDecimals = unitPriceDecimals(bill);
  const std::vector<BillSum> columns = zoneColumnSums(bill);
  rows.push_back({text(bill.tenant)});
  rows.push_back({text(word("period")), text(first.toString(datePattern)), text(QStringLiteral("-")),
                  text(periodEndText(last, toDate, datePattern, word))});
  rows.push_back({text(word("total")), sumCell(amount), text(cur)});
  const QStringList notes =
      billNotes(uncovered, bill, word, [&](std::size_t i) { return pointName(bill.points[i].id); });
  if (!notes.isEmpty()) {
    rows.push_back({text(word("bill_incomplete"))});
    for (const QString& n : notes) rows.push_back({text(n)});
  }
  rows.push_back({});
  rows.push_back({text(word("timezone")), text(word("power_consumption") + QStringLiteral("[kWh]")),
                  text(word("unit_price") + u'[' + cur + u']'), text(word("price") + u'[' + cur + u']')});
  for (const ZoneRow& z : bill.zones)
    rows.push_back({text(zoneLabel(z, word)), numberCell(z.powerConsumption, kwh.decimals()),
                    numberCell(z.unitPrice, priceDecimals), numberCell(z.totalPrice, amount.decimals())});
  rows.push_back({text(word("total")), sumCell(kwh), text(QString()), sumCell(amount)});
  rows.push_back({});
  rows.push_back({text(word("power_consumption"))});
  rows.push_back({});
  CsvRow header{text(word("name"))};
  for (const ZoneRow& z : bill.zones) header.push_back(text(zoneLabel(z, word)));
  rows.push_back(header);
  const QString noReadings = word("no_readings");
  for (const PointRow& p : bill.points) {
    CsvRow row;
    row.reserve(bill.zones.size() + 1);
    row.push_back(text(pointName(p.id)));
    for (std::size_t k = 0; k < bill.zones.size(); ++k)
      row.push_back(readingCell(k < p.kwh.size() ? p.kwh[k] : std::nullopt,
                                k < columns.size() ? columns[k].decimals() : 0, noReadings));
    rows.push_back(std::move(row));
  }
  CsvRow total{text(word("total"))};
  for (const BillSum& s : columns) total.push_back(sumCell(s));
  rows.push_back(total);
  return rows;
}

namespace {

// billCsvBytes' bytes written into `w`.
void writeBillCsv(CsvWriter& w, const TenantBill& bill, const QString& firstText, const QString& lastText,
                  const WordLookup& word, const QStringList& zoneLabels, const QStringList& pointNames,
                  const std::vector<UncoveredHours>& uncovered) {
  // The bytes of numberCell's cell, written without a cell made first.
  const auto number = [&w](const std::optional<BillNumber>& n, int decimals) {
    qint64 digits = 0;
    int scale = 0;
    if (!n)
      w.text(QString());
    else if (decimals <= 0 && n->isInteger())
      w.integer(n->intValue());
    else if (n->shortDigits(digits, scale))
      w.fixed(n->value(), digits, scale, std::max(decimals, 1));
    else
      w.fixed(n->value(), std::max(decimals, 1));
  };
  const QString noReadings = word(QStringLiteral("no_readings"));
  const auto reading = [&](const std::optional<BillNumber>& n, int decimals) {
    if (n)
      number(n, decimals);
    else
      w.text(noReadings);
  };
  // A total in the form of its rows, the bytes of sumCell's cell, without a cell made first.
  const auto sum = [&](const BillSum& s) { number(s.result(), s.decimals()); };
  const QString cur = bill.currency;
  const QString total = word(QStringLiteral("total"));
  const BillSum amount = amountSum(bill);
  const BillSum kwh = kwhSum(bill);
  const int priceDecimals = unitPriceDecimals(bill);
  const std::vector<BillSum> columns = zoneColumnSums(bill);
  const auto name = [&](std::size_t i) {
    return qsizetype(i) < pointNames.size() ? pointNames[qsizetype(i)] : bill.points[i].id;
  };
  w.text(bill.tenant);
  w.nextRow();
  w.text(word(QStringLiteral("period")));
  w.text(firstText);
  w.text(QStringLiteral("-"));
  w.text(lastText);
  w.nextRow();
  w.text(total);
  sum(amount);
  w.text(cur);
  const QStringList notes = billNotes(uncovered, bill, word, name);
  if (!notes.isEmpty()) {
    w.nextRow();
    w.text(word(QStringLiteral("bill_incomplete")));
    for (const QString& n : notes) {
      w.nextRow();
      w.text(n);
    }
  }
  w.nextRow();
  w.nextRow();
  w.text(word(QStringLiteral("timezone")));
  w.text(word(QStringLiteral("power_consumption")) + QStringLiteral("[kWh]"));
  w.text(word(QStringLiteral("unit_price")) + u'[' + cur + u']');
  w.text(word(QStringLiteral("price")) + u'[' + cur + u']');
  const auto label = [&](std::size_t k) {
    return qsizetype(k) < zoneLabels.size() ? zoneLabels[qsizetype(k)] : zoneLabel(bill.zones[k], word);
  };
  for (std::size_t k = 0; k < bill.zones.size(); ++k) {
    const ZoneRow& z = bill.zones[k];
    w.nextRow();
    w.text(label(k));
    number(z.powerConsumption, kwh.decimals());
    number(z.unitPrice, priceDecimals);
    number(z.totalPrice, amount.decimals());
  }
  w.nextRow();
  w.text(total);
  sum(kwh);
  w.text(QString());
  sum(amount);
  w.nextRow();
  w.nextRow();
  w.text(word(QStringLiteral("power_consumption")));
  w.nextRow();
  w.nextRow();
  w.text(word(QStringLiteral("name")));
  for (std::size_t k = 0; k < bill.zones.size(); ++k) w.text(label(k));
  for (std::size_t i = 0; i < bill.points.size(); ++i) {
    const PointRow& p = bill.points[i];
    w.nextRow();
    w.text(name(i));
    for (std::size_t k = 0; k < bill.zones.size(); ++k)
      reading(k < p.kwh.size() ? p.kwh[k] : std::nullopt, k < columns.size() ? columns[k].decimals() : 0);
  }
  w.nextRow();
  w.text(total);
  for (const BillSum& s : columns) sum(s);
}

}  // namespace

QByteArray billCsvBytes(const TenantBill& bill, const QString& firstText, const QString& lastText,
                        const WordLookup& word, const QStringList& zoneLabels, const QStringList& pointNames,
                        const std::vector<UncoveredHours>& uncovered) {
  CsvWriter w;
  writeBillCsv(w, bill, firstText, lastText, word, zoneLabels, pointNames, uncovered);
  return w.take();
}

QStringList billCsvFileNames(const BillTable& table) {
  const QString period =
      table.first.toString(QStringLiteral("yyyyMMdd")) + u'-' + table.last.toString(QStringLiteral("yyyyMMdd"));
  // The tenant's part is cut so that the whole name, with the period, the extension and room
  // for a " (n)" of this export or of the folder, stays within the 255 bytes that file
  // systems allow a name.
  constexpr qsizetype kNameBytes = 255;
  constexpr qsizetype kNumberRoom = 24;
  const qsizetype tenantBytes = kNameBytes - kNumberRoom - 1 - period.size() - 4;
  QStringList names;
  QSet<QString> taken;
  for (const TenantBill& t : table.tenants) {
    QString stem = cutToUtf8Bytes(fileNameSafe(t.tenant), tenantBytes) + u' ' + period;
    // A name that begins with a dot is a hidden file: it gets a visible form.
    if (stem.startsWith(u'.')) stem[0] = u'_';
    if (const qsizetype dot = stem.indexOf(u'.'); dot >= 0 && isDeviceFileName(stem)) stem.insert(dot, u'_');
    QString name = stem + QStringLiteral(".csv");
    QString folded = caseFolded(name);
    for (int n = 2; taken.contains(folded); ++n) {
      name = stem + QStringLiteral(" (%1).csv").arg(n);
      folded = caseFolded(name);
    }
    taken.insert(folded);
    names << name;
  }
  return names;
}

namespace {
// The files whose bytes an export makes before it writes them.
constexpr std::size_t kFilesPerRun = 32;
}  // namespace

QCoro::Task<BillExportResult> exportBillCsv(std::shared_ptr<const BillTable> shared, WordLookup word,
                                            QString datePattern, PointNameLookup pointName) {
  if (!shared) co_return BillExportResult{};
  // The words and point names are looked up here, on the UI thread; the files are made and
  // written on a worker, so that a building of hundreds of tenants does not hold up the event
  // loop.
  QHash<QString, QString> words;
  for (const QString& key : billCsvWordKeys()) words.insert(key, word(key));
  // Each tenant's zone labels and point names in the order of its zones and points. Tenants
  // billed in the same zones as the one before share its labels; the words of the day kinds
  // are looked up as labels are made.
  auto names = std::make_shared<std::vector<std::pair<QStringList, QStringList>>>();
  names->reserve(shared->tenants.size());
  const TenantBill* previous = nullptr;
  for (const TenantBill& t : shared->tenants) {
    auto& [labels, points] = names->emplace_back();
    const bool sameZones = previous && std::equal(t.zones.begin(), t.zones.end(), previous->zones.begin(),
                                                  previous->zones.end(), [](const ZoneRow& a, const ZoneRow& b) {
                                                    return a.dayKind == b.dayKind && a.zoneName == b.zoneName;
                                                  });
    if (sameZones) {
      labels = (*names)[names->size() - 2].first;
    } else {
      for (const ZoneRow& z : t.zones)
        if (!words.contains(z.dayKind)) words.insert(z.dayKind, word(z.dayKind));
      const WordLookup wordOf = [&](const QString& k) { return words.value(k, k); };
      for (const ZoneRow& z : t.zones) labels << zoneLabel(z, wordOf);
    }
    previous = &t;
    points.reserve(qsizetype(t.points.size()));
    for (const PointRow& p : t.points) points << pointName(p.id);
  }

  QString lastText = periodEndText(*shared, datePattern, [&](const QString& k) { return words.value(k, k); });

  // One pool job makes and writes the files in the order of the tenants, a run of files at a
  // time in rooms reused from run to run, so that no more than a run's bytes are held. A whole
  // run is made before it is written: the writes' system calls leave the processor's caches
  // cold, and a file made between two writes took longer to make.
  co_return co_await QtConcurrent::run([shared, words = std::move(words), names, fileNames = billCsvFileNames(*shared),
                                        first = shared->first.toString(datePattern), last = std::move(lastText),
                                        folder = paths::downloadsDir()] {
    const WordLookup wordOf = [&](const QString& k) { return words.value(k, k); };
    BillExportResult result;
    result.incomplete = shared->incomplete();
    const std::size_t count = std::min(shared->tenants.size(), std::size_t(fileNames.size()));
    std::vector<CsvWriter> made(std::min(kFilesPerRun, count));
    for (std::size_t begin = 0; begin < count; begin += made.size()) {
      const std::size_t end = std::min(count, begin + made.size());
      for (std::size_t i = begin; i < end; ++i) {
        CsvWriter& w = made[i - begin];
        w.restart();
        writeBillCsv(w, shared->tenants[i], first, last, wordOf, (*names)[i].first, (*names)[i].second,
                     shared->uncovered);
      }
      for (std::size_t i = begin; i < end; ++i) {
        const QString& name = fileNames[qsizetype(i)];
        const CsvSaveResult saved = writeNewFile(folder, name, made[i - begin].bytes());
        if (saved.ok)
          result.written << saved.path;
        else
          result.failed << name;
      }
    }
    return result;
  });
}

}  // namespace zelmo::billing
