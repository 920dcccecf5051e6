#include "ZelmoLib/reports/csv_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include <qcoro/qcorofuture.h>

#include "ZelmoLib/logging.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoLib/words/number_text.h"

namespace zelmo {

CsvCell CsvCell::text(QString text) { return CsvCell(false, std::move(text)); }

CsvCell CsvCell::integer(qint64 value) { return CsvCell(true, QString::number(value)); }

CsvCell CsvCell::number(double value) {
  if (!std::isfinite(value)) return CsvCell(true, QString());
  return CsvCell(true, QString::fromStdString(doubleText(value)));
}

CsvCell CsvCell::fixed(double value, int decimals) {
  if (!std::isfinite(value)) return CsvCell(true, QString());
  return CsvCell(true, QString::fromStdString(fixedText(value, decimals)));
}

bool isPlainDecimal(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  if (i < n && (text[i] == u'-' || text[i] == u'+')) ++i;
  const qsizetype intStart = i;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i;
  if (i == intStart) return false;
  if (i == n) return true;
  if (text[i] != u'.') return false;
  const qsizetype fracStart = ++i;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i;
  return i > fracStart && i == n;
}

QString csvField(const CsvCell& cell) {
  QString text = cell.raw();
  if (cell.isNumber()) return text;
  if (!text.isEmpty()) {
    const QChar c = text.front();
    const bool risky = c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
    // A lone sign ("-" between two dates) is no formula and stays as it is.
    const bool loneSign = text.size() == 1 && (c == u'-' || c == u'+');
    if (risky && !loneSign && !isPlainDecimal(text)) text.prepend(u'\'');
  }
  if (text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n')) {
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
  }
  return text;
}

QByteArray csvBytes(const CsvRows& rows) {
  QString text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) text += QStringLiteral("\r\n");
    const CsvRow& row = rows[r];
    for (std::size_t f = 0; f < row.size(); ++f) {
      if (f > 0) text += u',';
      text += csvField(row[f]);
    }
  }
  return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
}

namespace {

QMutex g_writeMutex;

CsvSaveResult failed() { return CsvSaveResult{false, QStringLiteral("failed"), QString()}; }

// "name.csv", "name (2).csv", ...
QString candidateName(const QString& fileName, int n) {
  if (n == 1) return fileName;
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString stem = dot > 0 ? fileName.left(dot) : fileName;
  const QString ext = dot > 0 ? fileName.mid(dot) : QString();
  return QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
}

}  // namespace

CsvSaveResult writeNewFile(const QString& folder, const QString& fileName, const QByteArray& bytes) {
  if (folder.isEmpty() || fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') ||
      fileName == QLatin1String(".") || fileName == QLatin1String("..")) {
    qCWarning(lcUi) << "CSV export: no folder or a bad file name";
    return failed();
  }
  QMutexLocker lock(&g_writeMutex);
  if (!QDir().mkpath(folder)) {
    qCWarning(lcUi) << "CSV export: folder cannot be created:" << folder;
    return failed();
  }
  const QDir dir(folder);
  constexpr int kMaxTries = 10000;
  for (int n = 1; n <= kMaxTries; ++n) {
    const QString path = dir.filePath(candidateName(fileName, n));
    if (QFileInfo::exists(path)) continue;
    QFile file(path);
    // NewOnly: the open fails instead of truncating a file that appeared meanwhile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (QFileInfo::exists(path)) continue;
      qCWarning(lcUi) << "CSV export: cannot create" << path << file.errorString();
      return failed();
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
      qCWarning(lcUi) << "CSV export: write failed" << path;
      file.remove();
      return failed();
    }
    return CsvSaveResult{true, QStringLiteral("succeed"), path};
  }
  return failed();
}

namespace {
QCoro::Task<CsvSaveResult> awaitWrite(QFuture<CsvSaveResult> write) { co_return co_await write; }
}  // namespace

// Not a coroutine itself: the rows move straight into the worker's job.
QCoro::Task<CsvSaveResult> saveCsvToDownloads(CsvRows rows, QString fileName) {
  return awaitWrite(QtConcurrent::run([rows = std::move(rows), folder = paths::downloadsDir(), fileName] {
    return writeNewFile(folder, fileName, csvBytes(rows));
  }));
}

}  // namespace zelmo
