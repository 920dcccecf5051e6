/*
 * Turns event records into readable rows and shows them in a list whose long texts can be moved
 * sideways. HistoryRecord reads a record by position and composes its time, title, detail and type
 * label. HistoryListModel keeps the records and makes a row's texts when they are first asked for,
 * then reuses them. The view holds the sideways offset of each moved row, and the delegate reads
 * it back while painting. Both measure with rowLayout, so the room a text is painted in and the
 * distance it can be moved agree.
 */
#include "ZelmoWidget/history/history_record.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <QHelpEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoWidget/kit/plain_tool_tip.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/equipment/point_types.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/reports/billing_periods.h"
#include "ZelmoLib/status/alert_codes.h"
#include "ZelmoLib/words/number_text.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

const QString kJoin = QStringLiteral(", ");

QString word(const QString& key) { return displayLocale().getWord(key); }

// The text of a value: a text unchanged, a whole number in digits, a real number in its
// shortest form with a fraction, true and false, nothing for null; maps and lists as JSON.
QString valueText(const bj::value& v) {
  switch (v.kind()) {
    case bj::kind::string:
      return json::toQ(v.get_string());
    case bj::kind::int64:
      return QString::number(v.get_int64());
    case bj::kind::uint64:
      return QString::number(v.get_uint64());
    case bj::kind::double_:
      return QString::fromStdString(doubleText(v.get_double()));
    case bj::kind::bool_:
      return v.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case bj::kind::null:
      return {};
    default:
      return json::writeQ(v);
  }
}

// A missing member and a null one both read as empty text.
QString member(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  return v ? valueText(*v) : QString();
}

// Accepts the boolean true and the exact text "true". Anything else, a number included, counts as
// a cleared flag.
bool isTrueFlag(const bj::value& v) {
  return (v.is_bool() && v.get_bool()) || (v.is_string() && v.get_string() == "true");
}

// The point's data; an empty map for a point the controller does not have.
bj::object pointData(const ZelmoController* c, const QString& id) {
  // Returns a copy, so the caller can go on reading it whatever happens to the model's own data.
  const auto data = c ? c->model().pointData(id) : nullptr;
  return data ? *data : bj::object{};
}

}  // namespace

// Groups attribute keys by how attributeList treats them: converted as a temperature, as a set
// point or by the point's own usage, or left out of the text. The sets are built at the first call
// and shared from then on.
const HistoryKeySets& HistoryKeySets::standard() {
  static const HistoryKeySets sets{{QStringLiteral("temp"), QStringLiteral("otemp")},
                                   {QStringLiteral("sb_csp"), QStringLiteral("sb_hsp"), QStringLiteral("csp"),
                                    QStringLiteral("hsp"), QStringLiteral("sp"), QStringLiteral("sp_r")},
                                   {QStringLiteral("av"), QStringLiteral("av_r")},
                                   {QStringLiteral("temp_limit"),
                                    QStringLiteral("limit"),
                                    QStringLiteral("range"),
                                    QStringLiteral("wtemp_limit"),
                                    QStringLiteral("csp_range"),
                                    QStringLiteral("hsp_range"),
                                    QStringLiteral("cwsp_range"),
                                    QStringLiteral("hwsp_range"),
                                    QStringLiteral("csp_limit"),
                                    QStringLiteral("hsp_limit"),
                                    QStringLiteral("off_dely"),
                                    QStringLiteral("name"),
                                    QStringLiteral("icon"),
                                    QStringLiteral("enotify"),
                                    QStringLiteral("notify"),
                                    QStringLiteral("off_duration"),
                                    QStringLiteral("limit_valid"),
                                    QStringLiteral("unit"),
                                    QStringLiteral("sub_unit"),
                                    QStringLiteral("csp_limit_valid"),
                                    QStringLiteral("hsp_limit_valid"),
                                    QStringLiteral("temp_limit_valid"),
                                    QStringLiteral("wtemp_limit_valid")}};
  return sets;
}

HistoryRecord::HistoryRecord(const ZelmoController* controller, bj::array record, const HistoryKeySets& keys)
    : m_controller(controller), m_record(std::move(record)), m_keys(keys) {}

