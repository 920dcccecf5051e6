/*
 * Builds the kit's lists: rows with check boxes or hearts, rows of which one is chosen, and cards
 * that can be reordered and deleted. A list widget collects its rows in a KitRows, or takes a row
 * source, and hands them to a KitListModel; a KitListView shows the model while a KitDelegate
 * paints text, icons and controls, so rows have no widgets of their own. Clicks and keys come back
 * as row numbers through rowTapped or direct calls, and the widget updates the model before it
 * tells its holder or callback. The accessible classes call the same widget methods, so a screen
 * reader's action follows the path of a click. Keys, marks and row order live in the widget and
 * its model, never in the view or the delegate.
 */
#include "ZelmoWidget/kit/lists.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <exception>

#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/item_view_accessible.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/shadow_cache.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

// Roles beyond Qt's own, numbered above Qt::UserRole so that they cannot clash with the standard
// ones that KitListModel::data also answers.
enum Role { KeyRole = Qt::UserRole + 1, IconRole, MarkRole, TintRole, IconColorRole };

constexpr int kSelectionRowHeight = 40;
// A card's row is this height plus kCardGap above and below: 52 + 2 * 4 = 60 pixels. The view, the
// delegate and the hit areas all count on that sum.
constexpr int kCardHeight = 52;
constexpr int kCardGap = 4;  // room around a card for its shade
// Used both where the delegate lays out a card and where handleRect and deleteRect say what can be
// grabbed or clicked, as is kDeleteSize, so the drawn parts and their hit areas change together.
constexpr int kHandleWidth = 36;
constexpr int kDeleteSize = 28;

void paintRaised(QPainter& p, const QRectF& face, double radius, QColor surface) {
  // The two shades go down before the face, which is then filled over them; in the other order
  // they would lie on top of the surface.
  ShadowCache::paint(p, face, radius,
                     {{Frame::darkShadeOf(ZelmoColors::background), {1, 1}, 3, 1},
                      {Frame::lightShadeOf(ZelmoColors::background), {-2, -2}, 1, 1}});
  QPainterPath path;
  path.addRoundedRect(face, radius, radius);
  p.fillPath(path, surface);
}

void paintFocus(QPainter& p, const QRectF& r, double radius) { ControlPaint::focusEdge(p, r, radius); }

QString elided(const QFont& f, const QString& text, int width) {
  // Callers subtract icons and margins from the row's width, which can go below zero in a very
  // narrow list; such a width counts as 0.
  return QFontMetrics(f).elidedText(text, Qt::ElideRight, qMax(0, width));
}

// The kit's check box: a 16 x 16 square with a 1-pixel `active` border, filled `active`
// with the white 14 x 14 tick when on, `white` when off.
constexpr int kCheckSide = 16;
// Also sets the column for both kinds of mark: the delegate centres the smaller check box where a
// heart would have its centre.
constexpr int kHeartSide = 24;

void paintCheck(QPainter& p, const QRectF& box, bool on, bool enabled) {
  const QColor accent = enabled ? ZelmoColors::active : ZelmoColors::inactive;
  p.setPen(QPen(accent, 1));
  p.setBrush(on ? accent : ZelmoColors::white);
  // A 1-pixel pen is centred on its path, so the half-pixel inset puts the border on whole pixels:
  // a box from 0 to 16 is stroked along 0.5 to 15.5 and stays sharp and inside the box.
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  if (on) {
    // The tick is rendered for the pixel ratio of the device painted on, so it stays sharp on
    // scaled screens.
    const QPixmap tick = ZelmoIcons::pixmap(QStringLiteral("assets/icons/check.svg"), {14, 14}, ZelmoColors::white,
                                            p.device()->devicePixelRatioF());
    p.drawPixmap(box.center() - QPointF(7, 7), tick);
  }
}

// The kit's heart: filled or outlined, tinted `green` either way, 24 x 24.
void paintHeart(QPainter& p, const QRectF& box, bool on) {
  // The shape alone tells on from off here, as the tint is the same for both, unlike the check
  // box, which changes its fill.
  const QString asset =
      on ? QStringLiteral("assets/icons/favorite_filled.svg") : QStringLiteral("assets/icons/favorite_default.svg");
  p.drawPixmap(box.topLeft(),
               ZelmoIcons::pixmap(asset, box.size().toSize(), ZelmoColors::green, p.device()->devicePixelRatioF()));
}

}  // namespace

// ---- model ------------------------------------------------------------------------------------

// A row's key and text are places in its list's one text buffer: a list of thousands of
// rows makes one allocation for their texts instead of two a row.
struct KitRow {
  // Offsets rather than pointers or views: the buffer may move in memory while rows are being
  // added, and offsets stay right because text is only ever appended.
  qsizetype keyAt = 0;
  qsizetype keyLength = 0;
  qsizetype textAt = 0;
  qsizetype textLength = 0;
  QString icon;
  bool mark = false;
  // Left invalid by lists that do not shade their rows; the delegate then fills nothing.
  QColor tint;
  // An invalid colour means that the row named none, and the model answers fontBlack for it.
  QColor iconColor = QColor();
};

namespace {

// Appends UTF-8 text; ASCII, what keys nearly always are, without a converted copy.
void appendUtf8(QString& to, std::string_view text) {
  // One byte of 0x80 or above is enough to send the whole text through the UTF-8 decoder, so
  // nothing is appended in parts and the two ways never mix within one text.
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      to.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
      return;
    }
  // Latin-1 takes each byte as one character, which equals UTF-8 only below 0x80; the loop above
  // has made sure of that.
  to.append(QLatin1StringView(text.data(), qsizetype(text.size())));
}

}  // namespace

// The rows of a list as they are collected, with their texts.
struct KitRows {
  std::vector<KitRow> rows;
  // Keys and texts follow each other without separators. Adding key "k1" with text "Hall" and then
  // key "k2" gives the first row keyAt 0, keyLength 2, textAt 2, textLength 4, and the second row
  // keyAt 6.
  QString texts;

  explicit KitRows(std::size_t n) {
    // With room for all n rows made here, adding up to n rows does not move the vector, so a
    // reference returned by add stays good while they are collected.
    rows.reserve(n);
    // An estimate of 24 characters a row for key and text together, so 1000 rows reserve 24000.
    // Longer texts still fit; the buffer just grows.
    texts.reserve(qsizetype(n) * 24);
  }
  // A row whose key is a JSON key and whose text is `text`; the row's other parts are set
  // on the result.
  KitRow& add(boost::json::string_view key, QStringView text) {
    KitRow& r = rows.emplace_back();
    r.keyAt = texts.size();
    appendUtf8(texts, std::string_view(key.data(), key.size()));
    // Lengths are measured from the buffer after appending, not taken from the input: UTF-8 bytes
    // and QString characters differ in number for non-ASCII text.
    r.keyLength = texts.size() - r.keyAt;
    r.textAt = texts.size();
    texts.append(text);
    r.textLength = texts.size() - r.textAt;
    return r;
  }
  // The same, with the text given as UTF-8.
  KitRow& add(boost::json::string_view key, std::string_view text) {
    // Adding an empty text first sets textAt to the end of the key; the real text then lands
    // exactly there, and only its length has to be set again.
    KitRow& r = add(key, QStringView());
    appendUtf8(texts, text);
    r.textLength = texts.size() - r.textAt;
    return r;
  }
};

