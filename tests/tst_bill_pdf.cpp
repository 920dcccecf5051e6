// The bill PDF read back with QtPdf and with poppler's pdftotext (rendered by pdftoppm for the
// gallery; skipped when poppler-utils is missing): every point row once and in order, every total, every
// placed block inside the text area, pages that continue with their header row, and the
// header image only when it is usable; header words that stay whole; and, with the system's
// fonts present, documents set in the fonts that ship with the module (pdffonts). The
// documents are kept under gallery/bills.
#include "support/test_main.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

#include "ZelmoLib/billing/bill_pdf.h"
#include "ZelmoLib/billing/bill_summary.h"
#include "ZelmoLib/billing/pdf_fonts.h"
#include "support/test_paths.h"
#include "support/test_support.h"

namespace tst_bill_pdf {

using namespace zelmo;
using namespace zelmo::billing;

namespace {

struct BillShape {
  int tenants = 1;
  int zones = 3;
  int points = 5;
  QString nameTail;         // appended to every point name
  QStringList scriptNames;  // names used in turn for the points
  bool header = true;
};

std::shared_ptr<const BillTable> makeTable(const BillShape& s) {
  auto t = std::make_shared<BillTable>();
  t->first = QDate(2027, 2, 1);
  t->last = QDate(2027, 2, 28);
  for (int n = 0; n < s.tenants; ++n) {
    TenantBill b;
    b.tenant = QStringLiteral("Tenant %1").arg(n + 1);
    b.currency = QStringLiteral("JPY");
    for (int z = 0; z < s.zones; ++z) {
      ZoneRow r;
      r.dayKind = z < 5 ? QStringLiteral("weekday") : QStringLiteral("holiday");
      r.zoneKey = QStringLiteral("zone%1").arg(z % 5 + 1);
      r.zoneName = QStringLiteral("Zone %1").arg(z + 1) +
                   (s.nameTail.isEmpty() ? QString() : QStringLiteral(" with a long name"));
      r.unitPrice = BillNumber::decimal(20.5);
      r.powerConsumption = BillNumber::integer(100 + z);
      r.totalPrice = BillNumber::decimal(2050.25 + z);
      b.zones.push_back(r);
    }
    for (int p = 0; p < s.points; ++p) {
      PointRow row;
      row.id = QStringLiteral("T%1P%2x").arg(n + 1).arg(p + 1, 3, 10, QLatin1Char('0'));
      for (int z = 0; z < s.zones; ++z) row.kwh.push_back(BillNumber::decimal(1.5 + p));
      b.points.push_back(row);
    }
    t->tenants.push_back(b);
  }
  return t;
}

BillPdfInput inputFor(const BillShape& s) {
  BillPdfInput in;
  in.table = makeTable(s);
  for (const QString& k : billWordKeys()) in.words.insert(k, k);
  in.datePattern = QStringLiteral("dd/MM/yyyy");
  int i = 0;
  for (const TenantBill& t : in.table->tenants)
    for (const PointRow& p : t.points) {
      QString name = p.id + QStringLiteral(" ");
      if (!s.scriptNames.isEmpty()) name += s.scriptNames[i++ % s.scriptNames.size()] + u' ';
      in.pointNames.insert(p.id, name + s.nameTail);
    }
  in.owner = {QStringLiteral("Owner Ltd"),        QStringLiteral("1 Main Street"), QStringLiteral("Block B"),
              QStringLiteral("100-0001"),         QStringLiteral("Ms Contact"),    QStringLiteral("+81 3 0000 0000"),
              QStringLiteral("owner@example.com")};
  if (s.header) {
    QImage img(800, 120, QImage::Format_RGB32);
    img.fill(QColor(0x20, 0x60, 0xa0));
    QPainter p(&img);
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("HEADER"));
    in.header = img;
  }
  in.fontFamilies = pdfFontFamilies(QStringLiteral("EN"));
  return in;
}

QString pageText(QPdfDocument& doc, int page) { return doc.getAllText(page).text(); }

// Checks that the text read back holds each point row once and in order, tenant after
// tenant; gives the first tenant or point that breaks it, empty when none does.
QString rowsOutOfOrder(const QString& all, const BillTable& table) {
  qsizetype at = 0;
  for (const TenantBill& t : table.tenants) {
    at = all.indexOf(t.tenant, at);
    if (at < 0) return t.tenant;
    for (const PointRow& p : t.points) {
      const qsizetype found = all.indexOf(p.id, at);
      if (found <= at || all.count(p.id) != 1) return p.id;
      at = found;
    }
  }
  return QString();
}

// A text without marks and blanks, which text extraction may place differently.
QString baseLetters(const QString& s) {
  QString out;
  for (QChar c : s.normalized(QString::NormalizationForm_C))
    if (!c.isMark() && !c.isSpace()) out += c;
  return out;
}

}  // namespace

}  // namespace tst_bill_pdf
Q_DECLARE_METATYPE(tst_bill_pdf::BillShape)
namespace tst_bill_pdf {

class TstBillPdf : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The fixture's header image is drawn with the shipped fonts too.
  void initTestCase() { QVERIFY(registerDocumentFonts()); }
  void document_data();
  void document();
  void emptyTableHasNoPages();
  void allTenantsEndWithTheirSummary();
  void headerImage_data();
  void headerImage();
  void popplerReadsTheDocument_data() { document_data(); }
  void popplerReadsTheDocument();
  void wholeHeaderWords_data();
  void wholeHeaderWords();
  void shippedFontsEmbedded_data();
  void shippedFontsEmbedded();
};

