// Tenant bills of a large building: 500 tenants of 20 points billed in 10 zones.
//   - the bill PDF against a bare QPdfWriter run drawing the same pages, texts and lines at
//     the places the bill writer chose, with nothing measured (goal: at most 2x); both on a
//     pool thread as the application makes its PDFs, in turns;
//   - the CSV export of the 500 files against writing the same bytes with QFile (at most 2x),
//     in turns;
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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "ZelmoLib/billing/bill_csv.h"
#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoLib/billing/bill_summary.h"
#include "ZelmoLib/billing/bill_table.h"
#include "ZelmoLib/billing/pdf_fonts.h"
#include "ZelmoLib/billing/pdf_frame.h"
#include "ZelmoLib/words/number_text.h"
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
  in.owner = {"Riverside Office Park", "1 River Street", "Building B",      "12345",
              "Facilities desk",       "+1 555 0100",    "desk@example.org"};
  in.fontFamilies = pdfFontFamilies(QStringLiteral("EN"));
  return in;
}

// A table's rows as the bill prints them: the header row first.
std::vector<QStringList> zoneRows(const BillPdfInput& in, const TenantBill& t) {
  const auto word = [&](const QString& key) { return in.words.value(key, key); };
  const auto num = [](const std::optional<BillNumber>& n) { return n ? n->text() : QString(); };
  const auto fixed = [](double v, int decimals) { return QString::fromStdString(fixedText(v, decimals)); };
  std::vector<QStringList> rows;
  rows.push_back({word("timezone"), word("power_consumption") + "[kWh]", word("unit_price") + '[' + t.currency + ']',
                  word("price") + '[' + t.currency + ']'});
  for (const ZoneRow& z : t.zones)
    rows.push_back({zoneLabel(z, word), num(z.powerConsumption), num(z.unitPrice), num(z.totalPrice)});
  rows.push_back({word("total"), fixed(totalKwh(t), 3), QString(), fixed(totalAmount(t), 2)});
  return rows;
}

std::vector<QStringList> pointRows(const BillPdfInput& in, const TenantBill& t) {
  const auto word = [&](const QString& key) { return in.words.value(key, key); };
  const auto num = [](const std::optional<BillNumber>& n) { return n ? n->text() : QString(); };
  std::vector<QStringList> rows;
  QStringList head{word("name")};
  for (const ZoneRow& z : t.zones) head << zoneLabel(z, word);
  rows.push_back(head);
  for (const PointRow& p : t.points) {
    QStringList row{in.pointNames.value(p.id, p.id)};
    for (std::size_t k = 0; k < t.zones.size(); ++k) row << num(k < p.kwh.size() ? p.kwh[k] : std::nullopt);
    rows.push_back(row);
  }
  QStringList totals{word("total")};
  for (const BillSum& sum : zoneColumnSums(t)) {
    const BillNumber r = sum.result();
    totals << (r.value() > 0 ? QString::fromStdString(fixedText(r.value(), 3)) : r.text());
  }
  rows.push_back(totals);
  return rows;
}

// The bill's pages drawn with nothing measured or laid out: every page, title, rule, text
// run, owner block and table row where the bill writer placed it (its placed boxes), in
// the same fonts; each row's cells framed in columns of equal width and their texts drawn
// at the cell's top left. The same pages, texts and lines as the bill.
// The rows of the summary page that ends a bill of several tenants: the same cells.
std::vector<QStringList> summaryRows(const BillPdfInput& in, const BillTable& table) {
  const auto word = [&](const QString& key) { return in.words.value(key, key); };
  const BillSummary summary = billSummary(table);
  std::vector<QStringList> rows;
  rows.push_back({word("tenant"), word("power_consumption") + "[kWh]", word("price"), QString()});
  for (const BillSummaryRow& r : summary.rows)
    rows.push_back({r.tenant, r.kwh.text(), amountText(r.currency, r.amount.text()),
                    r.incomplete ? word("bill_incomplete_mark") : QString()});
  bool first = true;
  for (const auto& [currency, amount] : summary.amounts) {
    rows.push_back({first ? word("total") : QString(), first ? summary.kwh.text() : QString(),
                    amountText(currency, amount.text()), QString()});
    first = false;
  }
  return rows;
}