// A flat list that works in one of two ways. Without a source, m_rows and m_texts hold everything;
// with one, both stay empty, labels, keys and icons are asked for on demand, and m_marks holds one
// tick a row. Code that touches m_rows must therefore check m_source first.
class KitListModel : public QAbstractListModel {
 public:
  KitListModel(KitRows rows, bool checkable, QObject* parent)
      : QAbstractListModel(parent),
        m_rows(std::move(rows.rows)),
        m_texts(std::move(rows.texts)),
        m_checkable(checkable) {}
  // Rows read from `source` when asked for; only their ticks are kept.
  KitListModel(CheckRowSource source, QObject* parent)
      : QAbstractListModel(parent),
        m_source(std::move(source)),
        m_marks(size_t(qMax(0, m_source->count)), 0),
        m_checkable(true) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // Rows have no children, so a valid parent has none. In a sourced list the count is the size
    // of m_marks, fixed when the model is made.
    return parent.isValid() ? 0 : m_source ? int(m_marks.size()) : int(m_rows.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // Guards the direct indexing below: an index kept from elsewhere may be invalid or past the
    // end, and gets an empty answer.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    switch (role) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole:
        return text(row);
      case KeyRole:
        return key(row);
      case IconRole:
        // Each call reads the row from the source again, as nothing but the tick is stored here.
        return m_source ? m_source->read(row).icon : m_rows[size_t(row)].icon;
      case MarkRole:
        return mark(row);
      case TintRole:
        // The 2nd, 4th, ... rows of a list read from a source lie on the background colour.
        return m_source ? (row % 2 == 1 ? ZelmoColors::background : QColor(Qt::transparent)) : m_rows[size_t(row)].tint;
      case IconColorRole: {
        // The row's own colour, or the one the source gives if it has such a function. A colour
        // that is missing or does not parse is invalid and falls back to fontBlack below.
        const QColor c = !m_source             ? m_rows[size_t(row)].iconColor
                         : m_source->iconColor ? m_source->iconColor(row)
                                               : QColor();
        return c.isValid() ? c : ZelmoColors::fontBlack;
      }
      case Qt::CheckStateRole:
        // A list that is not checkable reports a check state just for its marked row, and for the
        // others no state at all rather than "unchecked".
        return m_checkable || mark(row) ? QVariant(mark(row) ? Qt::Checked : Qt::Unchecked) : QVariant();
      default:
        return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // Nothing is edited in place, whatever the base class allows. Locking below takes away
    // ItemIsEnabled, which the delegate draws in grey, type-ahead search skips and the accessible
    // rows report as disabled.
    Qt::ItemFlags f = QAbstractListModel::flags(index) & ~Qt::ItemIsEditable;
    if (m_checkable) f |= Qt::ItemIsUserCheckable;
    // A full list: the rows not ticked cannot be.
    if (m_locked && index.isValid() && index.row() < rowCount() && !mark(index.row())) f &= ~Qt::ItemIsEnabled;
    return f;
  }
  void setLocked(bool locked) {
    // An empty list has no first and last index to announce, so the flag is only stored. An
    // unchanged flag is stored again without a signal, which spares a repaint after every tick.
    if (m_locked == locked || rowCount() == 0) {
      m_locked = locked;
      return;
    }
    m_locked = locked;
    // Flags have no change signal of their own, so dataChanged goes out for the whole range, with
    // no roles named, and the rows are drawn anew.
    Q_EMIT dataChanged(index(0), index(rowCount() - 1));
  }

  bool sourced() const { return m_source.has_value(); }
  bool mark(int row) const { return m_source ? m_marks[size_t(row)] != 0 : m_rows[size_t(row)].mark; }
  QStringView keyView(int row) const {
    // Reads m_rows directly, so it is for lists without a source; key() is the one that serves
    // both.
    const KitRow& r = m_rows[size_t(row)];
    return QStringView(m_texts).mid(r.keyAt, r.keyLength);
  }
  QString key(int row) const { return m_source ? m_source->key(row) : keyView(row).toString(); }
  QString text(int row) const {
    // Copies the label on purpose into a QString of its own; the stored texts below are likewise
    // copied out of the buffer, so the result outlives the model.
    if (m_source) return m_source->read(row).label;
    const KitRow& r = m_rows[size_t(row)];
    return QStringView(m_texts).mid(r.textAt, r.textLength).toString();
  }
  int find(QStringView key) const {
    if (m_source) return m_source->rowOf(key.toString());
    // A linear search; with equal keys the first row wins. The result is -1 when no row has the
    // key, which setMark accepts and ignores.
    for (size_t i = 0; i < m_rows.size(); ++i)
      if (keyView(int(i)) == key) return int(i);
    return -1;
  }
  void setMark(int row, bool mark) {
    // Callers may pass the result of find() unchecked: a row outside the list changes nothing. An
    // unchanged mark emits nothing either, so setting every row in a loop signals only the rows
    // that really change.
    if (row < 0 || row >= rowCount() || this->mark(row) == mark) return;
    if (m_source)
      m_marks[size_t(row)] = mark ? 1 : 0;
    else
      m_rows[size_t(row)].mark = mark;
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, {MarkRole, Qt::CheckStateRole});
  }
  void moveRow(int from, int to) {
    // `to` as beginMoveRows counts it: the gap before row `to` in the old order.
    if (!beginMoveRows({}, from, from, {}, to)) return;
    KitRow r = std::move(m_rows[size_t(from)]);
    // Taking the row out first shifts later rows up by one, hence the to - 1 for a move down.
    // Moving row 1 to gap 4 erases row 1 and inserts at 3; moving row 3 to gap 1 inserts at 1. The
    // texts stay where they are, as the row carries its offsets along.
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + (from < to ? to - 1 : to), std::move(r));
    endMoveRows();
  }

 private:
  bool m_locked = false;
  std::vector<KitRow> m_rows;
  QString m_texts;
  // Must stay declared before m_marks: members are initialised in this order, and the sourced
  // constructor sizes m_marks from m_source->count.
  std::optional<CheckRowSource> m_source;
  std::vector<char> m_marks;
  bool m_checkable;
};

// ---- delegates --------------------------------------------------------------------------------

namespace {

// Multi and MultiHeart share one layout and differ in the mark at the right end; Single raises the
// marked row and ticks it; Card draws a raised card with a handle and, if wanted, a delete button.
enum class Look { Multi, MultiHeart, Single, Card };

// Paints a row purely from the model's roles and the view's option. The buttons it draws are only
// pictures: the views decide from coordinates what a click hits, so a part moved here must be
// moved in handleRect or deleteRect as well.
class KitDelegate : public QStyledItemDelegate {
 public:
  KitDelegate(Look look, int rowHeight, bool deletable, QObject* parent)
      : QStyledItemDelegate(parent), m_look(look), m_rowHeight(rowHeight), m_deletable(deletable) {}
  // The row being dragged, drawn faded in its old place.
  std::function<int()> draggedRow;

  // Only the height matters, and it has to equal the view's row height, which the size hints and
  // the drop position are worked out from. The width is nominal.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, m_rowHeight}; }

