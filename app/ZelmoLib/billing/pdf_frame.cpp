#include "ZelmoLib/billing/pdf_frame.h"

#include "ZelmoLib/billing/pdf_fonts.h"

#include <QBuffer>
#include <QImageReader>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <deque>
#include <map>
#include <tuple>
#include <optional>
#include <cmath>

namespace zelmo::billing {

namespace {

constexpr QColor kRuleColor(0x33, 0x18, 0x00);
constexpr double kLineWidth = 1.0;

// A text broken into lines for a width: words wrap, a word longer than the width breaks.
struct Wrapped {
  std::shared_ptr<const QTextLayout> layout;
  double height = 0;
  double naturalWidth = 0;
  // Laid out unbounded and left-aligned (one line per text line): the drawing aligns each
  // line itself in this width.
  bool unbounded = false;
  Qt::Alignment align = Qt::AlignLeft;
};

// The offset that aligns a line of `lineWidth` in `width`.
double alignShift(Qt::Alignment align, double width, double lineWidth) {
  if (align & Qt::AlignRight) return std::max(0.0, width - lineWidth);
  if (align & Qt::AlignHCenter) return std::max(0.0, (width - lineWidth) / 2);
  return 0;
}

Wrapped wrap(const QString& text, const QFont& font, double width, QPaintDevice* device, Qt::Alignment align) {
  Wrapped w;
  QString t = text;
  t.replace(u'\n', QChar::LineSeparator);
  auto layout = std::make_shared<QTextLayout>(t, font, device);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setAlignment(align & Qt::AlignHorizontal_Mask);
  layout->setTextOption(option);
  layout->beginLayout();
  double y = 0;
  for (;;) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(std::max(1.0, width));
    line.setPosition(QPointF(0, y));
    y += line.height();
    w.naturalWidth = std::max(w.naturalWidth, line.naturalTextWidth());
  }
  layout->endLayout();
  w.layout = std::move(layout);
  if (text.isEmpty()) y = QFontMetricsF(font, device).height();
  w.height = y;
  return w;
}

// The width a text needs on one line, and the widest single word.
std::pair<double, double> widths(const QString& text, const QFont& font, QPaintDevice* device) {
  const QFontMetricsF fm(font, device);
  double widest = 0;
  double line = 0;
  for (const QString& l : text.split(u'\n')) {
    line = std::max(line, fm.horizontalAdvance(l));
    for (const QString& word : l.split(u' ', Qt::SkipEmptyParts)) widest = std::max(widest, fm.horizontalAdvance(word));
  }
  return {line, widest};
}

}  // namespace

// A table cell's text shaped on one line in one of the table fonts, with its widest word
// once asked for.
struct PdfFrame::ShapeCache {
  struct Entry {
    Wrapped shaped;
    double widestWord = -1;
  };
  struct FontKey {
    double size;
    bool standard;
    bool bold;
    bool operator<(const FontKey& o) const {
      return std::tie(size, standard, bold) < std::tie(o.size, o.standard, o.bold);
    }
  };
  std::map<FontKey, QHash<QString, Entry>> byFont;
};

QStringList pdfFontFamilies(const QString& languageCode) {
  QString body = QStringLiteral("Zelmo Sans");
  if (languageCode == QLatin1String("JP"))
    body = QStringLiteral("Zelmo Sans CJK JP");
  else if (languageCode == QLatin1String("CH"))
    body = QStringLiteral("Zelmo Sans CJK SC");
  else if (languageCode == QLatin1String("TW") || languageCode == QLatin1String("HK"))
    body = QStringLiteral("Zelmo Sans CJK TC");
  else if (languageCode == QLatin1String("THAI"))
    body = QStringLiteral("Zelmo Sans Thai");
  QStringList families{body};
  for (const char* f : {"Zelmo Sans", "Zelmo Sans Thai", "Zelmo Sans CJK JP", "Zelmo Sans CJK SC", "Zelmo Sans CJK TC",
                        "Zelmo Sans CJK KR"})
    if (!families.contains(QLatin1String(f))) families << QString::fromLatin1(f);
  return families;
}

namespace {

// The lines of the documents written last, as typed, by their bytes. Documents are written on
// worker threads.
struct TypedDocuments {
  static constexpr std::size_t kKept = 8;
  QMutex mutex;
  std::deque<std::pair<QByteArray, QStringList>> documents;
};

TypedDocuments& typedDocuments() {
  static TypedDocuments d;
  return d;
}

}  // namespace