QByteArray barePdf(const BillPdfInput& in, const std::vector<PlacedBox>& boxes) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(72);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
  QPainter p(&writer);
  const auto font = [&](double size, bool bold = false) {
    QFont f;
    f.setFamilies(in.fontFamilies);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
  };
  const QFont regular12 = font(12), bold12 = font(12, true), bold14 = font(14, true), bold11 = font(11, true),
              regular10 = font(10), regular11 = font(11);
  QFont underlined12 = bold12;
  underlined12.setUnderline(true);
  const auto word = [&](const char* key) { return in.words.value(QString::fromLatin1(key)); };
  const BillTable& table = *in.table;
  const QString period = table.first.toString(in.datePattern), periodEnd = table.last.toString(in.datePattern);

  // Runs of text spread over their box.
  const auto runs = [&](const QRectF& r, const std::vector<std::pair<QString, const QFont*>>& parts) {
    const double step = r.width() / double(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      p.setFont(*parts[i].second);
      p.drawText(QPointF(r.left() + double(i) * step, r.top() + 12), parts[i].first);
    }
  };
  const auto row = [&](const QRectF& r, const QStringList& cells, const QFont& f) {
    p.setFont(f);
    const double w = r.width() / double(cells.size());
    for (int c = 0; c < cells.size(); ++c) {
      p.drawRect(QRectF(r.left() + c * w, r.top(), w, r.height()));
      p.drawText(QPointF(r.left() + c * w + 5, r.top() + 5 + f.pointSizeF()), cells[c]);
    }
  };

  int page = 1;
  std::size_t tenant = 0;
  int titles = 0;                 // titles of the current tenant so far: 1 summary, 2 points
  std::vector<QStringList> rows;  // the rows of the table being drawn
  std::size_t next = 0;           // its next row to draw
  int lastRowPage = 0;
  bool summary = false;  // past the tenants' bills, on the summary
  const auto tenantBill = [&]() -> const TenantBill& { return table.tenants[tenant]; };
  for (const PlacedBox& b : boxes) {
    if (b.page != page) {
      writer.newPage();
      page = b.page;
    }
    if (b.what == QLatin1String("owner")) {
      double y = b.rect.top();
      for (int i = 0; i < in.owner.size(); ++i) {
        const double h = i == 0 ? 19 : 16;
        p.setFont(i == 0 ? bold14 : regular12);
        p.drawText(QRectF(b.rect.left(), y, b.rect.width(), h), Qt::AlignRight, in.owner[i]);
        y += h;
      }
    } else if (b.what == QLatin1String("title")) {
      if (++titles == 3) {
        titles = 1;
        ++tenant;
      }
      p.setFont(bold12);
      p.drawText(QPointF(b.rect.left(), b.rect.top() + 12), tenantBill().tenant);
    } else if (b.what == QLatin1String("summary title")) {
      summary = true;
      p.setFont(bold12);
      p.drawText(QPointF(b.rect.left(), b.rect.top() + 12), word("bill_summary"));
      rows = summaryRows(in, table);
      next = 0;
    } else if (b.what == QLatin1String("rule")) {
      p.drawLine(QPointF(b.rect.left(), b.rect.center().y()), QPointF(b.rect.right(), b.rect.center().y()));
    } else if (b.what == QLatin1String("period")) {
      runs(b.rect, {{word("period") + ": ", &regular12}, {period, &bold12}, {" - ", &regular12}, {periodEnd, &bold12}});
    } else if (b.what == QLatin1String("amount")) {
      runs(b.rect,
           {{word("total") + ": ", &regular12},
            {tenantBill().currency + QString::fromStdString(fixedText(totalAmount(tenantBill()), 2)), &underlined12}});
      rows = zoneRows(in, tenantBill());
      next = 0;
    } else if (b.what == QLatin1String("point title")) {
      runs(b.rect, {{word("power_consumption_header"), &bold12}, {"[kWh]", &regular12}});
      rows = pointRows(in, tenantBill());
      next = 0;
    } else if (b.what == QLatin1String("row")) {
      // The header row opens the table and every page it continues on.
      const bool header = next == 0 || b.page != lastRowPage;
      const bool zones = titles == 1;
      const QStringList& cells = header ? rows[0] : rows[next];
      if (summary)
        row(b.rect, cells, header ? bold11 : regular11);
      else
        row(b.rect, cells, zones ? (header ? bold11 : regular12) : regular10);
      if (next == 0 || !header) ++next;
      lastRowPage = b.page;
    }
  }
  p.end();
  return bytes;
}

