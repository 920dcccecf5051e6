/*
 * Sifts a day's event entries by four filter lists and builds the collapsible tile around one such
 * list. tickedValues reads the ticked keys out of a selection, and targetFilterOf turns target
 * labels into the point identifiers that records are compared by. HistoryFilters::kept brings an
 * entry into record form first and then tests it by position. The tile stands apart from that
 * path: it wraps a list handed to it, shows or hides it, and asks a callback for its summary text.
 */
#include "ZelmoWidget/history/history_filter.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/history/history_record.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/list_rows.h"
#include "ZelmoWidget/kit/lists.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

// The wrapped form has the six positions that passes() and HistoryRecord read, with the entry at
// index 4. Its type, action, target and operator are empty, so it gets through only while all four
// filter lists are empty.
bj::array historyRecordOf(const bj::value& entry) {
  if (const auto* a = entry.if_array()) return *a;
  return bj::array{"", "", "", "", entry, ""};
}

// Index 0 (the time stamp) and index 4 (the detail) take no part in filtering. With type {"op",
// "cos"} and the other lists empty, a record of type "op" passes and one of type "system" does
// not.
bool HistoryFilters::passes(const bj::array& record) const {
  const auto holds = [&record](const QStringList& list, std::size_t i) {
    if (list.isEmpty()) return true;
    const QString v = HistoryRecord::element(record, i);
    return !v.isEmpty() && list.contains(v);
  };
  return holds(type, 1) && holds(action, 2) && holds(target, 3) && holds(operators, 5);
}

std::vector<bj::array> HistoryFilters::kept(const bj::array& day, bool reverse) const {
  std::vector<bj::array> out;
  out.reserve(day.size());
  for (const auto& entry : day) {
    // A copy is tested and moved into the result, so the day itself is left as it came.
    bj::array record = historyRecordOf(entry);
    if (passes(record)) out.push_back(std::move(record));
  }
  if (reverse) std::reverse(out.begin(), out.end());
  return out;
}

QStringList tickedValues(const bj::object& options, const SelectionMap& selection) {
  QStringList out;
  for (const auto& [k, v] : options) {
    const QString key = json::toQ(k);
    if (selection.value(key)) out << key;
  }
  // Keys that are ticked but no longer offered still count; without this pass a filter would lose
  // them as soon as the options change.
  for (auto it = selection.cbegin(); it != selection.cend(); ++it)
    if (it.value() && !out.contains(it.key())) out << it.key();
  return out;
}

// Labels {"Lobby", "p9"}, with p1 and p4 both named "Lobby" and no point named "p9", give {p1, p4,
// p9}.
QStringList targetFilterOf(const ZelmoController* c, const QStringList& labels) {
  // One walk over the point list, whatever the number of labels ticked: label -> the points
  // of that name, in list order.
  QHash<QString, QStringList> named;
  // Each label is entered before the walk, so a find() on a point's name also tells whether that
  // name was asked for.
  for (const QString& label : labels) named.insert(label, {});
  if (c && !labels.isEmpty())
    for (const QString& id : c->model().pointIdList())
      if (const auto data = c->model().pointData(id))
        if (const auto name = json::getString(*data, "name"))
          if (const auto it = named.find(*name); it != named.end()) it->append(id);
  QStringList out;
  // Keeps an identifier from being listed twice, for instance when a label is repeated or equals
  // an identifier already taken.
  QSet<QString> taken;
  const auto take = [&](const QString& id) {
    if (!taken.contains(id)) {
      taken.insert(id);
      out << id;
    }
  };
  for (const QString& label : labels) {
    const QStringList ids = named.value(label);
    for (const QString& id : ids) take(id);
    // A target the point list lacks is offered under its identifier, which stands for itself.
    if (ids.isEmpty()) take(label);
  }
  return out;
}

// ---- tile ----------------------------------------------------------------------------------

