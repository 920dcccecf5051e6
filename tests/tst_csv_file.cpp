// The CSV writer: exact bytes, the formula guard, and the write into the downloads folder
// that never replaces a file.
#include "support/test_main.h"
#include <QDir>
#include <QFile>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include "ZelmoLib/reports/csv_file.h"
#include "ZelmoLib/words/number_text.h"
#include "support/test_support.h"

namespace tst_csv_file {

using namespace zelmo;

}  // namespace tst_csv_file
// The macro has to stand at global scope, which is why the test namespace closes and reopens
// around it; CsvCell is found there through the using-directive. The declaration lets QVariant
// carry a cell from the data function to QFETCH.
Q_DECLARE_METATYPE(tst_csv_file::CsvCell)
namespace tst_csv_file {

class TstCsvFile : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The returned folder is kept in m_env because a QTemporaryDir by default deletes its folder
  // when it is destroyed, and later tests build their paths inside it.
  void initTestCase() { m_env = test::isolateEnvironment(QStringLiteral("csv")); }

  void fields_data();
  void fields();
  void bytes();
  void writerFigures_data();
  void writerFigures();
  void savesWithoutReplacing();
  void makesMissingFolders();
  void failures_data();
  void failures();
  void twoExportsAtOnce();

 private:
  QString downloads() const { return qEnvironmentVariable("ZELMO_DOWNLOADS_DIR"); }
  std::unique_ptr<QTemporaryDir> m_env;
};

// Two rules meet in these rows: a text that could start a formula gets a leading apostrophe, and a
// text holding a comma, a quote, a line feed or a carriage return goes in quotes with inner quotes
// doubled. Where both apply the apostrophe comes first and ends up inside the quotes, as in
// =SUM(A1,B1).
void TstCsvFile::fields_data() {
  QTest::addColumn<CsvCell>("cell");
  QTest::addColumn<QString>("field");
  QTest::newRow("plain name") << CsvCell::text("Meter 1") << "Meter 1";
  QTest::newRow("comma quoted") << CsvCell::text("Floor 1, east") << "\"Floor 1, east\"";
  QTest::newRow("quote doubled") << CsvCell::text("5\" pipe") << "\"5\"\" pipe\"";
  QTest::newRow("line feed quoted") << CsvCell::text("a\nb") << "\"a\nb\"";
  QTest::newRow("accents kept") << CsvCell::text(QString::fromUtf8("Café Größe")) << QString::fromUtf8("Café Größe");
  QTest::newRow("formula") << CsvCell::text("=1+1") << "'=1+1";
  QTest::newRow("minus text") << CsvCell::text("-x") << "'-x";
  QTest::newRow("at") << CsvCell::text("@x") << "'@x";
  QTest::newRow("plus") << CsvCell::text("+cmd") << "'+cmd";
  QTest::newRow("tab") << CsvCell::text("\tx") << "'\tx";
  QTest::newRow("carriage return") << CsvCell::text("\rx") << "\"'\rx\"";
  QTest::newRow("formula with comma") << CsvCell::text("=SUM(A1,B1)") << "\"'=SUM(A1,B1)\"";
  // A signed plain decimal is exempt from the guard, so negative figures kept as text remain
  // numbers. The exponent form below does not count as plain, and a sign standing alone is left as
  // it is, but two signs or a sign followed by a space are guarded.
  QTest::newRow("plain decimal text stays") << CsvCell::text("-3.5") << "-3.5";
  QTest::newRow("plain integer text stays") << CsvCell::text("+12") << "+12";
  QTest::newRow("minus with exponent guarded") << CsvCell::text("-1e5") << "'-1e5";
  QTest::newRow("lone minus stays") << CsvCell::text("-") << "-";
  QTest::newRow("lone plus stays") << CsvCell::text("+") << "+";
  QTest::newRow("two minus guarded") << CsvCell::text("--") << "'--";
  QTest::newRow("minus then text guarded") << CsvCell::text("- 1+1") << "'- 1+1";
  QTest::newRow("empty") << CsvCell::text("") << "";
  // A harmless first character must not end the scan early: the comma or quote further on still
  // forces quoting. The tab row shows the opposite, since a tab matters to the guard just at the
  // start.
  QTest::newRow("digit first, comma later") << CsvCell::text("1,5 units") << "\"1,5 units\"";
  QTest::newRow("letter first, quote later") << CsvCell::text("a\"b") << "\"a\"\"b\"";
  QTest::newRow("letter first, tab later") << CsvCell::text("a\tb") << "a\tb";
  QTest::newRow("letter first, accent later") << CsvCell::text(QString::fromUtf8("Büro")) << QString::fromUtf8("Büro");
  QTest::newRow("accent first") << CsvCell::text(QString::fromUtf8("Ära 1")) << QString::fromUtf8("Ära 1");
  QTest::newRow("number negative") << CsvCell::number(-3.25) << "-3.25";
  QTest::newRow("number whole") << CsvCell::number(3.0) << "3.0";
  // The sum is not exactly 0.3, and the shortest digits that read back to the same double are
  // these seventeen.
  QTest::newRow("number shortest") << CsvCell::number(0.1 + 0.2) << "0.30000000000000004";
  QTest::newRow("integer") << CsvCell::integer(125) << "125";
  QTest::newRow("fixed two") << CsvCell::fixed(12.5, 2) << "12.50";
  // -0.125 is exact in binary, so this is a true tie, and it goes away from zero to -0.13.
  QTest::newRow("fixed negative") << CsvCell::fixed(-0.125, 2) << "-0.13";
  QTest::newRow("number not finite") << CsvCell::number(std::nan("")) << "";
}