// The filters and the row texts both read records through this method, so a filter value is
// compared with the same text that the row is made from. A position beyond the end of the record
// reads as empty.
QString HistoryRecord::element(const bj::array& record, std::size_t i) {
  const bj::value* v = json::at(record, i);
  if (!v) return {};
  if (const auto n = json::asInt(*v)) return QString::number(*n);
  return valueText(*v);
}

// Falls back to the identifier when there is no controller, no such point, or no name given as
// text, so the caller gets something to show for any non-empty identifier.
QString HistoryRecord::checkPointName(const ZelmoController* controller, const QString& id) {
  const auto name = json::getString(pointData(controller, id), "name");
  return name ? *name : id;
}

// Builds "label: value" pieces in the order of the detail map. Null values and hidden keys give no
// piece, so a detail made up of these alone comes back empty; text() relies on that to put a
// general phrase in its place.
QString HistoryRecord::attributeList(const bj::object& detail, const QString& target, bool screenNumbers) const {
  QStringList pieces;
  for (const auto& [k, v] : detail) {
    const QString key = json::toQ(k);
    if (v.is_null() || m_keys.hiddenKeys.contains(key)) continue;
    QString text = valueText(v);
    QString unit;
    const auto number = json::asNumber(v);
    // A value reads as a word of its own attribute (fan speed "H" is high, mode "H" heating),
    // or as it came when that attribute has no word for it.
    bool asWord = true;
    // The three numeric groups apply only when the value reads as a number. A non-numeric value
    // under one of these keys drops to the last branch and is treated as a word of its attribute.
    if (m_keys.tempKeys.contains(key) && number) {
      text = QString::fromStdString(doubleText(displayLocale().tempConvert(*number)));
      unit = QStringLiteral("DEG");
    } else if (m_keys.spKeys.contains(key) && number) {
      text = QString::fromStdString(doubleText(displayLocale().spConvert(*number)));
      unit = QStringLiteral("DEG");
    } else if (m_keys.avKeys.contains(key) && number) {
      // This group has no fixed unit: the target point's own data says whether the number is a
      // temperature to convert and which unit stands behind it. An unknown point leaves the number
      // unconverted.
      const bj::object point = pointData(m_controller, target);
      const double shown =
          json::stringOr(point, "usage") == QLatin1String("temp") ? displayLocale().tempConvert(*number) : *number;
      text = QString::fromStdString(doubleText(shown));
      unit = json::stringOr(point, "unit");
    } else {
      asWord = false;
      text = equip::attributeValueWord(key, text).value_or(text);
    }
    if (asWord) text = word(text);
    // Comes after conversion and word lookup, so that it works on the text that will be shown.
    if (screenNumbers) text = screenNumber(text);
    pieces << word(key) + QStringLiteral(": ") + withUnit(text, unit.isEmpty() ? QString() : word(unit));
  }
  return pieces.join(kJoin);
}