// The page count of a PDF's page tree.
int pageCount(const QByteArray& pdf) {
  int pages = 0;
  for (const auto& m : QRegularExpression(QStringLiteral(R"(/Count (\d+))")).globalMatch(QString::fromLatin1(pdf)))
    pages = std::max(pages, m.captured(1).toInt());
  return pages;
}

// On a pool thread, where the application makes its documents.
template <class F>
QByteArray onWorker(F&& f) {
  return QtConcurrent::run(std::forward<F>(f)).result();
}

double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs `ours` and then `bare` once each per iteration and gives the ratio of their summed CPU
// times; each side's mean per run goes into the counters `oursCounter` and "bare_ms".
template <class Ours, class Bare>
double ratioInTurns(benchmark::State& state, const char* oursCounter, Ours ours, Bare bare) {
  double oursMs = 0, bareMs = 0;
  for (auto _ : state) {
    double t0 = processCpuMs();
    ours();
    oursMs += processCpuMs() - t0;
    t0 = processCpuMs();
    bare();
    bareMs += processCpuMs() - t0;
  }
  const double n = double(state.iterations());
  state.counters[oursCounter] = oursMs / n;
  state.counters["bare_ms"] = bareMs / n;
  return oursMs / bareMs;
}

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

// The export's contents alone, made on this thread (part of the export in BM_BillCsvAgainstBare).
void BM_BillCsvContents(benchmark::State& state) {
  const auto table = largeTable();
  const WordLookup word = [](const QString& k) { return k; };
  std::vector<QStringList> names;
  for (const TenantBill& t : table->tenants) {
    QStringList& list = names.emplace_back();
    for (const PointRow& p : t.points) list << QStringLiteral("Meter ") + p.id;
  }
  const QString first = table->first.toString(QStringLiteral("dd/MM/yyyy"));
  const QString last = table->last.toString(QStringLiteral("dd/MM/yyyy"));
  QStringList labels;
  for (const ZoneRow& z : table->tenants.front().zones) labels << zoneLabel(z, word);
  for (auto _ : state)
    for (std::size_t i = 0; i < table->tenants.size(); ++i)
      benchmark::DoNotOptimize(billCsvBytes(table->tenants[i], first, last, word, labels, names[i]));
}
BENCHMARK(BM_BillCsvContents)->Unit(benchmark::kMillisecond)->Iterations(5);

std::optional<double> g_csvRatio;  // empty until measured