  void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = opt.rect;
    const bool enabled = opt.state & QStyle::State_Enabled;
    const bool hover = opt.state & QStyle::State_MouseOver;
    // The focus ring shows only in the active window, so a list left behind in the background
    // shows none.
    const bool focus = (opt.state & QStyle::State_HasFocus) && (opt.state & QStyle::State_Active);
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool mark = index.data(MarkRole).toBool();
    const QFont font = ZelmoStyle::std.font();
    p->setFont(font);
    switch (m_look) {
      case Look::Multi:
      case Look::MultiHeart: {
        QColor tint = index.data(TintRole).value<QColor>();
        // The alpha has to be tested before it is changed: Qt::transparent is black with alpha 0,
        // and setting its alpha to 0.05 would lay a grey veil on the rows meant to be plain.
        if (tint.isValid() && tint.alpha() > 0) {
          tint.setAlphaF(0.05f);
          p->fillRect(r, tint);
        }
        if (hover && enabled) {
          QColor h = ZelmoColors::active;
          h.setAlphaF(0.05f);
          p->fillRect(r, h);
        }
        // Text starts 12 pixels in, or at 12 + 30 = 42 when an icon 22 pixels wide comes before
        // it.
        int x = r.left() + 12;
        const QString icon = index.data(IconRole).toString();
        if (!icon.isEmpty()) {
          p->drawPixmap(x, r.center().y() - 11,
                        ZelmoIcons::pixmap(icon, {22, 22}, index.data(IconColorRole).value<QColor>(),
                                           p->device()->devicePixelRatioF()));
          x += 30;
        }
        const int side = m_look == Look::MultiHeart ? kHeartSide : kCheckSide;
        // Both marks share one centre line, about 24 pixels from the right edge. A check box
        // starts 12 + (24 + 16) / 2 = 32 pixels from it and a heart 12 + (24 + 24) / 2 = 36, each
        // being half its own side from the centre.
        const QRectF box(r.right() - 12 - (kHeartSide + side) / 2, r.top() + (r.height() - side) / 2, side, side);
        p->setPen(enabled ? ZelmoColors::fontBlack : ZelmoColors::inactive);
        // The text ends 10 pixels before the mark. The same width serves for the rectangle and for
        // the ellipsis, so the text is shortened instead of clipped.
        p->drawText(QRect(x, r.top(), int(box.left()) - 10 - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    elided(font, text, int(box.left()) - 10 - x));
        if (m_look == Look::MultiHeart)
          paintHeart(*p, box, mark);
        else
          paintCheck(*p, box, mark, enabled);
        if (focus) paintFocus(*p, QRectF(r).adjusted(2, 2, -2, -2), 5);
        break;
      }
      case Look::Single: {
        const QRectF face = QRectF(r).adjusted(6, 4, -6, -4);
        if (mark) {
          QColor surface = ZelmoColors::background;
          surface.setAlphaF(0.9f);
          paintRaised(*p, face, 5, surface);
          const QPixmap tick = ZelmoIcons::pixmap(QStringLiteral("assets/icons/check.svg"), {22, 22},
                                                  ZelmoColors::checkMark, p->device()->devicePixelRatioF());
          p->drawPixmap(QPointF(face.right() - 12 - 22, face.center().y() - 11), tick);
        } else if (hover && enabled) {
          QColor h = ZelmoColors::active;
          h.setAlphaF(0.06f);
          QPainterPath path;
          path.addRoundedRect(face, 5, 5);
          p->fillPath(path, h);
        }
        p->setPen(enabled ? ZelmoColors::fontBlack : ZelmoColors::inactive);
        // The 48 pixels at the right hold the tick (22 wide, 12 from the edge) and a gap of 14.
        // They are kept free in unmarked rows too, so the text does not change its cut when the
        // mark comes or goes.
        const QRect textRect = face.toRect().adjusted(14, 0, -48, 0);
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, elided(font, text, textRect.width()));
        if (focus) paintFocus(*p, face, 5);
        break;
      }
      case Look::Card: {
        const QRectF face = QRectF(r).adjusted(kCardGap + 2, kCardGap, -kCardGap - 2, -kCardGap);
        // While a card is dragged it is painted twice: faded in its old place by the view, and
        // again under the pointer by ArrangeableView::paintEvent, which sets State_Selected to
        // keep that copy from fading. The views use NoSelection, so the flag is free for this.
        if (draggedRow && draggedRow() == index.row() && !(opt.state & QStyle::State_Selected)) p->setOpacity(0.3);
        paintRaised(*p, face, 5, ZelmoColors::background);
        const double dpr = p->device()->devicePixelRatioF();
        int x = int(face.left()) + 6;
        p->drawPixmap(x, int(face.center().y()) - 12,
                      ZelmoIcons::pixmap(QStringLiteral("assets/icons/drag_indicator.svg"), {24, 24},
                                         ZelmoColors::inactive, dpr));
        // Moves on to 6 + 32 = 38 pixels from the card's edge, just past the 36 pixels that
        // handleRect makes grabbable.
        x += kHandleWidth - 4;
        const QString icon = index.data(IconRole).toString();
        if (!icon.isEmpty()) {
          p->drawPixmap(x, int(face.center().y()) - 12,
                        ZelmoIcons::pixmap(icon, {24, 24}, ZelmoColors::fontBlack, dpr));
          x += 32;
        }
        // With a delete button the text stops 28 + 16 = 44 pixels before the card's edge. The
        // button is drawn from 28 + 10 = 38 pixels, which leaves a gap of 6.
        const int right = int(face.right()) - (m_deletable ? kDeleteSize + 16 : 8);
        p->setPen(enabled ? ZelmoColors::fontBlack : ZelmoColors::inactive);
        p->drawText(QRect(x, int(face.top()), right - x, int(face.height())), Qt::AlignLeft | Qt::AlignVCenter,
                    elided(font, text, right - x));
        if (m_deletable)
          p->drawPixmap(int(face.right()) - kDeleteSize - 10, int(face.center().y()) - kDeleteSize / 2,
                        ZelmoIcons::pixmap(QStringLiteral("assets/icons/delete.svg"), {kDeleteSize, kDeleteSize},
                                           enabled ? ZelmoColors::alert : ZelmoColors::inactive, dpr));
        if (focus) paintFocus(*p, face, 5);
        break;
      }
    }
    p->restore();
  }

 private:
  Look m_look;
  int m_rowHeight;
  bool m_deletable;
};

}  // namespace

// Leaves a mark on the widget that spansRow reads back, and lets it grow sideways while its
// vertical policy stays as it was. A dynamic property does for this, so any widget can carry the
// mark without a common base class.
void markSpansRow(QWidget* w) {
  w->setProperty("spansRow", true);
  QSizePolicy policy = w->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Expanding);
  w->setSizePolicy(policy);
}

// Takes null, and a widget that was never marked has no such property; both give false.
bool spansRow(const QWidget* w) { return w && w->property("spansRow").toBool(); }

// ---- KitListView ------------------------------------------------------------------------------

KitListView::KitListView(int rowHeight, QWidget* parent) : QListView(parent), m_rowHeight(rowHeight) {
  setFrameShape(QFrame::NoFrame);
  // Tells the view that all rows are equally tall, so it need not ask the delegate for each one's
  // size; that holds because KitDelegate returns one fixed height.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Mouse moves must arrive without a button held, for the hover tint and, on cards, for the hand
  // cursor over the handle.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  // Transparent through the palette: a style sheet would give the scroll bar another look.
  viewport()->setAutoFillBackground(false);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  setPalette(pal);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // One scroll step is half a row: 20 pixels for rows of 40.
  verticalScrollBar()->setSingleStep(rowHeight / 2);
  // The virtual method is called from a lambda at the time of the question, so a subclass's own
  // answer counts; ArrangeableView says yes on a card's handle.
  enableDragScroll(this, [this](QPoint at) { return dragMeansSomething(at); });
}

// Walks outward from the list, and the nearest ancestor that settles the matter decides.
bool KitListView::insideScrollingView() const {
  // A box of limited height between the list and the scroll view (a frame that scrolls
  // within the window height) holds the list to that height.
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (qobject_cast<const QAbstractScrollArea*>(w)) return true;
    // A widget whose height was never limited has QWIDGETSIZE_MAX here, so anything less is a
    // limit somebody set.
    if (w->maximumHeight() < QWIDGETSIZE_MAX) return false;
  }
  return false;
}

QSize KitListView::sizeHint() const {
  const int rows = model() ? model()->rowCount() : 0;
  // The full height of the rows: 5 rows of 40 ask for 200 pixels, since the frame is set to none.
  // Without a model the height is just the frame's.
  return {320, rows * m_rowHeight + 2 * frameWidth()};
}