void TstCsvFile::fields() {
  QFETCH(CsvCell, cell);
  QFETCH(QString, field);
  QCOMPARE(csvField(cell), field);
  if (cell.isNumber()) return;
  // The writer's own path for texts writes the same field, first in a row or after another.
  CsvWriter w;
  w.text(cell.raw());
  w.nextRow();
  w.text(QStringLiteral("x"));
  w.text(cell.raw());
  // take() yields the byte order mark, the field, a line end, then x, a comma and the field again;
  // no line end follows the last row.
  QCOMPARE(w.take(), QByteArray("\xEF\xBB\xBF") + field.toUtf8() + "\r\nx," + field.toUtf8());
}

void TstCsvFile::bytes() {
  // The empty row must still produce its line end, and the row that opens with an empty text must
  // begin with a comma, or the columns would shift left.
  const CsvRows rows{{CsvCell::text("Period"), CsvCell::text("01/03/2026 - 31/03/2026")},
                     {},
                     {CsvCell::text(""), CsvCell::text("A,B"), CsvCell::number(-3.25)},
                     {CsvCell::text("x"), CsvCell::integer(0)}};
  const QByteArray expected =
      QByteArray("\xEF\xBB\xBF") + "Period,01/03/2026 - 31/03/2026\r\n\r\n,\"A,B\",-3.25\r\nx,0";
  QCOMPARE(csvBytes(rows), expected);
  QCOMPARE(csvBytes({}), QByteArray("\xEF\xBB\xBF"));
  // UTF-8 of a non-Latin text.
  QCOMPARE(csvBytes({{CsvCell::text(QString::fromUtf8("温度"))}}),
           QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("温度").toUtf8());
}

// The writer's fixed figures, from the value and from its short digits where they are known,
// are the bytes of CsvCell::fixed: ties of the digits and figures beyond five decimals take the
// value's own way. A restarted writer begins a new file.
void TstCsvFile::writerFigures_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<QByteArray>("text");
  QTest::newRow("padded") << 86.69 << 4 << QByteArray("86.6900");
  QTest::newRow("rounded") << 12.3451 << 2 << QByteArray("12.35");
  // The double nearest 1.005 lies slightly below it, so two decimals give 1.00; the one nearest
  // 1.135 lies slightly above and gives 1.14. Rounding the short digits alone could not tell the
  // two apart.
  QTest::newRow("tie of the digits, double below") << 1.005 << 2 << QByteArray("1.00");
  QTest::newRow("tie of the digits, double above") << 1.135 << 2 << QByteArray("1.14");
  QTest::newRow("negative tie, exact") << -0.125 << 2 << QByteArray("-0.13");
  QTest::newRow("negative to zero") << -0.0004 << 2 << QByteArray("0.00");
  // Rounding 9999999999.9996 to three decimals carries through every nine and adds an eleventh
  // digit before the point.
  QTest::newRow("carry to a new digit") << 9999999999.9996 << 3 << QByteArray("10000000000.000");
  QTest::newRow("one digit") << 7.0 << 1 << QByteArray("7.0");
  QTest::newRow("below one") << 0.05 << 3 << QByteArray("0.050");
  QTest::newRow("whole") << 1234.0 << 0 << QByteArray("1234");
  QTest::newRow("no short digits") << 12345678901.25 << 1 << QByteArray("12345678901.3");
  // Twenty decimals show the stored double itself, which is a little more than 0.1.
  QTest::newRow("more than five decimals") << 0.1 << 20 << QByteArray("0.10000000000000000555");
  QTest::newRow("large") << 1e20 << 2 << QByteArray("100000000000000000000.00");
}

void TstCsvFile::writerFigures() {
  QFETCH(double, value);
  QFETCH(int, decimals);
  QFETCH(QByteArray, text);
  QCOMPARE(csvField(CsvCell::fixed(value, decimals)).toUtf8(), text);
  long long digits = 0;
  int scale = 0;
  // When short digits exist, the figure is written a second time through the overload that takes
  // them, and both fields must have the same bytes; otherwise one field is expected.
  const bool known = shortDecimalDigits(value, digits, scale);
  CsvWriter w;
  // Leftover text that restart() has to discard; the expected bytes hold a single byte order mark
  // and no trace of it.
  w.text(QStringLiteral("old"));
  w.restart();
  w.fixed(value, decimals);
  if (known) w.fixed(value, digits, scale, decimals);
  const QByteArray bom("\xEF\xBB\xBF");
  QCOMPARE(w.bytes(), bom + text + (known ? ',' + text : QByteArray()));
}

