// Tenant bills of a large building: 500 tenants of 20 points billed in 10 zones.
//   - the bill PDF against a bare QPdfWriter run drawing the same texts and lines at fixed
//     places (goal: at most 2x);
//   - the CSV export of the 500 files against writing the same bytes with QFile (at most 2x);
//   - the longest pause of the event loop while `makeBillInfoPdf` builds the PDF (goal:
//     below 100 ms), as the counter "max_gap_ms".
// The ratios are printed after the runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "ZelmoLib/billing/bill_csv.h"
#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/billing/pdf_frame.h"
#include "ratio_reporter.h"

using namespace zelmo;
using namespace zelmo::billing;

namespace {

constexpr int kTenants = 500;
constexpr int kPoints = 20;
constexpr int kZones = 10;

std::shared_ptr<const BillTable> largeTable() {
  auto table = std::make_shared<BillTable>();
  table->first = QDate(2027, 3, 1);
  table->last = QDate(2027, 3, 31);
  for (int t = 0; t < kTenants; ++t) {
    TenantBill bill;
    bill.tenant = QStringLiteral("Tenant %1 of the east wing").arg(t + 1, 3, 10, QLatin1Char('0'));
    bill.currency = QStringLiteral("EUR");
    for (int z = 0; z < kZones; ++z) {
      ZoneRow row;
      row.dayKind = z < 5 ? QStringLiteral("weekday") : QStringLiteral("holiday");
      row.zoneKey = QStringLiteral("zone%1").arg(z % 5 + 1);
      row.zoneName = QStringLiteral("Period %1").arg(z % 5 + 1);
      row.unitPrice = BillNumber::decimal(0.18 + z * 0.01);
      row.powerConsumption = BillNumber::decimal(1000.5 + t + z);
      row.totalPrice = BillNumber::decimal((1000.5 + t + z) * (0.18 + z * 0.01));
      bill.zones.push_back(row);
    }
    for (int p = 0; p < kPoints; ++p) {
      PointRow point;
      point.id = QStringLiteral("t%1p%2").arg(t).arg(p);
      for (int z = 0; z < kZones; ++z) point.kwh.push_back(BillNumber::decimal(50.25 + p + z));
      bill.points.push_back(point);
    }
    table->tenants.push_back(std::move(bill));
  }
  return table;
}

BillPdfInput pdfInput(const std::shared_ptr<const BillTable>& table) {
  BillPdfInput in;
  in.table = table;
  for (const QString& key : billWordKeys()) in.words.insert(key, key);
  for (const TenantBill& t : table->tenants)
    for (const PointRow& p : t.points) in.pointNames.insert(p.id, QStringLiteral("Meter ") + p.id);
  in.owner = {"Riverside Office Park", "1 River Street", "Building B", "12345", "Facilities desk", "+1 555 0100",
              "desk@example.org"};
  in.fontFamilies = pdfFontFamilies(QStringLiteral("EN"));
  return in;
}

// The same texts and lines at fixed places: per tenant a summary page with the zone table,
// then a point page of 20 rows with the header row; the owner block on each page.
QByteArray barePdf(const BillPdfInput& in) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(72);
  QPainter p(&writer);
  // The document's fonts, with their fallback families.
  QFont font;
  font.setFamilies(in.fontFamilies);
  font.setPointSizeF(10);
  font.setHintingPreference(QFont::PreferNoHinting);
  p.setFont(font);
  const double left = kMargin, width = kTextWidth;
  bool first = true;
  // A ruled row: each cell framed, its text inside.
  const auto row = [&](double y, const QStringList& cells) {
    const double w = width / cells.size();
    for (int i = 0; i < cells.size(); ++i) {
      p.drawRect(QRectF(left + i * w, y, w, 20));
      p.drawText(QRectF(left + i * w + 4, y + 2, w - 8, 18), Qt::AlignLeft, cells[i]);
    }
  };
  for (const TenantBill& t : in.table->tenants) {
    if (!first) writer.newPage();
    first = false;
    double y = kMargin;
    p.drawText(QRectF(left, y, width, 24), Qt::AlignLeft, t.tenant);
    p.drawLine(QPointF(left, y + 26), QPointF(left + width, y + 26));
    y += 40;
    row(y, {"timezone", "power_consumption", "unit_price", "price"});
    for (const ZoneRow& z : t.zones) {
      y += 20;
      row(y, {z.zoneName, z.powerConsumption->text(), z.unitPrice->text(), z.totalPrice->text()});
    }
    y += 20;
    row(y, {"total", QString::number(totalKwh(t)), "", QString::number(totalAmount(t))});
    const auto ownerBlock = [&] {
      for (int i = 0; i < in.owner.size(); ++i)
        p.drawText(QRectF(left, kPageHeight - kMargin - 16 * (in.owner.size() - i), width, 16), Qt::AlignRight,
                   in.owner[i]);
    };
    ownerBlock();
    writer.newPage();
    ownerBlock();
    y = kMargin;
    QStringList head{"point"};
    for (const ZoneRow& z : t.zones) head << z.zoneName;
    row(y, head);
    for (const PointRow& pt : t.points) {
      y += 20;
      QStringList cells{in.pointNames.value(pt.id)};
      for (const auto& v : pt.kwh) cells << (v ? v->text() : QString());
      row(y, cells);
    }
  }
  p.end();
  return bytes;
}