namespace {

// The head of a filter tile (its title over what is ticked): a tap, Space or Enter opens or
// closes the tile; screen readers know it as a button named by the title.
class FilterHead : public QAbstractButton {
 public:
  FilterHead(const QString& title, std::function<void()> onTap) {
    setAccessibleRole(this, QAccessible::PushButton);
    setObjectName(QStringLiteral("filterHead"));
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [fn = std::move(onTap)] { fn(); });
  }

 protected:
  // The title and summary are child labels that paint themselves; the button itself adds nothing
  // but the focus ring.
  void paintEvent(QPaintEvent*) override {
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ControlPaint::focusRing(p, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // QAbstractButton handles Space by itself, while Return and Enter are added here. Auto-repeat
    // is excluded so that holding the key down does not flip the tile open and shut.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
      e->accept();
      click();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }
};

}  // namespace

// `changed` is kept as a reference and must outlive the tile. The list is hidden and made a child
// at once, so it has an owner until build() places it in the body.
ExpandFilterTile::ExpandFilterTile(const QString& titleKey, std::function<QString()> summary, Observable<int>& changed,
                                   MultiSelection* list, QWidget* parent)
    : ZelmoWidget(parent), m_titleKey(titleKey), m_summary(std::move(summary)), m_changed(changed), m_list(list) {
  setObjectName(QStringLiteral("filterTile:") + titleKey);
  if (m_list) {
    m_list->hide();
    m_list->setParent(this);
    // The list is named by the filter it sets.
    nameByLabel(m_list->view(), displayLocale().getWord(titleKey));
  }
}

// May be called before build(): the head and body are still null then, and build() applies the
// stored state to them.
void ExpandFilterTile::setExpanded(bool expanded) {
  m_expanded = expanded;
  if (m_body) m_body->setVisible(expanded);
  if (m_head) setAccessibleExpanded(m_head, expanded);
}

QString ExpandFilterTile::subtitle() const { return m_subtitle ? m_subtitle->text() : QString(); }

QWidget* ExpandFilterTile::build() {
  ZelmoWidget::build();
  auto* tile = new QWidget;
  auto* col = new QVBoxLayout(tile);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* head = new FilterHead(displayLocale().getWord(m_titleKey), [this] { setExpanded(!m_expanded); });
  m_head = head;
  setAccessibleExpanded(head, m_expanded);
  auto* texts = new QVBoxLayout(head);
  texts->setContentsMargins(16, 8, 16, 8);
  texts->setSpacing(ZelmoMetrics::gapHairline);
  auto* title = ZelmoStyle::text(displayLocale().getWord(m_titleKey), ZelmoStyle::tileTitle, ZelmoColors::fontBlack);
  title->setObjectName(QStringLiteral("tileTitle"));
  texts->addWidget(title);
  m_subtitle = ZelmoStyle::text(QString(), ZelmoStyle::message, ZelmoColors::fontGray);
  m_subtitle->setObjectName(QStringLiteral("tileSubtitle"));
  m_subtitle->setWordWrap(true);
  texts->addWidget(m_subtitle);
  col->addWidget(head);
  // The body wraps the list, so that opening and closing the tile hides the list together with its
  // margins.
  m_body = new QWidget;
  m_body->setObjectName(QStringLiteral("tileBody"));
  auto* bodyBox = new QVBoxLayout(m_body);
  bodyBox->setContentsMargins(0, 8, 0, 8);
  if (m_list) {
    // Centred, unless the content takes the whole row (a list's rows span the tile).
    bodyBox->addWidget(m_list, 0, spansRow(m_list) ? Qt::Alignment() : Qt::AlignHCenter);
    m_list->show();
  }
  col->addWidget(m_body);
  m_body->setVisible(m_expanded);
  // The number carried by `changed` is ignored; a change merely means that the summary has to be
  // asked for again. An empty summary shows as a dash, which keeps the line from standing blank.
  bind(m_changed, [this](const int&) {
    const QString s = m_summary ? m_summary() : QString();
    m_subtitle->setText(s.isEmpty() ? QStringLiteral("\u2014") : s);
  });
  return new Frame({tile}, {.margin = QMargins(0, 4, 0, 4)});
}

}  // namespace zelmo
