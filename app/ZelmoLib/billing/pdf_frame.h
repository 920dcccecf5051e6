#pragma once
// The page frame of the application's PDF documents: A4 portrait, 20 mm margins, the header
// image box at the top of every page, the title with its rule, the period row, ruled tables
// that continue over pages with their header row, and the owner block at the foot of a page.
// Lengths are PDF points. Everything is laid out by measured height, so nothing runs past the
// foot of a page. Drawing needs no event loop and may run on a worker thread.
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "app_export.h"

class QPainter;
class QTextLayout;
class QPdfWriter;
class QBuffer;

namespace zelmo::billing {

inline constexpr double kPageWidth = 595.28;
inline constexpr double kPageHeight = 841.89;
inline constexpr double kMargin = 56.69;
inline constexpr double kTextWidth = kPageWidth - 2 * kMargin;
inline constexpr double kTextHeight = kPageHeight - 2 * kMargin;
inline constexpr double kHeaderBoxWidth = 500;
inline constexpr double kHeaderBoxHeight = 100;

// Font families in fallback order: the body font of the language first, then the shipped
// faces that draw what it cannot. Only the module's own faces are named.
ZELMO_MODEL_EXPORT QStringList pdfFontFamilies(const QString& languageCode);

// One cell of a table.
struct PdfCell {
  QString text;
  Qt::Alignment align = Qt::AlignLeft;
  bool bold = false;
  // In the standard face (`PdfFrame::standardFont`) rather than the body font.
  bool standard = false;
};
using PdfRow = std::vector<PdfCell>;

struct PdfTable {
  PdfRow header;
  std::vector<PdfRow> rows;
  double fontSize = 12;
  double headerFontSize = 12;
  double padding = 5;
  double sideInset = 0;  // free space left and right of the table
  // Fixed column widths (the last column takes what is left); empty: by content.
  std::vector<double> columnWidths = {};
  // Inner space per column (left, top, right, bottom); empty: `padding` on every side.
  std::vector<QMarginsF> columnPadding = {};
  bool innerLines = true;    // vertical lines between the columns
  bool repeatHeader = true;  // the header row again on every continued page
  bool middle = false;       // cells centred vertically against each other
  // Header words never break: when they cannot stand side by side the header's font shrinks
  // first. Otherwise they may break, to save width.
  bool wholeHeaderWords = false;
};

// A box placed on a page (for checks of the layout).
struct PlacedBox {
  int page = 0;
  QRectF rect;
  QString what;
};

class ZELMO_MODEL_EXPORT PdfFrame {
 public:
  PdfFrame(QStringList families, std::optional<QImage> header);
  ~PdfFrame();
  PdfFrame(const PdfFrame&) = delete;
  PdfFrame& operator=(const PdfFrame&) = delete;

  // The document's title in its information (what a PDF reader shows as the document's name).
  void setTitle(const QString& title);
  // A line under the text area of every page: `made` at the left ("Made 15/12/2026 09:05")
  // and `pageOf` at the right with the page's number and the count of pages ("Page %1 of
  // %2"). The count is known once a dry run has laid the document out: `layOut` runs twice,
  // first without drawing (the shaped texts are kept for the second run).
  void setPageFoot(const QString& pageOf, const QString& made);
  void layOutTwice(const std::function<void()>& layOut);

  QFont font(double size, bool bold = false) const;
  // The writer's standard face, whatever the language: dates, times, codes and counts.
  QFont standardFont(double size, bool bold = false) const;

  // Starts a page with the header image; `reserveFoot` is kept free at the foot.
  void newPage(double reserveFoot = 0);
  int pageCount() const { return m_pages; }
  double y() const { return m_y; }
  void skip(double gap) { m_y += gap; }
  // The free height down to the reserved foot.
  double room() const;

  // A text block across the text width (wrapped), at the current position.
  void text(const QString& text, const QFont& font, Qt::Alignment align = Qt::AlignLeft, bool underline = false,
            const QString& what = QString());
  // Runs of text on one line, each in its own font (wraps as one paragraph when too long).
  void runs(const std::vector<std::pair<QString, QFont>>& runs, const QString& what = QString());
  // The title rule: 1 pt, 15 pt below the last block.
  void titleRule();
  // A table from the current position; continues on new pages (made by `continuePage`) with
  // the header row repeated. A row taller than a page continues on the next.
  void table(const PdfTable& table, const std::function<void()>& continuePage);
  // Right-aligned lines at the foot of the text area; `lines` with their fonts.
  void footBlock(const std::vector<std::pair<QString, QFont>>& lines);
  double footBlockHeight(const std::vector<std::pair<QString, QFont>>& lines) const;

  const std::vector<PlacedBox>& boxes() const { return m_boxes; }
  // Ends the document and gives its bytes.
  QByteArray finish();

 private:
  QFont cachedFont(double size, bool bold, bool standard) const;
  double textHeight(const QString& text, const QFont& font, double width) const;
  void place(const QRectF& r, const QString& what);

  void drawPageFoot();
  // Keeps the lines of a text drawn on the page (not in the dry run), as typed.
  void typed(const QString& text);
  // Draws the page's foot and foot block last, so that the document's text runs in the order
  // a reader reads the page: the body first, the footer after it.
  void endPage();

  QStringList m_families;
  bool m_dry = false;
  int m_totalPages = 0;
  QString m_pageOf;
  QString m_made;
  std::optional<QImage> m_header;
  std::unique_ptr<QBuffer> m_buffer;
  std::unique_ptr<QPdfWriter> m_writer;
  std::unique_ptr<QPainter> m_painter;
  // The fonts made so far, by size, weight and face.
  mutable std::map<std::tuple<double, bool, bool>, QFont> m_fonts;
  int m_pages = 0;
  double m_y = 0;
  double m_footReserve = 0;
  std::vector<PlacedBox> m_boxes;
  // The foot block as last laid out: the same lines on every page are laid out once.
  std::vector<std::pair<QString, QFont>> m_footLines;
  std::vector<std::shared_ptr<const QTextLayout>> m_footLayouts;
  // Table cells shaped on one line, by font and text: the same texts recur in every table.
  struct ShapeCache;
  std::unique_ptr<ShapeCache> m_shapes;
  std::vector<double> m_footHeights;
  // The foot block placed on the open page, drawn when the page ends (at its top).
  std::optional<double> m_footBlockTop;
  bool m_pageOpen = false;
  QStringList m_typed;
};

// The text of a document this process wrote with `PdfFrame` (one of the last few), as it was
// typed, line by line in reading order: a page's blocks, a table's rows (cells joined by a
// blank), its foot. A reader's extraction from the PDF itself splits and reorders the marks of
// some scripts (Thai vowels and tone marks) by where their glyphs stand. None for other bytes.
ZELMO_MODEL_EXPORT std::optional<QStringList> typedText(const QByteArray& pdf);

// The header image from a "load_image" data text: none when the text is too short, too
// long, not base64 or not a readable image of at most 4096 x 4096 pixels.
ZELMO_MODEL_EXPORT std::optional<QImage> headerImageFromData(const QString& dataUrl);

}  // namespace zelmo::billing