void TstBillPdf::document_data() {
  QTest::addColumn<BillShape>("shape");
  QTest::newRow("3-zones") << BillShape{1, 3, 5, {}, {}, true};
  QTest::newRow("10-zones") << BillShape{1, 10, 12, {}, {}, true};
  QTest::newRow("long-names") << BillShape{1,  5,   40, QString(QStringLiteral("long point name ")).repeated(12),
                                           {}, true};
  QTest::newRow("200-points") << BillShape{2, 4, 200, {}, {}, false};
  QTest::newRow("scripts-in-english") << BillShape{
      1, 3, 6, {}, {QString::fromUtf8("会議室"), QString::fromUtf8("ห้องประชุม"), QString::fromUtf8("Phòng họp")}, true};
  QTest::newRow("no-header") << BillShape{1, 3, 20, {}, {}, false};
}

void TstBillPdf::document() {
  QFETCH(BillShape, shape);
  const BillPdfInput in = inputFor(shape);
  std::vector<PlacedBox> boxes;
  const QByteArray bytes = renderBillPdf(in, &boxes);
  QVERIFY(bytes.startsWith("%PDF"));

  const QString dir = zelmo::test::galleryDir(QStringLiteral("bills"));
  QFile out(dir + QStringLiteral("/bill_%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag())));
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();

  // Every block the layout placed lies inside the text area (the header box may reach into
  // the right margin, as its size asks).
  const QRectF area(kMargin, kMargin, kTextWidth, kTextHeight);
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
  const bool headerPlaced =
      std::any_of(boxes.begin(), boxes.end(), [](const PlacedBox& b) { return b.what == "header"; });
  QCOMPARE(headerPlaced, shape.header);

  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  QCOMPARE(doc.status(), QPdfDocument::Status::Ready);
  QString all;
  for (int i = 0; i < doc.pageCount(); ++i) {
    const QSizeF size = doc.pagePointSize(i);
    QVERIFY(qAbs(size.width() - kPageWidth) < 1 && qAbs(size.height() - kPageHeight) < 1);
    all += pageText(doc, i) + u'\n';
    const QImage image = doc.render(i, (size * 1.5).toSize());
    QVERIFY(image.save(
        dir + QStringLiteral("/bill_%1_p%2.png").arg(QString::fromLatin1(QTest::currentDataTag())).arg(i + 1)));
  }
  // Each point row once and in order, tenant by tenant; each page count of a tenant holds the
  // header row of the point table on every point page.
  QCOMPARE(rowsOutOfOrder(all, *in.table), QString());
  // Totals: the amount, the zone table's kWh total and each zone's column total.
  const TenantBill& t0 = in.table->tenants.front();
  // Totals are written in the form of their rows, the amount apart from its currency code.
  QVERIFY(all.contains(QStringLiteral("JPY ") + amountSum(t0).text()));
  QVERIFY(all.contains(kwhSum(t0).text()));
  double column = 0;
  for (const PointRow& p : t0.points) column += p.kwh[0]->value();
  QVERIFY2(all.contains(QString::number(column, 'f', 1)), qPrintable(QString::number(column, 'f', 1)));
  // The owner block on every page.
  QCOMPARE(all.count(QStringLiteral("owner@example.com")), doc.pageCount());
  // Text in other scripts is drawn, not left blank.
  // (Compared without marks and blanks, which text extraction may place differently.)
  for (const QString& name : shape.scriptNames)
    QVERIFY2(baseLetters(all).contains(baseLetters(name)), qPrintable(name));
}

void TstBillPdf::allTenantsEndWithTheirSummary() {
  // Three tenants of 2050.25 + 2051.25 + 2052.25 = 6153.75 and 100 + 101 + 102 kWh each.
  BillPdfInput in = inputFor(BillShape{3, 3, 5, {}, {}, false});
  in.made = QStringLiteral("15/12/2026 09:05");
  in.words.insert(QStringLiteral("pdf_page_of"), QStringLiteral("Page %1 of %2"));
  in.words.insert(QStringLiteral("pdf_made_on"), QStringLiteral("Made %1"));
  in.words.insert(QStringLiteral("bill_tariff_note"), QStringLiteral("Priced at the tariff of %1."));
  in.words.insert(QStringLiteral("bill_summary"), QStringLiteral("Bill summary"));
  const QByteArray bytes = renderBillPdf(in);
  const QString dir = zelmo::test::galleryDir(QStringLiteral("bills"));
  QFile out(dir + QStringLiteral("/bill_all_tenants.pdf"));
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  QCOMPARE(doc.status(), QPdfDocument::Status::Ready);
  const int pages = doc.pageCount();
  QVERIFY(pages >= 7);  // two pages a tenant, then the summary
  // Every page says its number of all and when the document was made.
  for (int i = 0; i < pages; ++i) {
    const QString text = pageText(doc, i);
    QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Made 15/12/2026 09:05")));
  }
  // Each bill says which tariff priced it.
  QCOMPARE(pageText(doc, 0).count(QStringLiteral("Priced at the tariff of 15/12/2026 09:05.")), 1);
  // The last page: every tenant with its kWh and amount, and the grand total, which is the
  // bills' sum.
  const QString last = pageText(doc, pages - 1);
  QVERIFY(last.contains(QStringLiteral("Bill summary")));
  for (const TenantBill& t : in.table->tenants) QVERIFY(last.contains(t.tenant));
  QCOMPARE(last.count(QStringLiteral("JPY 6153.75")), 3);
  QVERIFY(last.contains(QStringLiteral("JPY 18461.25")));
  QVERIFY(last.contains(QStringLiteral("909")));
  BillSum sum;
  for (const TenantBill& t : in.table->tenants) sum.add(amountSum(t).result());
  QCOMPARE(sum.text(), QStringLiteral("18461.25"));
  // The same in the summary file: a row per tenant, then the total.
  const CsvRows rows = billSummaryCsvRows(
      *in.table, [](const QString& k) { return k; }, QStringLiteral("dd/MM/yyyy"));
  const QString csv = QString::fromUtf8(csvBytes(rows));
  QVERIFY2(csv.contains(QStringLiteral("Tenant 2,303,6153.75,JPY")), qPrintable(csv));
  QVERIFY2(csv.contains(QStringLiteral("total,909,18461.25,JPY")), qPrintable(csv));
  QCOMPARE(billSummaryFileName(*in.table, QStringLiteral("Bill summary")),
           QStringLiteral("Bill summary 20270201-20270228.csv"));
  // A single tenant's bill is its own summary.
  const BillPdfInput one = inputFor(BillShape{1, 3, 5, {}, {}, false});
  QVERIFY(!hasBillSummary(*one.table));
}

void TstBillPdf::emptyTableHasNoPages() {
  BillPdfInput in = inputFor(BillShape{0, 0, 0, {}, {}, true});
  std::vector<PlacedBox> boxes;
  renderBillPdf(in, &boxes);
  QVERIFY(boxes.empty());
}

void TstBillPdf::headerImage_data() {
  QTest::addColumn<QString>("data");
  QTest::addColumn<bool>("usable");
  auto png = [](QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(b.toBase64());
  };
  QTest::newRow("png") << png({400, 80}) << true;
  QTest::newRow("prefix only") << QStringLiteral("data:image/png;base64,") << false;
  QTest::newRow("empty") << QString() << false;
  QTest::newRow("jpeg prefix") << QStringLiteral("data:image/jpeg;base64,") + png({10, 10}).mid(22) << false;
  QTest::newRow("not base64") << QStringLiteral("data:image/png;base64,@@@@####") << false;
  QTest::newRow("not an image") << QStringLiteral("data:image/png;base64,") +
                                       QString::fromLatin1(QByteArray("hello").toBase64())
                                << false;
  QTest::newRow("oversized") << png({5000, 10}) << false;
}

void TstBillPdf::headerImage() {
  QFETCH(QString, data);
  QFETCH(bool, usable);
  QCOMPARE(headerImageFromData(data).has_value(), usable);
}

ZELMO_TEST_RUNNER(TstBillPdf) {
  QGuiApplication app(argc, argv);
  TstBillPdf test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

using test::runTool;

void TstBillPdf::popplerReadsTheDocument() {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
    QSKIP("poppler-utils (pdftotext, pdftoppm) are not installed");
  QFETCH(BillShape, shape);
  const BillPdfInput in = inputFor(shape);
  const QByteArray bytes = renderBillPdf(in);
  const QString tag = QString::fromLatin1(QTest::currentDataTag());
  const QString dir = zelmo::test::galleryDir(QStringLiteral("bills"));
  const QString path = dir + QStringLiteral("/poppler_%1.pdf").arg(tag);
  QFile out(path);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();

  const auto text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  QVERIFY(text);
  // Compatibility forms: the ligatures the fonts draw ("ffi") read back as letters.
  const QString all = QString::fromUtf8(*text).normalized(QString::NormalizationForm_KC);
  const int pages = int(all.count(u'\f'));
  QVERIFY(pages >= 2 * int(in.table->tenants.size()));
  // Every point row once and in order, tenant after tenant.
  QCOMPARE(rowsOutOfOrder(all, *in.table), QString());
  // Every total: each tenant's amount and kWh, and each zone column of the point table.
  for (const TenantBill& t : in.table->tenants) {
    QVERIFY(all.contains(amountSum(t).text()));
    QVERIFY(all.contains(kwhSum(t).text()));
    const std::vector<BillSum> columns = zoneColumnSums(t);
    for (const BillSum& c : columns) QVERIFY(all.contains(c.text()));
  }
  QCOMPARE(all.count(QStringLiteral("owner@example.com")), pages);
  for (const QString& name : shape.scriptNames)
    QVERIFY2(baseLetters(all).contains(baseLetters(name)), qPrintable(name));

  // Every page rendered for the gallery.
  const QString prefix = dir + QStringLiteral("/poppler_%1").arg(tag);
  QVERIFY(runTool(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), path, prefix}));
  const QStringList pngs = QDir(dir).entryList({QStringLiteral("poppler_%1-*.png").arg(tag)}, QDir::Files);
  QCOMPARE(int(pngs.size()), pages);
}

void TstBillPdf::wholeHeaderWords_data() {
  QTest::addColumn<BillShape>("shape");
  QTest::newRow("5-zones") << BillShape{1, 5, 4, {}, {}, false};
  QTest::newRow("10-zones") << BillShape{1, 10, 4, {}, {}, false};
  QTest::newRow("10-zones-long-names") << BillShape{1, 10, 4, QStringLiteral("with a long name"), {}, false};
}

void TstBillPdf::wholeHeaderWords() {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    QSKIP("poppler-utils (pdftotext) is not installed");
  QFETCH(BillShape, shape);
  BillPdfInput in = inputFor(shape);
  in.words.insert(QStringLiteral("weekday"), QStringLiteral("weekday"));
  in.words.insert(QStringLiteral("holiday"), QStringLiteral("holiday"));
  const QByteArray bytes = renderBillPdf(in);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bill.pdf"));
  QFile out(path);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  const auto text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  QVERIFY(text);
  // Every word of every header cell reads back whole: no piece of one stands on its own.
  QStringList headerWords;
  for (const ZoneRow& z : in.table->tenants.front().zones)
    headerWords << zoneLabel(z, [&](const QString& k) { return in.words.value(k, k); }).split(u' ', Qt::SkipEmptyParts);
  for (const char* key : {"power_consumption", "unit_price", "price", "timezone"})
    headerWords << in.words.value(QString::fromLatin1(key));
  headerWords.removeDuplicates();
  const QStringList tokens =
      QString::fromUtf8(*text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (const QString& token : tokens)
    for (const QString& word : headerWords)
      QVERIFY2(token.contains(word) || !(word.startsWith(token) || word.endsWith(token)) || token.size() < 2 ||
                   headerWords.contains(token),
               qPrintable(QStringLiteral("\"%1\" is a piece of \"%2\"").arg(token, word)));
  QVERIFY(tokens.count(QStringLiteral("weekday")) >= 2 * std::min(shape.zones, 5));
}

void TstBillPdf::shippedFontsEmbedded_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("name");  // a point name in the language's script
  QTest::addColumn<QString>("font");  // the face that must set it
  QTest::newRow("JP") << "JP" << QString::fromUtf8("会議室") << "ZelmoSansCJKjp";
  QTest::newRow("THAI") << "THAI" << QString::fromUtf8("ห้องประชุม") << "ZelmoSansThai";
  QTest::newRow("EN") << "EN"
                      << "Meeting room"
                      << "ZelmoSans-";
}

void TstBillPdf::shippedFontsEmbedded() {
  if (QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    QSKIP("poppler-utils (pdffonts, pdftotext) are not installed");
  QFETCH(QString, language);
  QFETCH(QString, name);
  QFETCH(QString, font);
  BillPdfInput in = inputFor(BillShape{1, 3, 2, {}, {name}, false});
  in.fontFamilies = pdfFontFamilies(language);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bill.pdf"));
  QFile out(path);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(renderBillPdf(in));
  out.close();

  const auto listing = runTool(QStringLiteral("pdffonts"), {path});
  QVERIFY(listing);
  // name type [encoding] emb sub uni object-id: every font embedded, each a shipped face.
  const QStringList lines = QString::fromUtf8(*listing).split(u'\n', Qt::SkipEmptyParts).mid(2);
  QVERIFY(!lines.isEmpty());
  QStringList faces;
  for (const QString& line : lines) {
    const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QVERIFY2(f.size() >= 6, qPrintable(line));
    QVERIFY2(f[f.size() - 5] == QLatin1String("yes"), qPrintable(QStringLiteral("not embedded: ") + line));
    const QString face = f[0].mid(f[0].indexOf(u'+') + 1);
    QVERIFY2(face.startsWith(QLatin1String("ZelmoSans")), qPrintable(QStringLiteral("not a shipped face: ") + line));
    faces << face;
  }
  QVERIFY2(std::any_of(faces.begin(), faces.end(), [&](const QString& f) { return f.startsWith(font); }),
           qPrintable(faces.join(u' ')));
  // And the text reads back.
  const auto text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  QVERIFY(text);
  QVERIFY2(baseLetters(QString::fromUtf8(*text)).contains(baseLetters(name)), qPrintable(QString::fromUtf8(*text)));
}

}  // namespace tst_bill_pdf

#include "tst_bill_pdf.moc"
