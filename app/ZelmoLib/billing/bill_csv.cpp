#include "ZelmoLib/billing/bill_csv.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <numeric>
#include <qcoro/qcorofuture.h>

#include "ZelmoLib/settings/app_paths.h"

namespace zelmo::billing {

namespace {

CsvCell numberCell(const std::optional<BillNumber>& n) {
  if (!n) return CsvCell::text(QString());
  return n->isInteger() ? CsvCell::integer(n->intValue()) : CsvCell::number(n->value());
}

CsvCell text(const QString& t) { return CsvCell::text(t); }

QString safeName(const QString& tenant) {
  QString out;
  out.reserve(tenant.size());
  for (QChar c : tenant) {
    if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
      out += u'_';
    else
      out += c;
  }
  return out;
}

}  // namespace

CsvRows billCsvRows(const TenantBill& bill, QDate first, QDate last, const WordLookup& word,
                    const QString& datePattern, const PointNameLookup& pointName) {
  CsvRows rows;
  rows.reserve(bill.zones.size() + bill.points.size() + 12);
  const QString cur = bill.currency;
  rows.push_back({text(bill.tenant)});
  rows.push_back({text(word("period")), text(first.toString(datePattern)), text(QStringLiteral("-")),
                  text(last.toString(datePattern))});
  rows.push_back({text(word("total")), text(cur), CsvCell::number(totalAmount(bill))});
  rows.push_back({});
  rows.push_back({text(word("timezone")), text(word("power_consumption") + QStringLiteral("[kWh]")),
                  text(word("unit_price") + u'[' + cur + u']'), text(word("price") + u'[' + cur + u']')});
  for (const ZoneRow& z : bill.zones)
    rows.push_back({text(zoneLabel(z, word)), numberCell(z.powerConsumption), numberCell(z.unitPrice),
                    numberCell(z.totalPrice)});
  rows.push_back({text(word("total")), CsvCell::number(totalKwh(bill)), text(QString()),
                  CsvCell::number(totalAmount(bill))});
  rows.push_back({});
  rows.push_back({text(word("power_consumption"))});
  rows.push_back({});
  CsvRow header{text(word("timezone"))};
  for (const ZoneRow& z : bill.zones) header.push_back(text(zoneLabel(z, word)));
  rows.push_back(header);
  for (const PointRow& p : bill.points) {
    CsvRow row;
    row.reserve(bill.zones.size() + 1);
    row.push_back(text(pointName(p.id)));
    for (std::size_t k = 0; k < bill.zones.size(); ++k)
      row.push_back(numberCell(k < p.kwh.size() ? p.kwh[k] : std::nullopt));
    rows.push_back(std::move(row));
  }
  CsvRow total{text(word("total"))};
  for (const BillSum& s : zoneColumnSums(bill)) total.push_back(numberCell(s.result()));
  rows.push_back(total);
  return rows;
}

QStringList billCsvFileNames(const BillTable& table) {
  const QString period = table.first.toString(QStringLiteral("yyyyMMdd")) + u'-' +
                         table.last.toString(QStringLiteral("yyyyMMdd"));
  QStringList names;
  QSet<QString> taken;
  for (const TenantBill& t : table.tenants) {
    const QString stem = safeName(t.tenant) + u' ' + period;
    QString name = stem + QStringLiteral(".csv");
    for (int n = 2; taken.contains(name.toCaseFolded()); ++n) name = stem + QStringLiteral(" (%1).csv").arg(n);
    taken.insert(name.toCaseFolded());
    names << name;
  }
  return names;
}

QCoro::Task<BillExportResult> exportBillCsv(std::shared_ptr<const BillTable> shared, WordLookup word,
                                            QString datePattern, PointNameLookup pointName) {
  if (!shared) co_return BillExportResult{};
  // The words and point names are looked up here, on the UI thread. The files' contents are
  // then made in parallel on workers and the files written one after the other, so that a
  // building of hundreds of tenants neither holds up the event loop nor waits on one core.
  QHash<QString, QString> words;
  for (const char* key : {"period", "total", "timezone", "power_consumption", "unit_price", "price", "weekday",
                          "holiday"})
    words.insert(QLatin1String(key), word(QLatin1String(key)));
  for (const TenantBill& t : shared->tenants)
    for (const ZoneRow& z : t.zones)
      if (!words.contains(z.dayKind)) words.insert(z.dayKind, word(z.dayKind));
  QHash<QString, QString> names;
  for (const TenantBill& t : shared->tenants)
    for (const PointRow& p : t.points)
      if (!names.contains(p.id)) names.insert(p.id, pointName(p.id));

  // Two pool jobs one after the other, neither of which waits on the pool: a job that blocked
  // on work queued to the pool it occupies would hang for ever once every thread did so.
  const QStringList fileNames = billCsvFileNames(*shared);
  QList<QByteArray> contents;
  if (!shared->tenants.empty()) {
    auto lookups = std::make_shared<const std::pair<QHash<QString, QString>, QHash<QString, QString>>>(
        std::move(words), std::move(names));
    QList<int> indices(qsizetype(shared->tenants.size()));
    std::iota(indices.begin(), indices.end(), 0);
    QFuture<QByteArray> made = QtConcurrent::mapped(std::move(indices), [shared, lookups, datePattern](int i) {
      const WordLookup wordOf = [&](const QString& k) { return lookups->first.value(k, k); };
      const PointNameLookup nameOf = [&](const QString& id) { return lookups->second.value(id, id); };
      const BillTable& table = *shared;
      return csvBytes(billCsvRows(table.tenants[std::size_t(i)], table.first, table.last, wordOf, datePattern, nameOf));
    });
    co_await made;
    contents = made.results();
  }
  co_return co_await QtConcurrent::run([contents = std::move(contents), fileNames, folder = paths::downloadsDir()] {
    BillExportResult result;
    for (qsizetype i = 0; i < contents.size() && i < fileNames.size(); ++i) {
      const CsvSaveResult saved = writeNewFile(folder, fileNames[i], contents[i]);
      if (saved.ok)
        result.written << saved.path;
      else
        result.failed << fileNames[i];
    }
    return result;
  });
}

}  // namespace zelmo::billing