std::optional<QStringList> typedText(const QByteArray& pdf) {
  TypedDocuments& d = typedDocuments();
  const QMutexLocker lock(&d.mutex);
  for (const auto& [bytes, lines] : d.documents)
    if (bytes == pdf) return lines;
  return std::nullopt;
}

void PdfFrame::typed(const QString& text) {
  if (m_dry) return;
  QString t = text;
  t.replace(QChar::LineSeparator, u'\n');
  for (const QString& line : t.split(u'\n'))
    if (const QString s = line.simplified(); !s.isEmpty()) m_typed << s;
}

PdfFrame::PdfFrame(QStringList families, std::optional<QImage> header)
    : m_families(std::move(families)),
      m_header(std::move(header)),
      m_buffer(std::make_unique<QBuffer>()),
      m_shapes(std::make_unique<ShapeCache>()) {
  registerDocumentFonts();
  m_buffer->open(QIODevice::WriteOnly);
  m_writer = std::make_unique<QPdfWriter>(m_buffer.get());
  m_writer->setResolution(72);
  m_writer->setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
  m_writer->setCreator(QStringLiteral("ZelmoOffice"));
}

void PdfFrame::setTitle(const QString& title) { m_writer->setTitle(title); }

void PdfFrame::setPageFoot(const QString& pageOf, const QString& made) {
  m_pageOf = pageOf;
  m_made = made;
}

void PdfFrame::layOutTwice(const std::function<void()>& layOut) {
  m_dry = true;
  layOut();
  m_dry = false;
  m_totalPages = m_pages;
  m_pages = 0;
  m_y = 0;
  m_footReserve = 0;
  m_boxes.clear();
  layOut();
}

void PdfFrame::drawPageFoot() {
  if (m_pageOf.isEmpty() && m_made.isEmpty()) return;
  QFont f = font(8);
  const QFontMetricsF fm(f, m_writer.get());
  // In the bottom margin, below anything the text area holds.
  const double base = kMargin + kTextHeight + 10 + fm.ascent();
  m_painter->setPen(QColor(0x5F, 0x67, 0x6C));
  m_painter->setFont(f);
  if (!m_made.isEmpty()) m_painter->drawText(QPointF(kMargin, base), m_made);
  typed(m_made);
  if (!m_pageOf.isEmpty()) {
    QString text = m_pageOf;
    text = text.replace(QStringLiteral("%1"), QString::number(m_pages))
               .replace(QStringLiteral("%2"), m_totalPages > 0 ? QString::number(m_totalPages) : QStringLiteral("?"));
    m_painter->drawText(QPointF(kMargin + kTextWidth - fm.horizontalAdvance(text), base), text);
    typed(text);
  }
}

PdfFrame::~PdfFrame() {
  if (m_painter && m_painter->isActive()) m_painter->end();
}

QFont PdfFrame::cachedFont(double size, bool bold, bool standard) const {
  // Copies of one font share its loaded faces; a font made anew looks them up again.
  const auto [it, made] = m_fonts.try_emplace({size, bold, standard});
  if (made) {
    QFont f;
    f.setFamilies(standard ? pdfFontFamilies(QString()) : m_families);
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    // Resolved for the writer: every use on it shares this font's faces.
    it->second = QFont(f, m_writer.get());
  }
  return it->second;
}

QFont PdfFrame::font(double size, bool bold) const { return cachedFont(size, bold, false); }

QFont PdfFrame::standardFont(double size, bool bold) const { return cachedFont(size, bold, true); }

void PdfFrame::endPage() {
  if (m_dry || !m_painter || !m_pageOpen) return;
  m_pageOpen = false;
  drawPageFoot();
  if (m_footBlockTop) {
    m_painter->setPen(Qt::black);
    double y = *m_footBlockTop;
    for (std::size_t i = 0; i < m_footLayouts.size(); ++i) {
      m_footLayouts[i]->draw(m_painter.get(), QPointF(kMargin, y));
      typed(m_footLayouts[i]->text());
      y += m_footHeights[i];
    }
    m_footBlockTop.reset();
  }
}