// The positions are 0 time stamp, 1 type, 2 action, 3 target, 4 detail and 5 operator. Title and
// time get their defaults first; the branches on type, and within it on action, then replace the
// title where needed and fill in the detail.
HistoryRowText HistoryRecord::text(bool screenNumbers) const {
  const QString stamp = element(m_record, 0);
  const QString type = element(m_record, 1);
  const QString action = element(m_record, 2);
  const QString target = element(m_record, 3);
  const QString op = element(m_record, 5);
  const bj::value* detailValue = json::at(m_record, 4);
  const bj::object* d = detailValue ? detailValue->if_object() : nullptr;
  // The detail as it came, for a rule that cannot read it.
  const QString plain = detailValue ? valueText(*detailValue) : QString();

  HistoryRowText row;
  // A stamp "20240315143005" gives "14" from position 8 and "30" from position 10, hence "14:30".
  // A stamp shorter than 12 characters is shown as it came.
  row.time = stamp.size() >= 12 ? stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) : stamp;
  row.typeLabel = word(type);
  row.title = word(action);
  const QString opWord = word(op);
  // Runs the given maker only when the detail is a map, which lets the makers take a reference
  // without checking. Any other detail is shown as plain text.
  auto needsMap = [&](auto&& make) { row.detail = d ? make(*d) : plain; };

  if (type == QLatin1String("system")) {
    if (action == QLatin1String("login_fail") || action == QLatin1String("login") ||
        action == QLatin1String("logout")) {
      // The operator joins the title for all three login actions. A detail is made for login_fail
      // alone; login and logout leave it empty.
      if (!opWord.isEmpty()) row.title += QStringLiteral(": ") + opWord;
      if (action == QLatin1String("login_fail"))
        needsMap([](const bj::object& m) { return word(member(m, "result")); });
    } else if (action == QLatin1String("find")) {
      needsMap([&](const bj::object& m) {
        return word(member(m, "dev")) + QStringLiteral(" (") + checkPointName(m_controller, target) + kJoin +
               word(member(m, "key")) + QLatin1Char(')');
      });
    } else if (action == QLatin1String("connect") || action == QLatin1String("disconnect")) {
      needsMap([&](const bj::object& m) {
        return word(member(m, "dev")) + QStringLiteral(": ") + checkPointName(m_controller, target);
      });
    } else if (action == QLatin1String("sys_start")) {
      needsMap([](const bj::object& m) { return word(member(m, "model")) + QLatin1Char(' ') + member(m, "ver"); });
    } else if (action == QLatin1String("not_registered")) {
      // Missing members stay in the list as empty pieces, so the four places keep their meaning:
      // without manu_id the text reads "name, , id, type".
      needsMap([](const bj::object& m) {
        return QStringList{member(m, "pro_name"), member(m, "manu_id"), member(m, "pro_id"), member(m, "pro_type")}
            .join(kJoin);
      });
    } else {
      // A map is shown as JSON, while a simple value may be a word key and is looked up. The same
      // fallback serves unknown func actions and unknown record types.
      row.detail = d ? plain : word(plain);
    }
  } else if (type == QLatin1String("func")) {
    if (action == QLatin1String("changeover")) {
      row.title = word(QStringLiteral("change_over"));
      needsMap([](const bj::object& m) { return word(QStringLiteral("exec")) + QLatin1Char(' ') + member(m, "exec"); });
    } else if (action == QLatin1String("interlock") || action == QLatin1String("scene") ||
               action == QLatin1String("schedule") || action == QLatin1String("em_stop")) {
      needsMap(
          [](const bj::object& m) { return word(QStringLiteral("exec")) + QStringLiteral(": ") + member(m, "exec"); });
    } else if (action == QLatin1String("em_stop_rel")) {
      needsMap([](const bj::object& m) { return member(m, "exec"); });
    } else if (action == QLatin1String("qor_calc")) {
      // This action shows no detail, whatever the record carries.
      row.detail.clear();
    } else {
      row.detail = d ? plain : word(plain);
    }
  } else if (type == QLatin1String("error") || type == QLatin1String("alert")) {
    row.title = checkPointName(m_controller, target);
    // The flags sit in a map under a key equal to the record's type, as in {"error": {"error":
    // true, "E5": true}}. There the first entry yields the plain word for error, and the second
    // replaces it with that word, a colon and the text of E5.
    const bj::object* flags = d ? json::getObject(*d, json::toStd(type)) : nullptr;
    if (!flags) {
      row.detail = plain;
    } else {
      // Each entry replaces the text before it: the last one says what the record is about
      // (a unit's general flag first, then its code, with its meaning where it has one).
      const bj::object point = pointData(m_controller, target);
      for (const auto& [k, flag] : *flags) {
        const QString name = json::toQ(k);
        // A flag that is not true reports the end of a condition, so it reads "clear: ..." even
        // when it is the general flag named like the type.
        if (!isTrueFlag(flag))
          row.detail = word(QStringLiteral("clear")) + QStringLiteral(": ") + flagText(type, name, point);
        else if (name == type)
          row.detail = word(name);
        else
          row.detail = word(type) + QStringLiteral(": ") + flagText(type, name, point);
      }
    }
  } else if (type == QLatin1String("cos") || type == QLatin1String("op")) {
    row.title = checkPointName(m_controller, target);
    if (!d) {
      row.detail = plain;
    } else {
      // An empty result means that nothing in the detail was fit to show; the row then says in
      // general words that attributes changed, instead of leaving a blank line.
      row.detail = attributeList(*d, target, screenNumbers);
      if (row.detail.isEmpty())
        row.detail =
            word(type == QLatin1String("cos") ? QStringLiteral("attr_changed") : QStringLiteral("attr_change"));
    }
    // Only "op" records name their operator here, after the detail; a "cos" record leaves it out.
    if (type == QLatin1String("op") && !opWord.isEmpty()) row.detail += QStringLiteral(" - ") + opWord;
  } else {
    row.detail = d ? plain : word(plain);
  }
  return row;
}