QSize KitListView::minimumSizeHint() const {
  // Inside a scrolling page the rows stand one under the other and the page scrolls; in a
  // box of fixed height (a sheet) the list takes the room left and scrolls itself.
  if (insideScrollingView()) return {120, sizeHint().height()};
  // At least two rows stay visible, or all of them if there are fewer: 5 rows of 40 need 80
  // pixels, a single row 40.
  return {120, qMin(sizeHint().height(), 2 * m_rowHeight)};
}

bool KitListView::event(QEvent* e) {
  // Whether a page scrolls the list (and it stands as tall as its rows) is known once the
  // list stands in its place: a page makes and lays out its parts before it puts them there.
  if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) updateGeometry();
  // A list its maker did not name is named by the nearest named place it is in: the row
  // or filter it belongs to, the sheet, the page.
  if (e->type() == QEvent::Show && accessibleName().isEmpty()) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
      QString name = w->accessibleName();
      // A Route without a name set on the widget may still give one through its accessible
      // interface, so that is asked before the walk goes further out.
      if (name.isEmpty() && qobject_cast<Route*>(w))
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w)) name = a->text(QAccessible::Name);
      if (!name.isEmpty()) {
        setAccessibleName(name);
        break;
      }
    }
  }
  return QListView::event(e);
}

void KitListView::setModel(QAbstractItemModel* m) {
  // The watch on the former model is dropped first; otherwise changes in it would go on clearing
  // the search rows of the new one.
  for (const QMetaObject::Connection& c : std::as_const(m_modelWatch)) disconnect(c);
  m_modelWatch.clear();
  // The kept rows are row numbers and texts of the former model and mean nothing in the next.
  m_searchRows.reset();
  QListView::setModel(m);
  if (!m) return;
  // Rows that come, go, move or read otherwise are searched anew.
  const auto forget = [this] { m_searchRows.reset(); };
  m_modelWatch << connect(m, &QAbstractItemModel::modelReset, this, forget)
               << connect(m, &QAbstractItemModel::layoutChanged, this, forget)
               << connect(m, &QAbstractItemModel::rowsInserted, this, forget)
               << connect(m, &QAbstractItemModel::rowsRemoved, this, forget)
               << connect(m, &QAbstractItemModel::rowsMoved, this, forget)
               << connect(m, &QAbstractItemModel::dataChanged, this, forget);
}

void KitListView::keyboardSearch(const QString& search) {
  QAbstractItemModel* m = model();
  const int count = m ? m->rowCount(rootIndex()) : 0;
  if (count == 0 || m->columnCount(rootIndex()) == 0) return;
  // Whether this key continues the last search must be settled before the timer restarts in the
  // next line. A pause longer than the platform's input interval starts a new search.
  const bool goesOn =
      !search.isEmpty() && m_searchTyped.isValid() && m_searchTyped.elapsed() <= QApplication::keyboardInputInterval();
  m_searchTyped.start();
  const QString before = m_search;
  m_search = goesOn ? m_search + search : search;
  if (m_search.isEmpty()) {
    m_searchRows.reset();
    return;
  }
  // The rows whose text begins with what was typed: read from every row when a search
  // starts, then narrowed key by key, each row read once a search.
  if (goesOn && m_searchRows && m_search.startsWith(before)) {
    std::erase_if(*m_searchRows, [this](const std::pair<int, QString>& r) {
      return !r.second.startsWith(m_search, Qt::CaseInsensitive);
    });
  } else {
    m_searchRows.emplace();
    for (int row = 0; row < count; ++row) {
      const QModelIndex at = m->index(row, 0, rootIndex());
      // Rows that are greyed out cannot be reached by typing.
      if (!(m->flags(at) & Qt::ItemIsEnabled)) continue;
      QString text = at.data(Qt::DisplayRole).toString();
      if (text.startsWith(m_search, Qt::CaseInsensitive)) m_searchRows->emplace_back(row, std::move(text));
    }
  }
  const std::vector<std::pair<int, QString>>& rows = *m_searchRows;
  if (rows.empty()) return;
  // A search that starts, or a key typed again ("aa": the next row of that letter), looks
  // from the row after the current one; a search that goes on from the current row.
  const int current = currentIndex().isValid() ? currentIndex().row() : -1;
  const bool sameKey = m_search.size() > 1 && m_search.count(m_search.back()) == m_search.size();
  // The remainder wraps past the end: with row 4 current in a list of 5, a new search starts from
  // (4 + 1) % 5 = 0. With no current row it starts at the top.
  const int from = current < 0 ? 0 : (!goesOn || sameKey ? current + 1 : current) % count;
  // In the order of the rows from `from` on, round to the top.
  const auto place = [from, count](int row) { return (row - from + count) % count; };
  const std::pair<int, QString>* found = nullptr;
  for (const auto& r : rows) {
    const bool exact = r.second.compare(m_search, Qt::CaseInsensitive) == 0;
    const bool foundExact = found && found->second.compare(m_search, Qt::CaseInsensitive) == 0;
    // A whole name wins over a longer one that begins with it, wherever it stands.
    if (!found || (exact && !foundExact) || (exact == foundExact && place(r.first) < place(found->first))) found = &r;
  }
  const QModelIndex target = m->index(found->first, 0, rootIndex());
  if (target != currentIndex()) setCurrentIndex(target);
}

void KitListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QListView::rowsInserted(parent, start, end);
  // The size hints count rows, so the layout has to ask for them again once rows have been added.
  updateGeometry();
}

// In viewport coordinates and shifted by scrolling, so a row out of sight gets a rectangle outside
// the viewport. The hit areas and the accessible positions are built on it.
QRect KitListView::rowRect(int row) const { return model() ? visualRect(model()->index(row, 0)) : QRect(); }

void KitListView::mousePressEvent(QMouseEvent* e) {
  const QModelIndex i = indexAt(e->position().toPoint());
  // Remembers where a left press began; -1 stands for another button or a press below the rows,
  // and no row number can equal it at release.
  m_pressRow = e->button() == Qt::LeftButton && i.isValid() ? i.row() : -1;
  if (i.isValid()) setCurrentIndex(i);
  setFocus(Qt::MouseFocusReason);
  e->accept();
}

void KitListView::mouseReleaseEvent(QMouseEvent* e) {
  const QModelIndex i = indexAt(e->position().toPoint());
  // Cleared at each release, whatever its button, so one press gives at most one tap. A tap needs
  // press and release on the same row; a pointer that slid to another row taps nothing.
  const int pressed = std::exchange(m_pressRow, -1);
  if (e->button() == Qt::LeftButton && i.isValid() && i.row() == pressed && isEnabled()) Q_EMIT rowTapped(i.row());
  e->accept();
}

bool KitListView::viewportEvent(QEvent* e) {
  // The filter that keyPressEvent asks also has to see the viewport's events, and before the base
  // class handles them.
  m_heldKey.seen(e);
  return QListView::viewportEvent(e);
}

void KitListView::keyPressEvent(QKeyEvent* e) {
  if (m_heldKey.drops(e)) {
    e->accept();
    return;
  }
  // A space typed within a name belongs to the name ("Rgbw 1999"); otherwise Space presses the
  // current row as Enter does.
  const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  // m_typed runs from the last printable key. Within the input interval a space is therefore
  // passed to the search and keeps the name going; later it counts as a press.
  if (e->key() == Qt::Key_Space && plain && m_typed.isValid() &&
      m_typed.elapsed() < QApplication::keyboardInputInterval()) {
    keyboardSearch(e->text());
    m_typed.start();
    e->accept();
    return;
  }
  const bool typing = plain && e->key() != Qt::Key_Space && !e->text().isEmpty() && e->text().at(0).isPrint();
  if (typing)
    m_typed.start();
  else
    m_typed.invalidate();
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == 0) {
    // The row's own enabled flag is not asked here or on release of the mouse; the receiver must
    // refuse a tap that does not apply, as MultiSelection::toggle does for a full list.
    if (currentIndex().isValid()) Q_EMIT rowTapped(currentIndex().row());
    e->accept();
    return;
  }
  // Tab leaves the list instead of walking its rows.
  if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
    e->ignore();
    return;
  }
  QListView::keyPressEvent(e);
}

