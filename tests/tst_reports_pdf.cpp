// The operation-time and error report PDFs read back with pdftotext: every row once and in
// order, the header row on the first page only, every placed block inside the text area, the
// period row of each period index; pdftoppm draws every page into gallery/reports.
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ZelmoLib/reports/report_pdf.h"
#include "support/test_paths.h"

namespace tst_reports_pdf {

using namespace zelmo;
using namespace zelmo::reports;
using billing::PlacedBox;

namespace {

struct Shape {
  bool error = false;
  int rows = 0;
  int period = kDay;
  QString nameTail;      // appended to every name
  int codes = 1;         // codes of each error row
  int manyCodesAt = -1;  // a row with 40 codes
};

QString pdftotext() { return QStandardPaths::findExecutable(QStringLiteral("pdftotext")); }
QString pdftoppm() { return QStandardPaths::findExecutable(QStringLiteral("pdftoppm")); }

ReportPdfInput inputFor(const Shape& s) {
  ReportPdfInput in;
  in.first = s.period == kDay ? QDate(2026, 3, 29) : QDate(2026, 3, 1);
  in.last = s.period == kDay ? in.first : QDate(2026, 3, 31);
  in.period = s.period;
  for (const QString& k : reportPdfWordKeys()) in.words.insert(k, k);
  in.words.insert(QStringLiteral("pdf_page_of"), QStringLiteral("Page %1 of %2"));
  in.words.insert(QStringLiteral("pdf_made_on"), QStringLiteral("Made %1"));
  in.made = QStringLiteral("15/12/2026 09:05");
  in.datePattern = QStringLiteral("dd/MM/yyyy");
  in.fontFamilies = billing::pdfFontFamilies(QStringLiteral("EN"));
  QImage img(800, 120, QImage::Format_RGB32);
  img.fill(QColor(0x20, 0x60, 0xa0));
  in.header = img;
  return in;
}

QString nameOf(int i, const Shape& s) {
  return QStringLiteral("Dev%1x").arg(i + 1, 4, 10, QLatin1Char('0')) + s.nameTail;
}

// Text as pdftotext reads it, one string; pages split by form feeds. `layout`: in the order
// of the page (a name in the middle of a tall row stands between its codes), else block by
// block (a wrapped name stays together). Ligatures are read back as their letters.
QString readBack(const QByteArray& bytes, const QString& file, bool layout = false) {
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return {};
  out.write(bytes);
  out.close();
  QProcess p;
  QStringList args{file, QStringLiteral("-")};
  if (layout) args.prepend(QStringLiteral("-layout"));
  p.start(pdftotext(), args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

}  // namespace

}  // namespace tst_reports_pdf
Q_DECLARE_METATYPE(tst_reports_pdf::Shape)
namespace tst_reports_pdf {

class TstReportsPdf : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void document_data();
  void document();
  void periodRow_data();
  void periodRow();
};

void TstReportsPdf::document_data() {
  QTest::addColumn<Shape>("shape");
  const QString longTail =
      QStringLiteral(" of the north wing, third floor, meeting rooms by the lift lobby and the stairs");
  for (bool error : {false, true}) {
    const QString p = error ? QStringLiteral("err_") : QStringLiteral("op_");
    for (int n : {0, 16, 17, 200})
      QTest::newRow(qPrintable(p + QString::number(n))) << Shape{error, n, kMonth, {}, 1, -1};
    QTest::newRow(qPrintable(p + "long_names")) << Shape{error, 40, kDay, longTail, 2, -1};
  }
  QTest::newRow("err_40_codes") << Shape{true, 20, kMonth, {}, 1, 14};
  QTest::newRow("err_three_codes") << Shape{true, 5, kDay, {}, 3, -1};
}

void TstReportsPdf::document() {
  if (pdftotext().isEmpty()) QSKIP("pdftotext is not installed");
  QFETCH(Shape, shape);
  const ReportPdfInput in = inputFor(shape);
  std::vector<PlacedBox> boxes;
  QByteArray bytes;
  QStringList names;
  for (int i = 0; i < shape.rows; ++i) names << nameOf(i, shape);
  if (shape.error) {
    ErrReport rows;
    for (int i = 0; i < shape.rows; ++i) {
      ErrRow r{QStringLiteral("p%1").arg(i), names[i], {}};
      const int codes = i == shape.manyCodesAt ? 40 : shape.codes;
      for (int c = 0; c < codes; ++c)
        r.errors.emplace_back(QStringLiteral("C%1").arg(c + 1), QString::number(c + i + 1));
      rows.push_back(r);
    }
    bytes = renderErrReportPdf(rows, in, &boxes);
  } else {
    OpReport rows;
    for (int i = 0; i < shape.rows; ++i)
      rows.push_back({QStringLiteral("p%1").arg(i), names[i], durationToString(i * 7)});
    bytes = renderOpReportPdf(rows, in, &boxes);
  }
  QVERIFY(bytes.startsWith("%PDF"));

  // Every block inside the text area (the header image box may reach into the right margin).
  const QRectF area(billing::kMargin, billing::kMargin, billing::kTextWidth, billing::kTextHeight);
  for (const PlacedBox& b : boxes) {
    if (b.what == QLatin1String("header")) continue;
    QVERIFY2(area.adjusted(-0.6, -0.6, 0.6, 0.6).contains(b.rect),
             qPrintable(QStringLiteral("%1 on page %2 at %3,%4 %5x%6")
                            .arg(b.what)
                            .arg(b.page)
                            .arg(b.rect.x())
                            .arg(b.rect.y())
                            .arg(b.rect.width())
                            .arg(b.rect.height())));
  }

  const QString dir = zelmo::test::galleryDir(QStringLiteral("reports"));
  const QString file = dir + QStringLiteral("/%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()));
  const QString text = readBack(bytes, file);
  const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
  QVERIFY(!pages.isEmpty());
  // Every page says its number of all and when the document was made.
  for (qsizetype i = 0; i < pages.size(); ++i) {
    QVERIFY2(pages[i].contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())), qPrintable(pages[i]));
    QVERIFY(pages[i].contains(QStringLiteral("Made 15/12/2026 09:05")));
  }
  // The header row on the first page only; the title and period once.
  const QString headerWord = QStringLiteral("dev_name");
  QVERIFY(pages.front().contains(headerWord));
  QCOMPARE(text.count(headerWord), 1);
  QCOMPARE(text.count(shape.error ? QStringLiteral("err_report") : QStringLiteral("op_report")), 1);
  // Every row once and in order, as the page shows them; wrapped names read back whole.
  QString block = text;
  block.replace(u'\n', u' ').replace(u'\f', u' ');
  block = block.simplified();
  QString flat = readBack(bytes, file, true);
  flat.replace(u'\n', u' ').replace(u'\f', u' ');
  flat = flat.simplified();
  qsizetype at = -1;
  for (int i = 0; i < names.size(); ++i) {
    const QString key = names[i].section(u' ', 0, 0);
    const qsizetype found = flat.indexOf(key);
    QVERIFY2(found > at, qPrintable(key));
    QCOMPARE(flat.count(key), 1);
    at = found;
    if (!shape.nameTail.isEmpty()) {
      // A wrapped name: its words in order (other cells' lines may stand between its lines).
      qsizetype w = block.indexOf(key);
      for (const QString& word : names[i].split(u' ', Qt::SkipEmptyParts)) {
        w = block.indexOf(word, w);
        QVERIFY2(w >= 0, qPrintable(names[i] + QStringLiteral(": ") + word));
      }
    }
  }
  if (shape.manyCodesAt >= 0) {
    // All forty codes of the tall row, in order.
    qsizetype c = shape.manyCodesAt > 0 ? flat.indexOf(names[shape.manyCodesAt - 1]) : 0;
    for (int k = 1; k <= 40; ++k) {
      const qsizetype found = flat.indexOf(QStringLiteral("C%1 ").arg(k), c);
      QVERIFY2(found > c, qPrintable(QString::number(k)));
      c = found;
    }
  }
  // Every page drawn for the gallery.
  if (!pdftoppm().isEmpty()) {
    QProcess p;
    p.start(pdftoppm(), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), file,
                         dir + u'/' + QString::fromLatin1(QTest::currentDataTag())});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
  }
}