// ---- list ----------------------------------------------------------------------------------

HistoryListModel::HistoryListModel(std::weak_ptr<const ZelmoController> controller, QObject* parent)
    : QAbstractListModel(parent), m_controller(std::move(controller)) {}

// m_texts must have one slot for each record, because rowText() indexes both by row without a
// check. The swap happens between the begin and end of a model reset, so that views drop their old
// indexes.
void HistoryListModel::setRecords(std::vector<bj::array> records, bool withDate) {
  beginResetModel();
  m_withDate = withDate;
  m_records = std::move(records);
  m_texts.assign(m_records.size(), std::nullopt);
  m_made = 0;
  endResetModel();
}

int HistoryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_records.size()); }

// `row` must lie in range; data() checks this before calling. The returned reference stays good
// until the next setRecords(), since nothing else resizes or clears the slots.
const HistoryRowText& HistoryListModel::rowText(int row) const {
  auto& slot = m_texts[std::size_t(row)];
  if (!slot) {
    const bj::array& record = m_records[std::size_t(row)];
    // The locked pointer lives to the end of this statement and so keeps the controller alive
    // while the texts are made. If the controller is gone, null is passed and points appear under
    // their identifiers. The finished text is cached, so later name changes do not reach it before
    // setRecords() runs again.
    slot = HistoryRecord(m_controller.lock().get(), record).text();
    if (m_withDate) {
      // Uses the first eight characters of the stamp as the day. If they form no valid date, the
      // time stays without a prefix.
      const QDate day = QDate::fromString(HistoryRecord::element(record, 0).left(8), QStringLiteral("yyyyMMdd"));
      if (day.isValid()) slot->time = getMonthStringFormat(day) + slot->time;
    }
    ++m_made;
  }
  return *slot;
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const HistoryRowText& t = rowText(index.row());
  switch (role) {
    case TimeRole:
      return t.time;
    case TitleRole:
      return t.title;
    case DetailRole:
      return t.detail;
    case TypeRole:
      return t.typeLabel;
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      // Tool tips and screen readers get the whole text here, including what the painted row has
      // to cut or fade.
      return t.time + QLatin1Char(' ') + t.title + QLatin1Char('\n') + t.detail + QLatin1Char('\n') + t.typeLabel;
    default:
      return {};
  }
}

namespace {

// Gaps between a row's rectangle and its face: kMargin above and below, kSide left and right. The
// row's size hint adds kMargin twice, so changing it in one place alone would squeeze the face.
constexpr int kMargin = 4;
constexpr int kSide = 8;
// Width in pixels of the fade at an edge that hides more text.
constexpr int kFade = 14;

// Where the parts of a row stand.
struct RowLayout {
  QRectF face;
  QRect title, time, detail, pill;
};

// A wide row is 53 pixels high, which leaves a face of 45 and an inner height of 41, so two lines
// of 20 and a pill of 18. A narrow row is 83 high: a face of 75, an inner height of 71, three
// lines of 23, and a pill held at 20.
RowLayout rowLayout(const QRect& rowRect, const HistoryRowText& t, bool wide) {
  RowLayout l;
  l.face = QRectF(rowRect).adjusted(kSide, kMargin, -kSide, -kMargin);
  const QRect inner = l.face.toRect().adjusted(12, 2, -12, -2);
  const int lines = wide ? 2 : 3;
  const int lineHeight = inner.height() / lines;
  auto line = [&](int i) { return QRect(inner.left(), inner.top() + i * lineHeight, inner.width(), lineHeight); };
  // Measured with the same fonts that paint() uses; a different font here would let the time or
  // the type label be cut short.
  const int timeWidth = QFontMetrics(ZelmoStyle::tileTitle.font()).horizontalAdvance(t.time) + 4;
  const int pillWidth = QFontMetrics(ZelmoStyle::titleS.font()).horizontalAdvance(t.typeLabel) + 16;
  // Title and time.
  l.time = line(0);
  l.title = line(0);
  // The time keeps its full width and the title gives way, with a gap of 8 between them.
  l.title.setRight(l.title.right() - timeWidth - 8);
  // Detail, with the type pill beside it in a wide row or under it in a narrow one.
  l.detail = line(1);
  if (wide) l.detail.setRight(l.detail.right() - pillWidth - 8);
  const QRect pillLine = wide ? line(1) : line(2);
  const int pillHeight = std::min(pillLine.height() - 2, 20);
  l.pill = QRect(wide ? pillLine.right() - pillWidth : pillLine.left(), pillLine.center().y() - pillHeight / 2,
                 pillWidth, pillHeight);
  return l;
}

// How far a text is wider than its room.
int overflowOf(const QString& text, const QFont& font, const QRect& room) {
  // Zero when the text fits, which callers read as nothing to move.
  return std::max(0, QFontMetrics(font).horizontalAdvance(text) - room.width());
}

// Paints one row from the model's texts and the view's state. The view is also its parent, so the
// stored pointer lives as long as the delegate. The delegate must be used with a HistoryListModel
// directly, because paint() casts the model without a check.
class HistoryDelegate : public QStyledItemDelegate {
 public:
  explicit HistoryDelegate(HistoryListView* view) : QStyledItemDelegate(view), m_view(view) {}