namespace {
QWidget* wrapView(QWidget* owner, QListView* view, QMargins margin) {
  // The layout makes the owner the view's parent, and the accessible factories find the list
  // widget through exactly that parent. Another widget put between the two would leave the rows
  // without their interfaces.
  auto* col = new QVBoxLayout(owner);
  col->setContentsMargins(margin);
  col->addWidget(view);
  return owner;
}
}  // namespace

// ---- MultiSelection ---------------------------------------------------------------------------

namespace {

// One row of a check-box list as screen readers see it: a check box named by its label,
// checked when ticked, toggled by its action as by a click or Space.
class CheckRowAccessible : public ListRowAccessible<MultiSelection> {
 public:
  CheckRowAccessible(MultiSelection* list, int row) : ListRowAccessible(list, row) {}

  // The object stands for a row number, not for a particular entry. It turns invalid when the list
  // is gone or has become shorter, and the other methods check this before they use the owner.
  bool isValid() const override { return m_owner && m_row < m_owner->view()->model()->rowCount(); }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return index().data(Qt::DisplayRole).toString();
  }
  QAccessible::Role role() const override { return QAccessible::CheckBox; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    KitListView* view = m_owner->view();
    s.checkable = true;
    s.checked = index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
    s.focusable = true;
    // Keyboard focus belongs to the view, so a row counts as focused when the view has focus and
    // the row is its current one.
    s.focused = view->hasFocus() && view->currentIndex().row() == m_row;
    s.disabled = !enabled();
    // A hidden list's rows (a collapsed filter) are hidden with it.
    if (!view->isVisible()) s.invisible = true;
    if (!view->viewport()->rect().intersects(view->rowRect(m_row))) s.offscreen = true;
    return s;
  }
  QStringList actionNames() const override {
    if (!isValid()) return {};
    QStringList names{setFocusAction()};
    if (enabled()) names.prepend(toggleAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == toggleAction() && enabled()) {
      // Goes straight to the widget's toggle, so the tick limit, the holder and the change event
      // are handled as for a click.
      m_owner->toggle(m_row);
    } else if (name == setFocusAction()) {
      m_owner->view()->setFocus(Qt::OtherFocusReason);
      m_owner->view()->setCurrentIndex(index());
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == toggleAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
  }

 private:
  QModelIndex index() const { return m_owner->view()->model()->index(m_row, 0); }
  // A row greyed out (a full list's rows not ticked) is disabled, as it is drawn.
  bool enabled() const { return m_owner->view()->isEnabled() && (index().flags() & Qt::ItemIsEnabled); }
};

// The list of a MultiSelection: its children are its rows' check boxes.
QAccessibleInterface* checkListFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<KitListView*>(object);
  auto* list = view ? qobject_cast<MultiSelection*>(view->parentWidget()) : nullptr;
  // Qt asks an installed factory about objects of all kinds. Null for anything but the view of a
  // MultiSelection leaves the object to the other factories.
  if (!list || list->view() != view) return nullptr;
  return new ItemViewAccessible(
      view, [list = QPointer<MultiSelection>(list)](int row) { return new CheckRowAccessible(list, row); });
}

}  // namespace

// Gives code outside a name for a role whose enum is private to these sources. The zelmo:: is
// needed: inside this initialiser the plain name would mean the member itself.
const int MultiSelection::IconColorRole = zelmo::IconColorRole;

MultiSelection::MultiSelection(Observable<SelectionMap>& holder, const ChoiceData& data, Options options,
                               QWidget* parent)
    : QWidget(parent), m_maxTicks(options.maxTicks), m_holder(&holder) {
  KitRows rows(data.size());
  int count = 0;
  for (const auto& [k, v] : data) {
    const auto* entry = json::asObject(v);
    const auto* labelValue = entry ? entry->if_contains("label") : nullptr;
    // An entry that is no object, or has no label that is a string, still makes a row, with an
    // empty text, so the rows keep matching the data one for one.
    const std::string_view label = labelValue ? json::asStringView(*labelValue).value_or(std::string_view()) : "";
    KitRow& r =
        options.isKeyword ? rows.add(k, QStringView(displayLocale().getWord(json::toQ(label)))) : rows.add(k, label);
    // Marks are set straight on the collected rows, before there is a model or a view to notify.
    r.mark = entry && json::isTrue(*entry, "selected");
    // The 2nd, 4th, ... rows lie on the background colour.
    r.tint = count % 2 == 1 ? ZelmoColors::background : QColor(Qt::transparent);
    if (entry) {
      r.icon = json::stringOr(*entry, "icon");
      // A colour that does not parse leaves iconColor invalid, and the icon is then drawn in the
      // default colour.
      if (const auto color = json::getString(*entry, "iconColor")) r.iconColor = QColor(*color);
    }
    ++count;
  }
  m_model = new KitListModel(std::move(rows), true, this);
  setUp(options);
}

MultiSelection::MultiSelection(Observable<SelectionMap>& holder, CheckRowSource source, Options options,
                               QWidget* parent)
    : QWidget(parent), m_maxTicks(options.maxTicks), m_holder(&holder) {
  m_model = new KitListModel(std::move(source), this);
  // The rows ticked are found by their keys: the cost of the choice, not of every row.
  const SelectionMap& chosen = holder.value();
  for (auto it = chosen.begin(); it != chosen.end(); ++it)
    if (it.value()) m_model->setMark(m_model->find(it.key()), true);
  setUp(options);
}

void MultiSelection::setUp(const Options& options) {
  // A function-local static runs its initialiser once, so the factory is installed with the first
  // list made and not with each one. The comma gives the variable a value to hold.
  static const bool factoryInstalled = (QAccessible::installFactory(checkListFactory), true);
  Q_UNUSED(factoryInstalled);
  m_view = new KitListView(kSelectionRowHeight, this);
  m_view->setItemDelegate(
      new KitDelegate(options.heart ? Look::MultiHeart : Look::Multi, kSelectionRowHeight, false, m_view));
  m_view->setModel(m_model);
  m_view->setObjectName(QStringLiteral("multiSelection"));
  wrapView(this, m_view, options.margin);
  markSpansRow(this);
  connect(m_view, &KitListView::rowTapped, this, &MultiSelection::toggle);
  // Comes last, as it counts the ticks of a model that must already be filled; a list that opens
  // with its full number of ticks is locked from the start.
  updateLock();
}

int MultiSelection::tickCount() const {
  // Counts afresh over all rows, so there is no second number to keep in step with the marks.
  int n = 0;
  for (int i = 0; i < m_model->rowCount(); ++i) n += m_model->mark(i) ? 1 : 0;
  return n;
}

void MultiSelection::updateLock() {
  // With a limit of 3, the third tick greys out the rows not ticked and taking one away frees them
  // again. A limit of 0 or less means none, and such a list is never locked.
  if (m_maxTicks > 0) m_model->setLocked(tickCount() >= m_maxTicks);
}

const SelectionMap& MultiSelection::selection() const {
  // A list of thousands of rows is often shown and left untouched: its map is made only
  // when the selection is read or changed.
  if (!m_selection) {
    m_selection.emplace();
    // (rows read from a source: the ticked ones alone)
    for (int i = 0; i < m_model->rowCount(); ++i)
      if (!m_model->sourced() || m_model->mark(i)) m_selection->insert(m_model->key(i), m_model->mark(i));
  }
  return *m_selection;
}