void PdfFrame::newPage(double reserveFoot) {
  if (m_dry) {
    // Counting pages only: nothing is written.
  } else if (!m_painter) {
    m_painter = std::make_unique<QPainter>(m_writer.get());
  } else {
    endPage();
    m_writer->newPage();
  }
  ++m_pages;
  m_footReserve = reserveFoot;
  m_y = kMargin;
  m_pageOpen = !m_dry;
  if (m_header && !m_header->isNull()) {
    const QRectF box(kMargin, kMargin, kHeaderBoxWidth, kHeaderBoxHeight);
    QSizeF size = m_header->size();
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    if (!m_dry) m_painter->drawImage(target, *m_header);
    m_boxes.push_back({m_pages, box, QStringLiteral("header")});
    m_y += kHeaderBoxHeight;
  }
}

double PdfFrame::room() const { return kMargin + kTextHeight - m_footReserve - m_y; }

void PdfFrame::place(const QRectF& r, const QString& what) { m_boxes.push_back({m_pages, r, what}); }

double PdfFrame::textHeight(const QString& text, const QFont& font, double width) const {
  return wrap(text, font, width, m_writer.get(), Qt::AlignLeft).height;
}

void PdfFrame::text(const QString& t, const QFont& f, Qt::Alignment align, bool underline, const QString& what) {
  QFont font = f;
  font.setUnderline(underline);
  Wrapped w = wrap(t, font, kTextWidth, m_writer.get(), align);
  if (!m_dry) {
    m_painter->setPen(Qt::black);
    w.layout->draw(m_painter.get(), QPointF(kMargin, m_y));
  }
  typed(t);
  place(QRectF(kMargin, m_y, kTextWidth, w.height), what);
  m_y += w.height;
}

void PdfFrame::runs(const std::vector<std::pair<QString, QFont>>& parts, const QString& what) {
  double width = 0;
  double height = 0;
  // Each part measured once: its advance and its ascent.
  std::vector<std::pair<double, double>> measured;
  measured.reserve(parts.size());
  for (const auto& [t, f] : parts) {
    const QFontMetricsF fm(f, m_writer.get());
    measured.emplace_back(fm.horizontalAdvance(t), fm.ascent());
    width += measured.back().first;
    height = std::max(height, fm.height());
  }
  if (width > kTextWidth) {
    QString all;
    for (const auto& part : parts) all += part.first;
    text(all, parts.empty() ? font(12) : parts.front().second, Qt::AlignLeft, false, what);
    return;
  }
  double x = kMargin;
  if (!m_dry) m_painter->setPen(Qt::black);
  QString line;
  for (const auto& part : parts) line += part.first;
  typed(line);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto [advance, ascent] = measured[i];
    if (!m_dry) {
      m_painter->setFont(parts[i].second);
      m_painter->drawText(QPointF(x, m_y + ascent), parts[i].first);
    }
    x += advance;
  }
  place(QRectF(kMargin, m_y, width, height), what);
  m_y += height;
}

void PdfFrame::titleRule() {
  const double y = m_y + 15;
  if (!m_dry) {
    m_painter->setPen(QPen(kRuleColor, kLineWidth));
    m_painter->drawLine(QPointF(kMargin, y), QPointF(kMargin + kTextWidth, y));
  }
  place(QRectF(kMargin, y - 0.5, kTextWidth, 1), QStringLiteral("rule"));
  m_y = y + 0.5;
}