void TstCsvFile::savesWithoutReplacing() {
  const CsvRows first{{CsvCell::text("one")}};
  const CsvRows second{{CsvCell::text("two")}};
  const QString name = QStringLiteral("Trend_Data_20240111.csv");
  const auto a = test::await(saveCsvToDownloads(first, name));
  QVERIFY(a.ok);
  QCOMPARE(a.word, QStringLiteral("succeed"));
  QCOMPARE(a.path, QDir(downloads()).filePath(name));
  const auto b = test::await(saveCsvToDownloads(second, name));
  QVERIFY(b.ok);
  QCOMPARE(b.path, QDir(downloads()).filePath("Trend_Data_20240111 (2).csv"));
  const auto c = test::await(saveCsvToDownloads(second, name));
  QCOMPARE(c.path, QDir(downloads()).filePath("Trend_Data_20240111 (3).csv"));
  // Reading the first file after the later saves proves that its content was left alone.
  QFile fa(a.path);
  QVERIFY(fa.open(QIODevice::ReadOnly));
  QCOMPARE(fa.readAll(), QByteArray("\xEF\xBB\xBFone"));
  QFile fb(b.path);
  QVERIFY(fb.open(QIODevice::ReadOnly));
  QCOMPARE(fb.readAll(), QByteArray("\xEF\xBB\xBFtwo"));
}

// A folder that is not there yet, two levels deep, is made for the first file; the next
// file goes beside it.
void TstCsvFile::makesMissingFolders() {
  const QString folder = QDir(m_env->path()).filePath("new/nested");
  QVERIFY(!QFileInfo::exists(folder));
  const auto a = writeNewFile(folder, "a.csv", "one");
  QVERIFY(a.ok);
  QCOMPARE(a.path, QDir(folder).filePath("a.csv"));
  const auto b = writeNewFile(folder, "a.csv", "two");
  QCOMPARE(b.path, QDir(folder).filePath("a (2).csv"));
  QFile f(a.path);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QCOMPARE(f.readAll(), QByteArray("one"));
}

void TstCsvFile::failures_data() {
  QTest::addColumn<QString>("folder");  // relative to the test folder; "-" none at all
  QTest::addColumn<QString>("name");
  QTest::newRow("no folder") << "-"
                             << "a.csv";
  QTest::newRow("folder under a file") << "blocker/sub"
                                       << "a.csv";
  QTest::newRow("read-only folder") << "locked"
                                    << "a.csv";
  QTest::newRow("name with a separator") << "ok"
                                         << "../a.csv";
  QTest::newRow("empty name") << "ok"
                              << "";
}

void TstCsvFile::failures() {
  QFETCH(QString, folder);
  QFETCH(QString, name);
  QDir base(m_env->path());
  QFile blocker(base.filePath("blocker"));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  base.mkpath("locked");
  QFile::setPermissions(base.filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Some accounts, root for one, can write despite the permission bits, and then this row would
  // have nothing to test.
  if (folder == QLatin1String("locked") && QFileInfo(base.filePath("locked")).isWritable())
    QSKIP("running with rights that ignore folder permissions");
  const QString path = folder == QLatin1String("-") ? QString() : base.filePath(folder);
  const auto r = writeNewFile(path, name, csvBytes({{CsvCell::text("x")}}));
  QVERIFY(!r.ok);
  QCOMPARE(r.word, QStringLiteral("failed"));
  QVERIFY(r.path.isEmpty());
  // Where ../a.csv would land if the separator in the name were followed: out of the ok folder and
  // into the base.
  QVERIFY(!QFileInfo::exists(base.filePath("a.csv")));
  // Reached when the checks passed: the write right comes back before the next row.
  QFile::setPermissions(base.filePath("locked"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TstCsvFile::twoExportsAtOnce() {
  QDir dir(m_env->path());
  dir.mkpath("both");
  const QString folder = dir.filePath("both");
  QByteArray big(4 << 20, 'x');
  auto one = QtConcurrent::run([&] { return writeNewFile(folder, "E_20240111.csv", big); });
  auto two = QtConcurrent::run([&] { return writeNewFile(folder, "E_20240111.csv", big); });
  // Both results are awaited before the first check, because the lambdas hold folder and big by
  // reference and a failed QVERIFY returns from the function at once.
  const auto r1 = one.result();
  const auto r2 = two.result();
  QVERIFY(r1.ok && r2.ok);
  QVERIFY(r1.path != r2.path);
  QCOMPARE(QFileInfo(r1.path).size(), big.size());
  QCOMPARE(QFileInfo(r2.path).size(), big.size());
  // Exactly two files are listed, so no third one was left beside them.
  QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
}

ZELMO_TEST_GUILESS_MAIN(TstCsvFile)

}  // namespace tst_csv_file

#include "tst_csv_file.moc"