void MultiSelection::toggle(int row) {
  if (row < 0 || row >= m_model->rowCount()) return;
  const bool next = !m_model->mark(row);
  // Only adding a tick is refused when the list is full; taking one away always goes through.
  if (next && m_maxTicks > 0 && tickCount() >= m_maxTicks) return;
  // Called for its effect: it makes sure that the map exists before m_selection is used below.
  selection();
  // Keeps the map's form described in selection(): unticking removes the key from a sourced list's
  // map and stores false in the other kind.
  if (m_model->sourced() && !next)
    m_selection->remove(m_model->key(row));
  else
    m_selection->insert(m_model->key(row), next);
  m_model->setMark(row, next);
  updateLock();
  if (QAccessible::isActive())
    if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_view))
      if (QAccessibleInterface* item = list->child(row)) {
        QAccessible::State changed;
        // In a state change event this flag says which state changed, not its new value, so it is
        // true for unticking as well.
        changed.checked = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
      }
  // The holder is told last, so whoever listens finds the marks, the map and the lock already in
  // their new state.
  if (m_holder) m_holder->set(*m_selection);
}

// ---- SelectableList ---------------------------------------------------------------------------

SelectableList::SelectableList(Observable<QString>& holder, const std::optional<QString>& selectedKey,
                               const ChoiceData& data, QWidget* parent)
    : QWidget(parent), m_holder(&holder) {
  KitRows rows(data.size());
  for (const auto& [k, v] : data) {
    const auto* entry = json::asObject(v);
    const auto* label = entry ? entry->if_contains("label") : nullptr;
    rows.add(k, label ? json::asStringView(*label).value_or(std::string_view()) : std::string_view());
  }
  m_model = new KitListModel(std::move(rows), false, this);
  // A key that no row has gives -1, which setMark ignores; the list then starts without a mark.
  if (selectedKey) m_model->setMark(m_model->find(*selectedKey), true);
  m_view = new KitListView(kSelectionRowHeight + 8, this);
  m_view->setItemDelegate(new KitDelegate(Look::Single, kSelectionRowHeight + 8, false, m_view));
  m_view->setModel(m_model);
  m_view->setObjectName(QStringLiteral("selectableList"));
  // The keyboard starts on the chosen row (the language in use), not on the first.
  if (const int row = markedRow(); row >= 0) m_view->setCurrentIndex(m_model->index(row, 0));
  wrapView(this, m_view, {});
  markSpansRow(this);
  connect(m_view, &KitListView::rowTapped, this, &SelectableList::choose);
  // The page may choose too (a "select all", a reset): the mark follows its holder.
  bind(holder, this, [this, first = true](const QString& key) mutable {
    // The first call is passed over, so the mark set from selectedKey stays even if the holder has
    // another value at that moment. Later calls move the mark.
    if (std::exchange(first, false)) return;
    mark(key);
  });
}

int SelectableList::markedRow() const {
  for (int i = 0; i < m_model->rowCount(); ++i)
    if (m_model->mark(i)) return i;
  return -1;
}

void SelectableList::mark(const QString& key) {
  // Clears the old mark and sets the new one in a single pass; setMark signals only rows that
  // change. A key that no row has leaves nothing marked. keyView may be used because this list is
  // never made from a source.
  for (int i = 0; i < m_model->rowCount(); ++i) m_model->setMark(i, m_model->keyView(i) == key);
}

void SelectableList::choose(int row) {
  if (row < 0 || row >= m_model->rowCount()) return;
  const QString key = m_model->key(row);
  // Marked here already, so the call that comes back through the holder's binding finds nothing to
  // change.
  mark(key);
  if (m_holder) m_holder->set(key);
}

// ---- ArrangeableList2 -------------------------------------------------------------------------

namespace {

// Tells screen readers where the card at `row` of `list` went after a move by keys
// ("Hall moved to place 2 of 5"), through a notice of the list that is never drawn.
void tellMoved(QWidget* list, int row) {
  auto* owner = qobject_cast<ArrangeableList2*>(list);
  QAbstractItemModel* model = owner ? owner->view()->model() : nullptr;
  if (!model || row < 0 || row >= model->rowCount()) return;
  // One hidden label serves all moves of the list: it is made at the first move and then found
  // again by its name.
  auto* notice = owner->findChild<QLabel*>(QStringLiteral("listNotice"), Qt::FindDirectChildrenOnly);
  if (!notice) {
    notice = new QLabel(owner);
    setAccessibleRole(notice, QAccessible::AlertMessage);
    notice->setObjectName(QStringLiteral("listNotice"));
    notice->hide();
  }
  // The three values are filled in by one call, so a card whose text contains "%2" is shown as it
  // is and not taken for a place marker. Places count from 1: row 1 is told as place 2.
  notice->setText(displayLocale()
                      .getWord(QStringLiteral("item_moved"))
                      .arg(model->index(row, 0).data(Qt::DisplayRole).toString(), QString::number(row + 1),
                           QString::number(model->rowCount())));
  notice->setAccessibleName(notice->text());
  announceAlert(notice);
}

}  // namespace

// Cards that move by dragging their handle (the dragged card follows the pointer and a
// line shows where it lands) and by Alt+Up / Alt+Down; Delete runs the delete action.
class ArrangeableView : public KitListView {
 public:
  ArrangeableView(ArrangeableList2* owner, int rowHeight) : KitListView(rowHeight, owner), m_owner(owner) {}