void PdfFrame::table(const PdfTable& t, const std::function<void()>& continuePage) {
  QPaintDevice* dev = m_writer.get();
  const std::size_t cols = t.header.size();
  if (cols == 0) return;
  const double avail = kTextWidth - 2 * t.sideInset;
  const double x0 = kMargin + t.sideInset;
  auto padOf = [&](std::size_t c) {
    return c < t.columnPadding.size() ? t.columnPadding[c] : QMarginsF(t.padding, t.padding, t.padding, t.padding);
  };
  auto sidePads = [&](std::size_t c) { return padOf(c).left() + padOf(c).right(); };

  // The fonts of the table: body or header size, regular or bold, body or standard face.
  // The header's size may shrink below, so that its words stay whole.
  double headerSize = t.headerFontSize;
  QFont fonts[2][2][2] = {{{font(t.fontSize, false), font(t.fontSize, true)},
                           {standardFont(t.fontSize, false), standardFont(t.fontSize, true)}},
                          {{font(headerSize, false), font(headerSize, true)},
                           {standardFont(headerSize, false), standardFont(headerSize, true)}}};
  auto setHeaderSize = [&](double size) {
    headerSize = size;
    fonts[1][0][0] = font(size, false);
    fonts[1][0][1] = font(size, true);
    fonts[1][1][0] = standardFont(size, false);
    fonts[1][1][1] = standardFont(size, true);
  };
  auto fontOf = [&](const PdfCell& c, bool header) -> const QFont& {
    return fonts[header ? 1 : 0][c.standard ? 1 : 0][c.bold ? 1 : 0];
  };
  // The one-line shape of a cell's text, made once per font and text for the whole document.
  auto entryOf = [&](const PdfCell& cell, bool header) -> ShapeCache::Entry& {
    auto& byText = m_shapes->byFont[{header ? headerSize : t.fontSize, cell.standard, cell.bold}];
    auto it = byText.find(cell.text);
    if (it == byText.end()) {
      ShapeCache::Entry e;
      e.shaped = wrap(cell.text, fontOf(cell, header), 1e7, dev, Qt::AlignLeft);
      e.shaped.unbounded = true;
      it = byText.insert(cell.text, std::move(e));
    }
    return *it;
  };

  // Each cell is shaped once, unbounded: that gives its width, and the same layout is drawn
  // when the cell fits its column. Only a cell that must wrap is laid out again.
  std::vector<std::vector<Wrapped>> single(t.rows.size() + 1);
  auto shapeRow = [&](const PdfRow& row, bool header, std::vector<Wrapped>& out) {
    out.clear();
    for (std::size_t c = 0; c < cols; ++c) {
      const PdfCell cell = c < row.size() ? row[c] : PdfCell{};
      Wrapped w = entryOf(cell, header).shaped;
      w.align = cell.align;
      out.push_back(std::move(w));
    }
  };
  shapeRow(t.header, true, single[0]);
  for (std::size_t r = 0; r < t.rows.size(); ++r) shapeRow(t.rows[r], false, single[r + 1]);

  std::vector<double> width(cols);
  if (!t.columnWidths.empty()) {
    // Fixed widths; the last column takes the rest of the table's width.
    double used = 0;
    for (std::size_t c = 0; c + 1 < cols; ++c) {
      width[c] = c < t.columnWidths.size() ? t.columnWidths[c] : 0;
      used += width[c];
    }
    width[cols - 1] = std::max(1.0, avail - used);
  } else {
    // Column widths: each column's widest content, filling the width. When that is too wide,
    // every column first gets the widest word of its body cells (names and numbers stay
    // whole; header words too when they must stay whole) and the rest goes in proportion to
    // what each still lacks.
    std::vector<double> natural(cols), minimum(cols);
    auto measure = [&](const PdfRow& row, bool header, const std::vector<Wrapped>& shaped) {
      for (std::size_t c = 0; c < cols; ++c) {
        const double line = shaped[c].naturalWidth;
        natural[c] = std::max(natural[c], line + sidePads(c) + 1);
        if ((header && !t.wholeHeaderWords) || c >= row.size()) continue;
        // A text without blanks is one word as wide as its line.
        const QString& text = row[c].text;
        const bool oneWord = !text.contains(u' ') && !text.contains(u'\n');
        double word = line;
        if (!oneWord) {
          ShapeCache::Entry& e = entryOf(row[c], header);
          if (e.widestWord < 0) e.widestWord = widths(text, fontOf(row[c], header), dev).second;
          word = e.widestWord;
        }
        minimum[c] = std::max(minimum[c], word + sidePads(c) + 1);
      }
    };
    std::vector<double> bodyNatural(cols), bodyMinimum(cols);
    for (std::size_t c = 0; c < cols; ++c) natural[c] = minimum[c] = sidePads(c) + 1;
    for (std::size_t r = 0; r < t.rows.size(); ++r) measure(t.rows[r], false, single[r + 1]);
    bodyNatural = natural;
    bodyMinimum = minimum;
    auto withHeader = [&] {
      natural = bodyNatural;
      minimum = bodyMinimum;
      measure(t.header, true, single[0]);
      double sum = 0;
      for (std::size_t c = 0; c < cols; ++c) sum += std::min(minimum[c], natural[c]);
      return sum;
    };
    // Whole header words that do not fit side by side: the header's font shrinks, down to
    // 60 % of its size, before any word breaks.
    if (withHeader() > avail && t.wholeHeaderWords) {
      const double smallest = std::max(5.0, t.headerFontSize * 0.6);
      for (double size = t.headerFontSize - 0.5; size >= smallest - 0.01; size -= 0.5) {
        setHeaderSize(size);
        shapeRow(t.header, true, single[0]);
        if (withHeader() <= avail) break;
      }
    }
    double sumNatural = 0, sumMinimum = 0;
    for (std::size_t c = 0; c < cols; ++c) {
      minimum[c] = std::min(minimum[c], natural[c]);
      sumNatural += natural[c];
      sumMinimum += minimum[c];
    }
    if (sumNatural <= avail) {
      for (std::size_t c = 0; c < cols; ++c) width[c] = natural[c] * avail / sumNatural;
    } else if (sumMinimum >= avail) {
      for (std::size_t c = 0; c < cols; ++c) width[c] = minimum[c] * avail / sumMinimum;
    } else {
      const double rest = avail - sumMinimum;
      for (std::size_t c = 0; c < cols; ++c)
        width[c] = minimum[c] + rest * (natural[c] - minimum[c]) / (sumNatural - sumMinimum);
    }
  }

  struct Laid {
    std::vector<Wrapped> cells;
    std::vector<double> top;  // where each cell's first line stands below the row's top
    double height = 0;
  };
  // Row `index` of `single` (0: the header row); the shaped cells that fit are taken over.
  auto layRow = [&](std::size_t index) {
    const bool header = index == 0;
    const PdfRow& row = header ? t.header : t.rows[index - 1];
    Laid l;
    double content = 0;
    for (std::size_t c = 0; c < cols; ++c) {
      Wrapped& shaped = single[index][c];
      const QMarginsF pad = padOf(c);
      if (shaped.layout && shaped.naturalWidth <= width[c] - sidePads(c) + 0.01) {
        l.cells.push_back(std::move(shaped));
      } else {
        const PdfCell cell = c < row.size() ? row[c] : PdfCell{};
        l.cells.push_back(wrap(cell.text, fontOf(cell, header), width[c] - sidePads(c), dev, cell.align));
      }
      content = std::max(content, l.cells.back().height);
      l.height = std::max(l.height, l.cells.back().height + pad.top() + pad.bottom());
    }
    for (std::size_t c = 0; c < cols; ++c) {
      const double offset = t.middle ? (content - l.cells[c].height) / 2 : 0;
      l.top.push_back(padOf(c).top() + offset);
    }
    return l;
  };

  // Draws the slice [from, to) of a laid-out row at the current position.
  auto drawSlice = [&](const Laid& l, double from, double to) {
    const double h = to - from;
    if (m_dry) {
      // Counting pages: the slice takes its room, nothing is drawn.
      place(QRectF(x0, m_y, avail, h), QStringLiteral("row"));
      m_y += h;
      return;
    }
    double x = x0;
    m_painter->setPen(QPen(Qt::black, kLineWidth));
    m_painter->setBrush(Qt::NoBrush);
    if (t.innerLines) {
      for (std::size_t c = 0; c < cols; ++c) {
        m_painter->drawRect(QRectF(x, m_y, width[c], h));
        x += width[c];
      }
    } else {
      m_painter->drawRect(QRectF(x0, m_y, avail, h));
    }
    // A row reads as one line, its cells in order, where it begins.
    if (from == 0) {
      QStringList cells;
      for (const Wrapped& cell : l.cells) cells << cell.layout->text().replace(QChar::LineSeparator, u' ');
      typed(cells.join(u' '));
    }
    x = x0;
    for (std::size_t c = 0; c < cols; ++c) {
      const Wrapped& cell = l.cells[c];
      const QTextLayout& layout = *cell.layout;
      for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const double top = l.top[c] + line.y();
        if (top + 0.01 < from || top + line.height() > to + 0.01) continue;
        const double shift =
            cell.unbounded ? alignShift(cell.align, width[c] - sidePads(c), line.naturalTextWidth()) : 0;
        line.draw(m_painter.get(), QPointF(x + padOf(c).left() + shift, m_y + top - from - line.y()));
      }
      x += width[c];
    }
    place(QRectF(x0, m_y, avail, h), QStringLiteral("row"));
    m_y += h;
  };
  // The deepest cut at most `limit` below `from` that splits no line of the row.
  auto cutAt = [&](const Laid& l, double from, double limit) {
    double cut = from + limit;
    for (int pass = 0; pass < 64; ++pass) {
      bool moved = false;
      for (std::size_t c = 0; c < l.cells.size(); ++c) {
        const Wrapped& w = l.cells[c];
        for (int i = 0; i < w.layout->lineCount(); ++i) {
          const QTextLine line = w.layout->lineAt(i);
          const double top = l.top[c] + line.y();
          if (top < cut - 0.01 && top + line.height() > cut + 0.01) {
            cut = top;
            moved = true;
          }
        }
      }
      if (!moved) break;
    }
    return cut > from + 0.01 ? cut : from + limit;
  };

  const Laid header = layRow(0);
  const double repeated = t.repeatHeader ? header.height : 0;
  auto startPage = [&]() {
    continuePage();
    if (t.repeatHeader) drawSlice(header, 0, header.height);
  };
  std::optional<Laid> first;
  if (!t.rows.empty()) first = layRow(1);
  // The header row and at least the first row on one page.
  if (room() < header.height + (first ? first->height : 0) && m_y > kMargin + 1) continuePage();
  drawSlice(header, 0, header.height);

  const double fullRoom = kTextHeight - m_footReserve - (m_header ? kHeaderBoxHeight : 0) - repeated - 20;
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    Laid l = r == 0 ? std::move(*first) : layRow(r + 1);
    // A row taller than a page starts every cell at its top, so none begins on a later page.
    if (t.middle && l.height > fullRoom)
      for (std::size_t c = 0; c < cols; ++c) l.top[c] = padOf(c).top();
    double from = 0;
    while (from < l.height - 0.01) {
      const double left = l.height - from;
      if (left <= room() + 0.01) {
        drawSlice(l, from, l.height);
        break;
      }
      if (from == 0 && l.height <= fullRoom) {
        startPage();  // the row fits whole on a fresh page
        continue;
      }
      if (room() < 3 * t.padding + 12) {
        startPage();
        continue;
      }
      const double to = cutAt(l, from, room());
      drawSlice(l, from, to);
      from = to;
      startPage();
    }
  }
}

