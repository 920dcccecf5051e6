#include "ZelmoLib/reports/csv_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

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
    const QChar c = std::as_const(text).front();  // reading it must not copy a shared text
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
  CsvWriter w;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) w.nextRow();
    for (const CsvCell& cell : rows[r]) w.cell(cell);
  }
  return w.take();
}

CsvWriter::CsvWriter() : m_bytes(4096, Qt::Uninitialized) { restart(); }

void CsvWriter::restart() {
  m_size = 0;
  m_rowStart = true;
  std::memcpy(room(3), "\xEF\xBB\xBF", 3);
  m_size = 3;
}

QByteArray CsvWriter::bytes() const { return QByteArray::fromRawData(m_bytes.constData(), m_size); }

QByteArray CsvWriter::take() {
  m_bytes.resize(m_size);
  m_size = 0;
  return std::move(m_bytes);
}

char* CsvWriter::room(qsizetype n) {
  if (m_size + n > m_bytes.size()) m_bytes.resize(std::max(2 * m_bytes.size(), m_size + n));
  return m_bytes.data() + m_size;
}

void CsvWriter::nextRow() {
  std::memcpy(room(2), "\r\n", 2);
  m_size += 2;
  m_rowStart = true;
}

void CsvWriter::separate() {
  if (!m_rowStart) {
    *room(1) = ',';
    ++m_size;
  }
  m_rowStart = false;
}

void CsvWriter::cell(const CsvCell& cell) {
  separate();
  const QString field = csvField(cell);
  // ASCII, as nearly every field is, goes in byte by byte without a converted copy.
  const bool ascii = std::all_of(field.begin(), field.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (!ascii) {
    const QByteArray utf8 = field.toUtf8();
    std::memcpy(room(utf8.size()), utf8.constData(), std::size_t(utf8.size()));
    m_size += utf8.size();
    return;
  }
  char* out = room(field.size());
  for (QChar c : field) *out++ = char(c.unicode());
  m_size += field.size();
}

void CsvWriter::text(const QString& text) {
  // A text that starts with an ASCII letter or digit and holds only printable ASCII other
  // than quotes and commas, as names and words mostly are, is written as it stands by
  // csvField whatever it guards against: it is copied in while it is checked, in one pass,
  // and kept if it passed. Every other text goes through csvField.
  const qsizetype n = text.size();
  const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
  const auto alnum = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  };
  if (n > 0 && alnum(in[0])) {
    const qsizetype comma = m_rowStart ? 0 : 1;
    char* out = room(n + comma);
    if (comma) *out++ = ',';
    bool plain = true;
    for (qsizetype i = 0; i < n; ++i) {
      const char16_t c = in[i];
      plain &= c >= 0x20 && c < 0x7F && c != u'"' && c != u',';
      out[i] = char(c);
    }
    if (plain) {
      m_size += n + comma;
      m_rowStart = false;
      return;
    }
  }
  cell(CsvCell::text(text));
}

void CsvWriter::integer(qint64 value) {
  separate();
  char* out = room(24);
  m_size += std::to_chars(out, out + 24, value).ptr - out;
}

void CsvWriter::number(double value) {
  separate();
  if (!std::isfinite(value)) return;
  char* out = room(qsizetype(kDoubleTextRoom));
  m_size += writeDoubleText(out, value) - out;
}

void CsvWriter::fixed(double value, int decimals) {
  separate();
  putFixed(value, decimals);
}

void CsvWriter::fixed(double value, long long digits, int scale, int decimals) {
  separate();
  char* out = room(qsizetype(kFixedTextRoom));
  if (char* end = writeDigitsFixedText(out, digits, scale, decimals)) {
    m_size += end - out;
    return;
  }
  putFixed(value, decimals);
}

void CsvWriter::putFixed(double value, int decimals) {
  if (!std::isfinite(value)) return;
  char* out = room(qsizetype(kFixedTextRoom));
  if (char* end = writeFixedText(out, value, decimals)) {
    m_size += end - out;
    return;
  }
  const std::string digits = fixedText(value, decimals);
  std::memcpy(room(qsizetype(digits.size())), digits.data(), digits.size());
  m_size += qsizetype(digits.size());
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
  const QDir dir(folder);
  bool folderMade = false;
  constexpr int kMaxTries = 10000;
  for (int n = 1; n <= kMaxTries; ++n) {
    const QString path = dir.filePath(candidateName(fileName, n));
    QFile file(path);
    // NewOnly: the open fails instead of truncating a file that is there; the name is then
    // taken and the next one is tried. A missing folder is made when the first open fails
    // for want of it (an export of many files then looks for the folder once).
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      // A link takes the name too, also one that leads nowhere (which `exists` denies).
      if (const QFileInfo there(path); there.exists() || there.isSymLink()) continue;
      if (!folderMade && !QFileInfo(folder).isDir()) {
        folderMade = true;
        if (!QDir().mkpath(folder)) {
          qCWarning(lcUi) << "CSV export: folder cannot be created:" << folder;
          return failed();
        }
        --n;  // the same name again, in the new folder
        continue;
      }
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