  int dragRow() const { return m_dragRow; }
  bool dragMeansSomething(QPoint at) const override {
    // Lets a drag that begins on a handle move the card, while a drag elsewhere on the list is not
    // claimed.
    const QModelIndex i = indexAt(at);
    return i.isValid() && m_owner->handleRect(i.row()).contains(at);
  }
  // The gap a drop at viewport height `y` lands in: 0 .. rows.
  int dropSlot(int y) const {
    const int n = model()->rowCount();
    const int pitch = rowHeight();
    // From viewport to content coordinates, so the slot is right in a scrolled list too.
    const int contentY = y + verticalOffset();
    // Half a row is added so that the nearest gap wins. With rows of 60 and no scrolling, y = 20
    // gives 50 / 60 = 0 and y = 100 gives 130 / 60 = 2, the gap before row 2. A pointer above or
    // below the cards is held to 0 or n.
    return qBound(0, (contentY + pitch / 2) / pitch, n);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    const QPoint pos = e->position().toPoint();
    const QModelIndex i = indexAt(pos);
    // A press on the handle starts a drag and never reaches the base class, so m_pressRow is not
    // set and the release cannot count as a tap.
    if (e->button() == Qt::LeftButton && i.isValid() && m_owner->handleRect(i.row()).contains(pos)) {
      setCurrentIndex(i);
      setFocus(Qt::MouseFocusReason);
      m_dragRow = i.row();
      m_dragY = pos.y();
      viewport()->setCursor(Qt::ClosedHandCursor);
      viewport()->update();
      e->accept();
      return;
    }
    KitListView::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint pos = e->position().toPoint();
    if (m_dragRow >= 0) {
      m_dragY = pos.y();
      // Near the edges the list scrolls along.
      if (pos.y() < rowHeight() / 2)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 6);
      else if (pos.y() > viewport()->height() - rowHeight() / 2)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 6);
      viewport()->update();
      e->accept();
      return;
    }
    const QModelIndex i = indexAt(pos);
    const bool onHandle = i.isValid() && m_owner->handleRect(i.row()).contains(pos);
    viewport()->setCursor(onHandle ? Qt::OpenHandCursor : Qt::ArrowCursor);
    KitListView::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (m_dragRow >= 0) {
      // The drag is over before move runs, so a repaint set off by the move or its callback no
      // longer draws the lifted card or the line.
      const int from = std::exchange(m_dragRow, -1);
      viewport()->setCursor(Qt::ArrowCursor);
      viewport()->update();
      // Releasing any button ends the drag, but only the left one drops the card.
      if (e->button() == Qt::LeftButton) m_owner->move(from, dropSlot(e->position().toPoint().y()));
      e->accept();
      return;
    }
    const QPoint pos = e->position().toPoint();
    const QModelIndex i = indexAt(pos);
    // Press and release must be on the same card, and the release on its delete button. Without a
    // delete callback the click goes on to the base class as a tap.
    if (e->button() == Qt::LeftButton && i.isValid() && i.row() == m_pressRow && m_owner->m_options.deleteCallback &&
        m_owner->deleteRect(i.row()).contains(pos)) {
      m_pressRow = -1;
      m_owner->remove(i.row());
      e->accept();
      return;
    }
    KitListView::mouseReleaseEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    const bool mover = e->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
    if (row >= 0 && mover && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
      // move takes a gap, not a row. Going up from row 2 means gap 1; going down means gap 4, as
      // gap 3 is the card's own lower edge and would move nothing.
      const int to = e->key() == Qt::Key_Up ? row - 1 : row + 2;
      // At either end there is no such gap. The key is still accepted below, so the view does not
      // treat it as an ordinary arrow key.
      if (to >= 0 && to <= model()->rowCount()) {
        m_owner->move(row, to);
        const int now = e->key() == Qt::Key_Up ? row - 1 : row + 1;
        setCurrentIndex(model()->index(now, 0));
        // After the move, since it reads the card's text from its new row.
        tellMoved(m_owner, now);
      }
      e->accept();
      return;
    }
    if (row >= 0 && e->key() == Qt::Key_Delete && m_owner->m_options.deleteCallback) {
      m_owner->remove(row);
      e->accept();
      return;
    }
    KitListView::keyPressEvent(e);
  }
  void paintEvent(QPaintEvent* e) override {
    // The rows are painted first, so the line and the lifted card come on top of them.
    KitListView::paintEvent(e);
    if (m_dragRow < 0) return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    // Where the card lands.
    const int slot = dropSlot(m_dragY);
    // Back from a slot to viewport coordinates: slot 2 with rows of 60 lies at 120, less the
    // amount scrolled.
    const int lineY = slot * rowHeight() - verticalOffset();
    p.setPen(QPen(ZelmoColors::active, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, lineY), QPointF(viewport()->width() - 10, lineY));
    // The card itself, lifted under the pointer.
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    const QModelIndex i = model()->index(m_dragRow, 0);
    // Centred on the pointer vertically and as wide as the viewport, so the card moves up and down
    // only.
    opt.rect = QRect(0, m_dragY - rowHeight() / 2, viewport()->width(), rowHeight());
    opt.state |= QStyle::State_Selected;
    p.setOpacity(0.92);
    itemDelegate()->paint(&p, opt, i);
  }

 private:
  ArrangeableList2* m_owner;
  int m_dragRow = -1;
  int m_dragY = 0;
};

namespace {

// These are the names that actions are recognised by, so they stay untranslated;
// localizedActionName gives the words for people.
const QString kMoveUp = QStringLiteral("Move up");
const QString kMoveDown = QStringLiteral("Move down");

QModelIndex cardIndex(const ArrangeableList2* list, int row) { return list->view()->model()->index(row, 0); }

QString cardText(const ArrangeableList2* list, int row) {
  return cardIndex(list, row).data(Qt::DisplayRole).toString();
}

QRect globalRect(const ArrangeableList2* list, const QRect& inViewport) {
  return QRect(list->view()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

// The state of a card, or of a part drawn on it: shown while the list shows and the card
// lies in its viewport.
QAccessible::State cardState(const ArrangeableList2* list, int row) {
  QAccessible::State s;
  KitListView* view = list->view();
  s.disabled = !view->isEnabled();
  if (!view->isVisible()) s.invisible = true;
  if (!view->viewport()->rect().intersects(view->rowRect(row))) s.offscreen = true;
  return s;
}

// A part drawn on a card: its drag handle (moved by two actions, as Alt+Up and Alt+Down
// move it) or its delete button.
class CardPartAccessible : public PaintedItemAccessible<ArrangeableList2> {
 public:
  enum class Part { Handle, Delete };
  CardPartAccessible(ArrangeableList2* list, int row, Part part) : PaintedItemAccessible(list, row), m_part(part) {}

  bool isValid() const override {
    // A delete part exists only in a list whose cards can be deleted; the handle exists for each
    // card.
    return m_owner && m_row < m_owner->keys().size() && (m_part == Part::Handle || m_owner->deletable());
  }
  QAccessibleInterface* parent() const override {
    // Goes through the list's own interface, so the part gets the card object that the list
    // already hands out for this row.
    QAccessibleInterface* list = m_owner ? QAccessible::queryAccessibleInterface(m_owner->view()) : nullptr;
    return list ? list->child(m_row) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name)
      return displayLocale()
          .getWord(m_part == Part::Handle ? QStringLiteral("move_item") : QStringLiteral("delete_item"))
          .arg(cardText(m_owner, m_row));
    if (t == QAccessible::Description && m_part == Part::Handle)
      return displayLocale().getWord(QStringLiteral("reorder_hint"));
    return {};
  }
  QRect rect() const override {
    if (!isValid()) return {};
    return globalRect(m_owner, m_part == Part::Handle ? m_owner->handleRect(m_row) : m_owner->deleteRect(m_row));
  }
  QAccessible::Role role() const override { return QAccessible::PushButton; }
  QAccessible::State state() const override {
    if (!isValid()) {
      QAccessible::State s;
      s.invalid = true;
      return s;
    }
    return cardState(m_owner, m_row);
  }
  QStringList actionNames() const override {
    if (!isValid() || !m_owner->view()->isEnabled()) return {};
    if (m_part == Part::Delete) return {pressAction()};
    QStringList names;
    // The first card offers no way up and the last no way down; a list with one card offers
    // neither.
    if (m_row > 0) names << kMoveUp;
    if (m_row + 1 < m_owner->keys().size()) names << kMoveDown;
    return names;
  }
  QString localizedActionName(const QString& name) const override {
    if (name == kMoveUp) return displayLocale().getWord(QStringLiteral("move_up"));
    if (name == kMoveDown) return displayLocale().getWord(QStringLiteral("move_down"));
    return QAccessibleActionInterface::localizedActionName(name);
  }
  void doAction(const QString& name) override {
    // An action that the part does not offer at this moment is ignored, be it for a disabled list
    // or for a card at the end, so the code below can count on a valid move.
    if (!actionNames().contains(name)) return;
    if (name == pressAction()) {
      m_owner->remove(m_row);
      return;
    }
    // As the keys do: the card moves one place and stays the current one.
    const bool up = name == kMoveUp;
    // Gaps again: up from row 2 goes to gap 1, down to gap 4, after which the card is row 1 or row
    // 3.
    m_owner->move(m_row, up ? m_row - 1 : m_row + 2);
    m_owner->view()->setCurrentIndex(cardIndex(m_owner, up ? m_row - 1 : m_row + 1));
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == kMoveUp) return {QStringLiteral("Alt+Up")};
    if (name == kMoveDown) return {QStringLiteral("Alt+Down")};
    if (name == pressAction() && m_part == Part::Delete) return {QStringLiteral("Delete")};
    return {};
  }

 private:
  Part m_part;
};

// One card: an item of the list named by its text; its drag handle and delete button are
// its children.
class CardAccessible : public PaintedRowAccessible<ArrangeableList2> {
 public:
  CardAccessible(ArrangeableList2* list, int row) : PaintedRowAccessible(list, row) {}