double PdfFrame::footBlockHeight(const std::vector<std::pair<QString, QFont>>& lines) const {
  double h = 0;
  for (const auto& [t, f] : lines) h += textHeight(t, f, kTextWidth);
  return h;
}

void PdfFrame::footBlock(const std::vector<std::pair<QString, QFont>>& lines) {
  if (lines != m_footLines) {
    m_footLines = lines;
    m_footLayouts.clear();
    m_footHeights.clear();
    for (const auto& [t, f] : lines) {
      Wrapped w = wrap(t, f, kTextWidth, m_writer.get(), Qt::AlignRight);
      m_footHeights.push_back(w.height);
      m_footLayouts.push_back(std::move(w.layout));
    }
  }
  double height = 0;
  for (double h : m_footHeights) height += h;
  const double top = kMargin + kTextHeight - height;
  // Drawn when the page ends, after the page's body.
  if (!m_dry) m_footBlockTop = top;
  place(QRectF(kMargin, top, kTextWidth, height), QStringLiteral("owner"));
}

QByteArray PdfFrame::finish() {
  endPage();
  if (m_painter && m_painter->isActive()) m_painter->end();
  m_painter.reset();
  m_writer.reset();
  QByteArray bytes = m_buffer->data();
  TypedDocuments& d = typedDocuments();
  const QMutexLocker lock(&d.mutex);
  d.documents.emplace_back(bytes, m_typed);
  while (d.documents.size() > TypedDocuments::kKept) d.documents.pop_front();
  return bytes;
}

std::optional<QImage> headerImageFromData(const QString& dataUrl) {
  static const QString prefix = QStringLiteral("data:image/png;base64,");
  constexpr qsizetype kMaxText = 16 * 1024 * 1024;
  if (dataUrl.size() <= prefix.size() || dataUrl.size() > kMaxText) return std::nullopt;
  QString rest = dataUrl;
  rest.remove(prefix);
  const auto decoded = QByteArray::fromBase64Encoding(rest.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  QByteArray bytes = decoded.decoded;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > 4096 || size.height() > 4096) return std::nullopt;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return std::nullopt;
  return image;
}

}  // namespace zelmo::billing