void BM_BillPdf(benchmark::State& state) {
  const BillPdfInput in = pdfInput(largeTable());
  for (auto _ : state) benchmark::DoNotOptimize(renderBillPdf(in));
}
BENCHMARK(BM_BillPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BarePdfWriter(benchmark::State& state) {
  const BillPdfInput in = pdfInput(largeTable());
  for (auto _ : state) benchmark::DoNotOptimize(barePdf(in));
}
BENCHMARK(BM_BarePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(2);

template <class T>
T run(QCoro::Task<T> task) {
  std::optional<T> out;
  QEventLoop loop;
  [](QCoro::Task<T> t, std::optional<T>& out, QEventLoop& loop) -> QCoro::Task<void> {
    out = co_await std::move(t);
    loop.quit();
  }(std::move(task), out, loop);
  if (!out) loop.exec();
  return std::move(*out);
}

void BM_BillCsvExport(benchmark::State& state) {
  const auto table = largeTable();
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    qputenv("ZELMO_DOWNLOADS_DIR", dir.path().toLocal8Bit());
    state.ResumeTiming();
    const BillExportResult r = run(exportBillCsv(
        table, [](const QString& k) { return k; }, QStringLiteral("dd/MM/yyyy"),
        [](const QString& id) { return QStringLiteral("Meter ") + id; }));
    if (r.written.size() != kTenants) state.SkipWithError("not every file was written");
  }
}
BENCHMARK(BM_BillCsvExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareFileWrites(benchmark::State& state) {
  // The bytes of the export, written file by file with QFile.
  const auto table = largeTable();
  QTemporaryDir source;
  qputenv("ZELMO_DOWNLOADS_DIR", source.path().toLocal8Bit());
  (void)run(exportBillCsv(
      table, [](const QString& k) { return k; }, QStringLiteral("dd/MM/yyyy"),
      [](const QString& id) { return QStringLiteral("Meter ") + id; }));
  std::vector<std::pair<QString, QByteArray>> files;
  for (const QFileInfo& f : QDir(source.path()).entryInfoList(QDir::Files)) {
    QFile in(f.filePath());
    in.open(QIODevice::ReadOnly);
    files.emplace_back(f.fileName(), in.readAll());
  }
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    state.ResumeTiming();
    for (const auto& [name, bytes] : files) {
      QFile out(dir.filePath(name));
      out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
      out.write(bytes);
      out.flush();
    }
  }
}
BENCHMARK(BM_BareFileWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

// How long the event loop goes unanswered while the PDF is made on its worker.
void BM_EventLoopDuringBillPdf(benchmark::State& state) {
  const auto table = largeTable();
  double worst = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    qint64 last = 0;
    clock.start();
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      worst = std::max(worst, double(now - last));
      last = now;
    });
    tick.start();
    const QByteArray pdf = run(makeBillInfoPdf(table));
    worst = std::max(worst, double(clock.elapsed() - last));
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["max_gap_ms"] = worst;
}
BENCHMARK(BM_EventLoopDuringBillPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* a, const char* b, double goal) {
    const auto x = reporter.times.find(a), y = reporter.times.find(b);
    if (x == reporter.times.end() || y == reporter.times.end() || y->second <= 0) return;
    const double r = x->second / y->second;
    std::printf("%s / %s = %.2f (goal at most %.1f): %s\n", a, b, r, goal, r <= goal ? "met" : "NOT met");
  };
  ratio("BM_BillPdf/iterations:2", "BM_BarePdfWriter/iterations:2", 2.0);
  ratio("BM_BillCsvExport/iterations:3", "BM_BareFileWrites/iterations:3", 2.0);
  benchmark::Shutdown();
  return 0;
}