// The export through `exportBillCsv` and QFile writes of the same bytes, file by file, in
// turns after one untimed run of each; every run writes into a new folder, and the folders
// are removed after the measure.
void BM_BillCsvAgainstBare(benchmark::State& state) {
  const auto table = largeTable();
  std::vector<std::unique_ptr<QTemporaryDir>> dirs;
  const auto newDir = [&]() -> const QTemporaryDir& { return *dirs.emplace_back(std::make_unique<QTemporaryDir>()); };
  const auto exportTo = [&](const QTemporaryDir& dir) {
    qputenv("ZELMO_DOWNLOADS_DIR", dir.path().toLocal8Bit());
    const BillExportResult r = run(exportBillCsv(
        table, [](const QString& k) { return k; }, QStringLiteral("dd/MM/yyyy"),
        [](const QString& id) { return QStringLiteral("Meter ") + id; }));
    return r.written.size() == kTenants;
  };
  const QTemporaryDir& source = newDir();
  if (!exportTo(source)) {
    state.SkipWithError("not every file was written");
    return;
  }
  std::vector<std::pair<QString, QByteArray>> files;
  for (const QFileInfo& f : QDir(source.path()).entryInfoList(QDir::Files)) {
    QFile in(f.filePath());
    in.open(QIODevice::ReadOnly);
    files.emplace_back(f.fileName(), in.readAll());
  }
  const auto writeBare = [&](const QTemporaryDir& dir) {
    for (const auto& [name, bytes] : files) {
      QFile out(dir.filePath(name));
      out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
      out.write(bytes);
      out.flush();
    }
  };
  writeBare(newDir());
  // Each side's folder is made before its clock starts.
  std::vector<const QTemporaryDir*> folders;
  for (std::size_t i = 0; i < 2 * std::size_t(state.max_iterations); ++i) folders.push_back(&newDir());
  std::size_t next = 0;
  g_csvRatio = ratioInTurns(
      state, "export_ms",
      [&] {
        if (!exportTo(*folders[next++])) state.SkipWithError("not every file was written");
      },
      [&] { writeBare(*folders[next++]); });
}
BENCHMARK(BM_BillCsvAgainstBare)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(20);

std::optional<double> g_maxGapMs;  // empty until measured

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
    const QByteArray pdf = run(makeBillInfoPdf(nullptr, table));
    worst = std::max(worst, double(clock.elapsed() - last));
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["max_gap_ms"] = worst;
  g_maxGapMs = worst;
}
BENCHMARK(BM_EventLoopDuringBillPdf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(1);

std::optional<double> g_pdfRatio;  // empty until measured

// The bill and the bare writer in turns, after one untimed run of each: both run warm, and a
// machine that slows down for a while slows both.
void BM_BillPdfAgainstBare(benchmark::State& state) {
  const BillPdfInput in = pdfInput(largeTable());
  std::vector<PlacedBox> boxes;
  const QByteArray bill = onWorker([&] { return renderBillPdf(in, &boxes); });
  const QByteArray bare = onWorker([&] { return barePdf(in, boxes); });
  if (pageCount(bare) != pageCount(bill)) {
    state.SkipWithError("not the bill's pages");
    return;
  }
  state.counters["pages"] = pageCount(bill);
  g_pdfRatio = ratioInTurns(
      state, "bill_ms", [&] { benchmark::DoNotOptimize(onWorker([&] { return renderBillPdf(in); })); },
      [&] { benchmark::DoNotOptimize(onWorker([&] { return barePdf(in, boxes); })); });
}
BENCHMARK(BM_BillPdfAgainstBare)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // As the application does when it starts.
  registerDocumentFonts();
  // The heap keeps what it has. Left to itself, glibc gives memory back and takes it again
  // around the PDF writer's page buffers: thousands of page faults a document, landing on one
  // run or another at random (the bare writer took 1.3 s or 2.7 s for the same pages). Fixed
  // thresholds hold for every run alike, the floor's as ours.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  RatioReporter::atMost("bill PDF / bare QPdfWriter, same pages, 500 tenants", g_pdfRatio, 2.0);
  RatioReporter::atMost("bill CSV export / QFile writes of the same bytes, 500 files", g_csvRatio, 2.0);
  RatioReporter::atMost("longest event-loop pause while the bill PDF is made, ms", g_maxGapMs, 100);
  benchmark::Shutdown();
  return 0;
}
