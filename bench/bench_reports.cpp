// The operation-time report on the simulator's generated site of 5,000 points (and one of 50
// for the baseline), over real websockets on loopback:
//   - showing the table of a day's report, from the reply to the table on screen: the rows of
//     the reply settled, handed to the table and the rows on screen made and painted, 5,000
//     points against 50 (goal: 2x at most); settling the rows of the reply, on its own;
//   - its PDF against a bare QPdfWriter run that draws the same texts and lines at fixed
//     places, page by page (goal: 2x at most).
#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/data_commands.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/report_pdf.h"
#include "ZelmoWidget/reports/report_table.h"
#include "fixtures/simulated_site.h"
#include "frame_support.h"
#include "ratio_reporter.h"
#include "support/loopback.h"
#include "support/test_support.h"

using namespace zelmo;
using namespace zelmo::reports;
namespace bj = boost::json;

namespace {
// 127.B.30.n: this benchmark uses 60-69.
QHostAddress benchAddress(int n) { return zelmo::test::loopbackAddress(30, n); }

struct Site {
  fixtures::SimulatedSite site;
  std::shared_ptr<ZelmoController> conn;
  std::shared_ptr<const bj::object> day;  // a day's operating times of every point, as the page keeps it
  Site(int n, int points) : site(benchAddress(n), sim::SiteModel::generated(points)) {
    if (!site.start()) return;
    conn = std::shared_ptr<ZelmoController>(site.connection().release());
  }
  bool load() {
    rsys().setCurrent(conn);
    if (!conn || !test::await(conn->login(fixtures::SimulatedSite::kAdmin, fixtures::SimulatedSite::kAdminPassword)))
      return false;
    auto read = test::await(conn->data().getDailyOpReportData(QDate(2026, 3, 16), conn->model().pointIdList()));
    if (!read) return false;
    day = std::make_shared<const bj::object>(std::move(*read));
    return !day->empty();
  }
};

std::unique_ptr<Site> g_small;
std::unique_ptr<Site> g_large;

// The rows of the reply as the page keeps them when it arrives (measured on its own below).
std::shared_ptr<const OpReportRows> rowsOf(Site& site) {
  rsys().setCurrent(site.conn);
  return std::make_shared<const OpReportRows>(site.day, kDay, pointsKnownOf(site.conn), pointNamesOf(site.conn));
}

// Showing the table, as the user waits for it: the rows of the reply settled, handed over
// and the table painted with the rows it shows.
void showTable(benchmark::State& state, Site& site) {
  auto root = test::shownRoot({1280, 720});
  auto* table = new ReportTable({QStringLiteral("dev_name"), QStringLiteral("op_info")});
  root->setScreen(table);
  test::settle();
  for (auto _ : state) {
    const auto rows = rowsOf(site);
    table->setRows(static_cast<int>(rows->size()), [rows](int i) {
      OpRow r = rows->at(static_cast<std::size_t>(i));
      return QStringList{std::move(r.name), std::move(r.duration)};
    });
    root->repaint();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(table->rowCount());
  }
  state.counters["rows"] = double(table->rowCount());
}

// Settling the report's rows from a day's reply of every point.
void BM_RowsFromReply(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rowsOf(*g_large)->size());
}

void BM_ShowTable50(benchmark::State& state) { showTable(state, *g_small); }
void BM_ShowTable5000(benchmark::State& state) { showTable(state, *g_large); }

OpReport largeRows() { return rowsOf(*g_large)->all(); }

void BM_OpReportPdf(benchmark::State& state) {
  const OpReport rows = largeRows();
  ReportPdfInput in;
  in.first = in.last = QDate(2026, 3, 16);
  for (const QString& k : reportPdfWordKeys()) in.words.insert(k, k);
  in.fontFamilies = billing::pdfFontFamilies(QStringLiteral("EN"));
  for (auto _ : state) benchmark::DoNotOptimize(renderOpReportPdf(rows, in).size());
  state.counters["rows"] = double(rows.size());
}

// The same texts and lines at fixed places: 25 rows a page, no measuring.
void BM_BarePdfWriter(benchmark::State& state) {
  const OpReport rows = largeRows();
  for (auto _ : state) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
    QPainter p(&writer);
    QFont f;
    f.setFamilies(billing::pdfFontFamilies(QStringLiteral("EN")));
    f.setPointSizeF(12);
    p.setFont(f);
    const double x = 56.69, w = 481.89, h = 26;
    int onPage = 0;
    double y = 56.69 + 60;
    p.drawText(QPointF(x, 70), QStringLiteral("op_report"));
    for (const OpRow& r : rows) {
      if (onPage == 25) {
        writer.newPage();
        onPage = 0;
        y = 56.69 + 20;
      }
      p.drawRect(QRectF(x, y, w * 0.7, h));
      p.drawRect(QRectF(x + w * 0.7, y, w * 0.3, h));
      p.drawText(QPointF(x + 5, y + 17), r.name);
      p.drawText(QPointF(x + w - 50, y + 17), r.duration);
      y += h;
      ++onPage;
    }
    p.end();
    benchmark::DoNotOptimize(buffer.data().size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) qputenv("QT_LOGGING_RULES", "*.debug=false");
  QApplication app(argc, argv);
  auto env = fixtures::SimulatedSite::prepareProcess("bench-reports", benchAddress(60));
  if (!test::await(rsys().load())) return 1;
  g_small = std::make_unique<Site>(61, 50);
  g_large = std::make_unique<Site>(62, 5000);
  if (!g_small->load() || !g_large->load()) {
    fprintf(stderr, "could not load the operating times of the simulated sites\n");
    return 1;
  }
  benchmark::RegisterBenchmark("ShowOpTable/50", BM_ShowTable50)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("ShowOpTable/5000", BM_ShowTable5000)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("RowsFromReply/5000", BM_RowsFromReply)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("OpReportPdf/5000", BM_OpReportPdf)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->Iterations(3);
  benchmark::RegisterBenchmark("BarePdfWriter/5000", BM_BarePdfWriter)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime()
      ->Iterations(3);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printf("\n");
  reporter.ratio("operation-time table from the reply, 5,000 / 50 points", "ShowOpTable/5000", "ShowOpTable/50", 2.0);
  reporter.ratio("operation report PDF / bare QPdfWriter, 5,000 rows", "OpReportPdf/5000/iterations:3",
                 "BarePdfWriter/5000/iterations:3", 2.0);
  benchmark::Shutdown();
  rsys().setCurrent(nullptr);
  g_small.reset();
  g_large.reset();
  return 0;
}
