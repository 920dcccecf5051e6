#pragma once
// The one CSV writer of every export: typed cells, the file bytes (byte-order mark, UTF-8,
// quotes only where needed, CR LF between rows) and the write into the downloads folder,
// which never replaces an existing file.
#include <QByteArray>
#include <QString>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app_export.h"

namespace zelmo {

// One field. Text cells come from people and controllers and are guarded against being run
// as spreadsheet formulas; number cells are written bare.
class ZELMO_MODEL_EXPORT CsvCell {
 public:
  CsvCell() = default;
  static CsvCell text(QString text);
  // A whole number: "125".
  static CsvCell integer(qint64 value);
  // Shortest text that reads back as the same double, ".0" on a whole value ("3.0", "-3.25").
  // Not-a-number and infinities give an empty cell.
  static CsvCell number(double value);
  // Exactly `decimals` digits after the point ("12.50").
  static CsvCell fixed(double value, int decimals);

  bool isNumber() const { return m_number; }
  const QString& raw() const { return m_text; }
  bool operator==(const CsvCell&) const = default;

 private:
  CsvCell(bool number, QString text) : m_number(number), m_text(std::move(text)) {}
  bool m_number = false;
  QString m_text;
};

using CsvRow = std::vector<CsvCell>;
using CsvRows = std::vector<CsvRow>;

// "-3.5", "12", "+0.25": an optional sign, digits, an optional point with digits.
ZELMO_MODEL_EXPORT bool isPlainDecimal(const QString& text);

// A field as it stands in the file: a text starting with =, +, -, @, tab or CR gets a leading
// apostrophe unless it is a plain decimal number or a lone "-" or "+"; then quotes when the text holds a comma, a
// double quote, CR or LF, with inner quotes doubled.
ZELMO_MODEL_EXPORT QString csvField(const CsvCell& cell);

// EF BB BF, then the rows joined by CR LF (none after the last), fields joined by ",".
ZELMO_MODEL_EXPORT QByteArray csvBytes(const CsvRows& rows);

// The same bytes written cell by cell, for exports that make many files: no cell is made
// as a text of its own before it goes into the file.
class ZELMO_MODEL_EXPORT CsvWriter {
 public:
  CsvWriter();
  // Starts the next row (rows are joined by CR LF; the first needs no call).
  void nextRow();
  void cell(const CsvCell& cell);
  // The same as CsvCell::text, CsvCell::integer and CsvCell::number.
  void text(const QString& text);
  void integer(qint64 value);
  void number(double value);
  // The bytes of cell(CsvCell::fixed(value, decimals)), written without a cell made first.
  void fixed(double value, int decimals);
  // The same for a value whose `shortDecimalDigits` are known.
  void fixed(double value, long long digits, int scale, int decimals);
  // The bytes so far; the writer is empty afterwards.
  QByteArray take();
  // The bytes so far without a copy, valid until the next write or restart.
  QByteArray bytes() const;
  // Starts the next file in the same room: the bytes so far are dropped.
  void restart();

 private:
  // Room for `n` more bytes at the end, where the next bytes go.
  char* room(qsizetype n);
  void separate();
  // A fixed figure's text, after its separator.
  void putFixed(double value, int decimals);
  QByteArray m_bytes;  // written up to m_size; the rest is room
  qsizetype m_size = 0;
  bool m_rowStart = true;
};

struct CsvSaveResult {
  bool ok = false;
  // "succeed" or "failed": the word of the result dialog.
  QString word;
  // The file written (empty on failure).
  QString path;
};

// Writes `bytes` into `folder` under `fileName`, or under "stem (2).csv", "stem (3).csv", ...
// when that name is taken; an existing file is never replaced. Creates a missing folder.
// Fails on an empty folder, a name holding a path separator, or any error of the write, and
// then leaves no partial file. Writes run one at a time (from any thread).
ZELMO_MODEL_EXPORT CsvSaveResult writeNewFile(const QString& folder, const QString& fileName, const QByteArray& bytes);

// Builds the bytes and writes them into the downloads folder (`paths::downloadsDir`) on a
// worker thread; the caller shows the result word in a dialog.
ZELMO_MODEL_EXPORT QCoro::Task<CsvSaveResult> saveCsvToDownloads(CsvRows rows, QString fileName);

}  // namespace zelmo