  // The height does not depend on the index, as the view's uniform item sizes require.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {m_view->viewport()->width(), m_view->rowHeight() + 2 * kMargin};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const HistoryListModel*>(index.model());
    const HistoryRowText& t = model->rowText(index.row());
    const RowLayout l = rowLayout(option.rect, t, m_view->isWide());
    // Title and detail share one offset but each stops at its own end. With an offset of 50, a
    // title overflowing by 30 moves 30 while a detail overflowing by 80 moves 50.
    const int offset = m_view->textOffset(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    ControlPaint::raisedFace(*p, l.face, 8, ZelmoColors::background, false, true);
    scrolledText(p, l.title, t.title, ZelmoStyle::title.font(), ZelmoColors::fontBlack, offset);
    drawText(p, l.time, t.time, ZelmoStyle::tileTitle.font(), ZelmoColors::fontGray, Qt::AlignRight);
    scrolledText(p, l.detail, t.detail, ZelmoStyle::tileTitle.font(), ZelmoColors::fontGray, offset);
    p->setPen(Qt::NoPen);
    p->setBrush(ZelmoColors::inputArea);
    p->drawRoundedRect(l.pill, l.pill.height() / 2.0, l.pill.height() / 2.0);
    drawText(p, l.pill, t.typeLabel, ZelmoStyle::titleS.font(), ZelmoColors::fontBlack, Qt::AlignHCenter);
    // The keyboard's row.
    if (m_view->hasFocus() && m_view->currentIndex() == index) ControlPaint::focusRing(*p, l.face, 8);
    p->restore();
  }