void TstReportsPdf::periodRow_data() {
  QTest::addColumn<bool>("error");
  QTest::addColumn<int>("period");
  QTest::addColumn<QString>("row");
  QTest::newRow("op day") << false << int(kDay) << "period: 29/03/2026";
  QTest::newRow("op month") << false << int(kMonth) << "period: 01/03/2026 - 31/03/2026";
  QTest::newRow("op year") << false << int(kYear) << "period: 01/03/2026 - 31/03/2026";
  QTest::newRow("op lifetime") << false << int(kLifetime) << "period: lifetime";
  QTest::newRow("err day") << true << int(kDay) << "period: 29/03/2026";
  QTest::newRow("err month") << true << int(kMonth) << "period: 01/03/2026 - 31/03/2026";
}

void TstReportsPdf::periodRow() {
  if (pdftotext().isEmpty()) QSKIP("pdftotext is not installed");
  QFETCH(bool, error);
  QFETCH(int, period);
  QFETCH(QString, row);
  Shape s{error, 1, period, {}, 1, -1};
  ReportPdfInput in = inputFor(s);
  in.made.clear();  // the page foot's date is no period
  ErrReport err(1);
  err[0].id = QStringLiteral("p");
  err[0].name = QStringLiteral("Unit");
  err[0].errors.emplace_back(QStringLiteral("U4"), QStringLiteral("1"));
  OpReport op(1);
  op[0] = {QStringLiteral("p"), QStringLiteral("Unit"), QStringLiteral("01:00")};
  const QByteArray bytes = error ? renderErrReportPdf(err, in) : renderOpReportPdf(op, in);
  QTemporaryDir tmp;
  const QString text = readBack(bytes, tmp.filePath(QStringLiteral("r.pdf")));
  QString firstLines = text.section(u'\n', 0, 6);
  QVERIFY2(firstLines.contains(row), qPrintable(firstLines));
  if (period == kDay) QVERIFY(!text.contains(QStringLiteral(" - ")));
  if (period == kLifetime) QVERIFY(!text.contains(QStringLiteral("2026")));
}

ZELMO_TEST_MAIN(TstReportsPdf)

}  // namespace tst_reports_pdf

#include "tst_reports_pdf.moc"