  bool isValid() const override { return m_owner && m_row < m_owner->keys().size(); }
  QAccessibleInterface* parent() const override {
    return m_owner ? QAccessible::queryAccessibleInterface(m_owner->view()) : nullptr;
  }
  // The handle is child 0 and the delete button child 1; makePart below relies on the same order.
  int childCount() const override { return isValid() ? (m_owner->deletable() ? 2 : 1) : 0; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && isValid() ? cardText(m_owner, m_row) : QString();
  }
  QRect rect() const override { return isValid() ? globalRect(m_owner, m_owner->view()->rowRect(m_row)) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    if (!isValid()) {
      QAccessible::State s;
      s.invalid = true;
      return s;
    }
    QAccessible::State s = cardState(m_owner, m_row);
    KitListView* view = m_owner->view();
    s.focusable = true;
    s.focused = view->hasFocus() && view->currentIndex().row() == m_row;
    return s;
  }
  QStringList actionNames() const override {
    if (!isValid()) return {};
    QStringList names{setFocusAction()};
    // Pressing is offered only if the list does something on a tap; setting the focus is offered
    // for any valid card.
    if (m_owner->tappable() && m_owner->view()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (!isValid()) return;
    if (name == pressAction() && actionNames().contains(name)) {
      m_owner->tap(m_row);
    } else if (name == setFocusAction()) {
      m_owner->view()->setFocus(Qt::OtherFocusReason);
      m_owner->view()->setCurrentIndex(cardIndex(m_owner, m_row));
    }
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    return name == pressAction() ? QStringList{QStringLiteral("Return"), QStringLiteral("Space")} : QStringList{};
  }

 protected:
  QAccessibleInterface* makePart(int index) const override {
    return new CardPartAccessible(m_owner, m_row,
                                  index == 0 ? CardPartAccessible::Part::Handle : CardPartAccessible::Part::Delete);
  }
};

// The list of an ArrangeableList2: its children are its cards.
QAccessibleInterface* cardListFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<KitListView*>(object);
  auto* list = view ? qobject_cast<ArrangeableList2*>(view->parentWidget()) : nullptr;
  if (!list || list->view() != view) return nullptr;
  return new ItemViewAccessible(
      view, [list = QPointer<ArrangeableList2>(list)](int row) { return new CardAccessible(list, row); });
}

}  // namespace

ArrangeableList2::ArrangeableList2(const ChoiceData& data, std::function<void(const QStringList&)> onReorder,
                                   Options options, QWidget* parent)
    : QWidget(parent), m_onReorder(std::move(onReorder)), m_options(std::move(options)) {
  static const bool factoryInstalled = (QAccessible::installFactory(cardListFactory), true);
  Q_UNUSED(factoryInstalled);
  KitRows rows(data.size());
  m_keys.reserve(qsizetype(data.size()));
  for (const auto& [k, v] : data) {
    const auto* entry = json::asObject(v);
    // A card shows its key, or its "label" when the entry gives one (two cards may show one text).
    const auto* labelValue = entry ? entry->if_contains("label") : nullptr;
    const auto label = labelValue ? json::asStringView(*labelValue) : std::nullopt;
    // A label that is missing or not a string gives way to the key; an empty string counts as a
    // label and is shown as such.
    KitRow& r = rows.add(k, label.value_or(std::string_view(k.data(), k.size())));
    // A copy of the key is taken while rows still owns the buffer, as the buffer is moved into the
    // model after the loop. m_keys and the model's rows start in one order and must stay so.
    m_keys << rows.texts.sliced(r.keyAt, r.keyLength);
    if (entry) r.icon = json::stringOr(*entry, "icon");
  }
  m_model = new KitListModel(std::move(rows), false, this);
  m_view = new ArrangeableView(this, kCardHeight + 2 * kCardGap);
  auto* delegate = new KitDelegate(Look::Card, kCardHeight + 2 * kCardGap, bool(m_options.deleteCallback), m_view);
  // Read at each paint, so the delegate needs no notice when a drag starts or ends. The view is
  // the delegate's parent, so the pointer is good as long as the delegate lives.
  delegate->draggedRow = [view = m_view] { return view->dragRow(); };
  m_view->setItemDelegate(delegate);
  m_view->setModel(m_model);
  m_view->setObjectName(QStringLiteral("arrangeableList"));
  // The keys the cards answer: a list whose cards can be deleted says Delete too.
  QString hint = displayLocale().getWord(QStringLiteral("reorder_hint"));
  if (m_options.deleteCallback) hint += QLatin1Char(' ') + displayLocale().getWord(QStringLiteral("delete_hint"));
  m_view->setAccessibleDescription(hint);

  wrapView(this, m_view, {});
  connect(m_view, &KitListView::rowTapped, this, &ArrangeableList2::tap);
}

KitListView* ArrangeableList2::view() const { return m_view; }

QRect ArrangeableList2::handleRect(int row) const {
  const QRect r = m_view->rowRect(row);
  // The left end of the card over its full height, which is a larger target than the 24-pixel icon
  // drawn in it.
  return QRect(r.left() + kCardGap + 2, r.top() + kCardGap, kHandleWidth, r.height() - 2 * kCardGap);
}

QRect ArrangeableList2::deleteRect(int row) const {
  // An empty rectangle contains no point, so nothing can be hit in a list without deleting.
  if (!m_options.deleteCallback) return {};
  const QRect r = m_view->rowRect(row);
  const int right = r.right() - kCardGap - 2;
  // Covers the drawn button of 28 pixels and some room on both sides, 42 pixels in all, up to the
  // card's right edge.
  return QRect(right - kDeleteSize - 14, r.top() + kCardGap, kDeleteSize + 14, r.height() - 2 * kCardGap);
}

void ArrangeableList2::move(int from, int to) {
  const int n = int(m_keys.size());
  // Gaps run from 0 to n, rows from 0 to n - 1. The gaps from and from + 1 are the two edges of
  // the card itself, so a drop there changes nothing and the callback stays silent.
  if (from < 0 || from >= n || to < 0 || to > n || to == from || to == from + 1) return;
  // The list of keys wants the final place, not the gap: A, B, C with from 0 and to 2 becomes B,
  // A, C through move(0, 1). moveRow does the same sum, which keeps keys and rows in step.
  m_keys.move(from, from < to ? to - 1 : to);
  m_model->moveRow(from, to);
  if (!m_onReorder) return;
  try {
    // Called when both the keys and the cards are in the new order. An exception is logged and
    // goes no further, and the new order stays.
    m_onReorder(m_keys);
  } catch (const std::exception& e) {
    qCWarning(lcUi) << "reorder action failed:" << e.what();
  } catch (...) {
    qCWarning(lcUi) << "reorder action failed";
  }
}

void ArrangeableList2::tap(int row) {
  // The accessible actions and the view pass plain row numbers, so the range is checked here,
  // where the key is looked up.
  if (!m_options.tapCallback || row < 0 || row >= m_keys.size()) return;
  m_options.tapCallback(row, m_keys.at(row));
}

void ArrangeableList2::remove(int row) {
  if (!m_options.deleteCallback || row < 0 || row >= m_keys.size()) return;
  try {
    // Takes nothing out of the list itself: m_keys and the model stay as they are, and the
    // callback gets the row, its key and all the keys to act on.
    m_options.deleteCallback(row, m_keys.at(row), m_keys);
  } catch (const std::exception& e) {
    qCWarning(lcUi) << "delete action failed:" << e.what();
  } catch (...) {
    qCWarning(lcUi) << "delete action failed";
  }
}

}  // namespace zelmo