 private:
  // For the time and the type label, which do not move sideways: text too long for its room ends
  // in an ellipsis.
  static void drawText(QPainter* p, const QRect& r, const QString& text, const QFont& font, const QColor& color,
                       Qt::Alignment align) {
    p->setFont(font);
    p->setPen(color);
    const QString shown = QFontMetrics(font).elidedText(ZelmoStyle::keepCodes(text), Qt::ElideRight, r.width());
    p->drawText(r, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
  }

  // A text in its room, moved left by the row's offset (as far as the text reaches); an edge
  // with more text beyond it fades out.
  static void scrolledText(QPainter* p, const QRect& r, const QString& given, const QFont& font, const QColor& color,
                           int offset) {
    // A long time text in a narrow row can use up the whole line and leave the title no room.
    if (r.width() <= 0) return;
    const QString text = ZelmoStyle::keepCodes(given);
    const int overflow = overflowOf(text, font, r);
    const int shift = std::clamp(offset, 0, overflow);
    p->save();
    p->setClipRect(r);
    p->setFont(font);
    p->setPen(color);
    // The rectangle is widened by the overflow and shifted left, so the full text is laid out; the
    // clip set above keeps it inside its room.
    p->drawText(QRect(r.left() - shift, r.top(), r.width() + overflow, r.height()),
                int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    // `x` is the clear end of the gradient, which grows to the background colour over kFade pixels
    // in the given direction.
    auto fade = [&](int x, bool towardsRight) {
      QLinearGradient g(x, 0, towardsRight ? x + kFade : x - kFade, 0);
      QColor clear = ZelmoColors::background;
      clear.setAlpha(0);
      g.setColorAt(0, clear);
      g.setColorAt(1, ZelmoColors::background);
      p->fillRect(QRect(towardsRight ? x : x - kFade, r.top(), kFade, r.height()), g);
    };
    if (shift > 0) fade(r.left() + kFade, false);
    // QRect::right() is the last pixel inside, hence the + 1. A room starting at 20 and 100 wide
    // has right() 119, so the fade starts at 106 and covers 106 to 119.
    if (shift < overflow) fade(r.right() + 1 - kFade, true);
    p->restore();
  }

  HistoryListView* m_view;
};

}  // namespace

HistoryListView::HistoryListView(std::weak_ptr<const ZelmoController> controller, QWidget* parent)
    : QListView(parent), m_model(new HistoryListModel(std::move(controller), this)) {
  setObjectName(QStringLiteral("historyList"));
  setModel(m_model);
  enableDragScroll(this);
  setItemDelegate(new HistoryDelegate(this));
  // Lets the view take one size hint for all rows instead of asking for each, which also spares
  // making the texts of rows not yet shown.
  setUniformItemSizes(true);
  setFrameShape(QFrame::NoFrame);
  // Nothing is ever selected; the keyboard's place is the current index alone, which the delegate
  // marks with a ring.
  setSelectionMode(QAbstractItemView::NoSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
  setAccessibleName(displayLocale().getWord(QStringLiteral("history")));
}

// Offsets and the dragged row are kept by row number, so they have to go before the records
// change, or they would apply to other records.
void HistoryListView::setRecords(std::vector<bj::array> records, bool withDate) {
  m_offsets.clear();
  m_dragRow = -1;
  m_model->setRecords(std::move(records), withDate);
}

// The larger overflow of title and detail sets the range, so the longer of the two can be read to
// its end. A row outside the model gives 0.
int HistoryListView::textOverflow(int row) const {
  if (row < 0 || row >= m_model->rowCount()) return 0;
  const HistoryRowText& t = m_model->rowText(row);
  const RowLayout l = rowLayout(visualRect(m_model->index(row, 0)), t, isWide());
  return std::max(overflowOf(t.title, ZelmoStyle::title.font(), l.title),
                  overflowOf(t.detail, ZelmoStyle::tileTitle.font(), l.detail));
}

// The stored offset may be too large after the window has grown, so it is limited on reading and
// left unchanged in the map. A stored 60 counts as 25 when the row now overflows by 25.
int HistoryListView::textOffset(int row) const {
  const auto it = m_offsets.constFind(row);
  return it == m_offsets.constEnd() ? 0 : std::min(*it, textOverflow(row));
}

// A positive `dx` moves the text left and uncovers its right end. From offset 10 with an overflow
// of 30, a step of 40 stops at 30. When the offset does not change, no repaint is asked for.
void HistoryListView::scrollText(int row, int dx) {
  if (row < 0 || row >= m_model->rowCount() || dx == 0) return;
  const int offset = std::clamp(textOffset(row) + dx, 0, textOverflow(row));
  if (offset == textOffset(row)) return;
  // Rows back at their start are removed, so the map holds only rows that are moved.
  if (offset == 0)
    m_offsets.remove(row);
  else
    m_offsets.insert(row, offset);
  viewport()->update(visualRect(m_model->index(row, 0)));
}

void HistoryListView::wheelEvent(QWheelEvent* e) {
  // Sideways: a horizontal wheel, or the vertical wheel with Shift.
  const QPoint delta = e->pixelDelta().isNull() ? e->angleDelta() / 2 : e->pixelDelta();
  // Pixel deltas are taken as they are; otherwise the angle is halved, so a usual wheel notch of
  // 120 moves 60 pixels.
  int dx = delta.x();
  if (dx == 0 && (e->modifiers() & Qt::ShiftModifier)) dx = delta.y();
  const int row = indexAt(e->position().toPoint()).row();
  // Without sideways motion, or over a row whose texts fit, the event goes on to the list's normal
  // scrolling.
  if (dx == 0 || row < 0 || textOverflow(row) == 0) {
    QListView::wheelEvent(e);
    return;
  }
  scrollText(row, -dx);
  e->accept();
}

void HistoryListView::mousePressEvent(QMouseEvent* e) {
  // Stays -1 for other buttons and for a press beside the rows, and mouseMoveEvent then leaves the
  // motion to the list.
  m_dragRow = e->button() == Qt::LeftButton ? indexAt(e->position().toPoint()).row() : -1;
  m_dragFrom = e->position().toPoint();
  m_dragging = false;
  QListView::mousePressEvent(e);
}

// A press becomes a sideways drag once it has moved at least the start distance and more across
// than down. With a distance of 10, a move of (12, 3) starts it and (12, 15) does not. Until then
// the base class gets the moves; afterwards they stay here, so that the list does not act on them
// too.
void HistoryListView::mouseMoveEvent(QMouseEvent* e) {
  if (m_dragRow >= 0 && (e->buttons() & Qt::LeftButton)) {
    const QPoint moved = e->position().toPoint() - m_dragFrom;
    if (!m_dragging && std::abs(moved.x()) >= QApplication::startDragDistance() &&
        std::abs(moved.x()) > std::abs(moved.y()))
      m_dragging = true;
    if (m_dragging) {
      // Dragging left gives a negative x and so a positive step, which makes the text follow the
      // pointer. The starting point is then renewed, so each move adds just its own distance.
      scrollText(m_dragRow, -moved.x());
      m_dragFrom = e->position().toPoint();
      e->accept();
      return;
    }
  }
  QListView::mouseMoveEvent(e);
}

void HistoryListView::mouseReleaseEvent(QMouseEvent* e) {
  m_dragRow = -1;
  m_dragging = false;
  QListView::mouseReleaseEvent(e);
}

// Left and Right move the current row's text by 40 pixels a press. If that row has no overflow,
// the keys keep their meaning in the base class.
void HistoryListView::keyPressEvent(QKeyEvent* e) {
  const int row = currentIndex().row();
  if ((e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) && row >= 0 && textOverflow(row) > 0) {
    scrollText(row, e->key() == Qt::Key_Right ? 40 : -40);
    e->accept();
    return;
  }
  QListView::keyPressEvent(e);
}

void HistoryListView::focusInEvent(QFocusEvent* e) {
  // The keyboard starts on the first row shown (also after the records were replaced).
  if (!currentIndex().isValid() && e->reason() != Qt::MouseFocusReason && m_model->rowCount() > 0) {
    // Looks just below the top edge at mid-width to find the row now visible there, so that focus
    // does not jump to the head of a scrolled list. Row 0 is used if nothing is found. NoUpdate
    // sets the current index without touching the selection.
    const QModelIndex first = indexAt(QPoint(viewport()->width() / 2, kMargin + 1));
    selectionModel()->setCurrentIndex(first.isValid() ? first : m_model->index(0, 0), QItemSelectionModel::NoUpdate);
  }
  QListView::focusInEvent(e);
}

void HistoryListView::paintEvent(QPaintEvent* e) {
  QListView::paintEvent(e);
  // With no row to stand on, the keyboard's place is the list itself.
  if (hasFocus() && !currentIndex().isValid()) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    ControlPaint::focusRing(p, QRectF(viewport()->rect()), 8);
  }
}

// Goes by the width of the whole window, not of the list, so a narrow list in a roomy window still
// uses the two-line layout.
bool HistoryListView::isWide() const { return window() && ZelmoMetrics::isRoomy(window()->width()); }

int HistoryListView::rowHeight() const { return isWide() ? 45 : 75; }

// A mere change of width also needs a new layout, because the size hint contains the viewport's
// width. The layout is scheduled, not done at once, so a run of resize events does not lay out the
// rows each time.
void HistoryListView::resizeEvent(QResizeEvent* e) {
  QListView::resizeEvent(e);
  // Rows change height and layout when the window crosses 680 pixels.
  if (const bool wide = isWide(); wide != m_wide || e->oldSize().width() != e->size().width()) {
    m_wide = wide;
    scheduleDelayedItemsLayout();
  }
}

// Tool tips are answered entirely here, and the event counts as handled even between or below the
// rows, where no text is shown.
bool HistoryListView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid())
      QToolTip::showText(help->globalPos(), plainToolTip(index.data(Qt::ToolTipRole).toString()), this);
    return true;
  }
  return QListView::viewportEvent(e);
}

}  // namespace zelmo
