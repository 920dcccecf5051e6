#include "ZelmoWidget/kit/popup_selector.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include "ZelmoLib/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/popup_layer.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

// The scroll wheel of the drum form: rows of a fixed height around a centre line; the
// wheel, a drag and Up/Down move it a row at a time and it always rests on a row. A tap
// (or Enter) takes the row on the centre line.
class WheelList : public QWidget {
 public:
  static constexpr int kRow = 40;
  static constexpr int kVisible = 5;

  WheelList(const PopupSelector::Entries& entries, const QString& at, QPointer<Observable<QString>> holder)
      : m_entries(entries), m_holder(std::move(holder)) {
    setObjectName(QStringLiteral("selectorDrum"));
    setAccessibleRole(this, QAccessible::List);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kRow * kVisible + 24);
    setMaximumWidth(420);
    setFont(ZelmoStyle::std.withWeight(500).font());
    for (size_t i = 0; i < m_entries.size(); ++i)
      if (m_entries[i].first == at) m_index = int(i);
  }
  int index() const { return m_index; }

 protected:
  void moveTo(int index) {
    m_index = qBound(0, index, int(m_entries.size()) - 1);
    update();
  }
  void wheelEvent(QWheelEvent* e) override {
    m_wheel += e->angleDelta().y();
    while (qAbs(m_wheel) >= 120) {
      moveTo(m_index + (m_wheel > 0 ? -1 : 1));
      m_wheel += m_wheel > 0 ? -120 : 120;
    }
    e->accept();
  }
  void mousePressEvent(QMouseEvent* e) override {
    m_pressY = e->position().y();
    m_pressIndex = m_index;
    m_dragged = false;
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const double dy = e->position().y() - m_pressY;
    if (qAbs(dy) > 4) m_dragged = true;
    if (m_dragged) moveTo(m_pressIndex - int(std::lround(dy / kRow)));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!m_dragged && rect().contains(e->position().toPoint())) take();
  }
  void keyPressEvent(QKeyEvent* e) override {
    switch (e->key()) {
      case Qt::Key_Up: moveTo(m_index - 1); return;
      case Qt::Key_Down: moveTo(m_index + 1); return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space: take(); return;
      default: QWidget::keyPressEvent(e);
    }
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double mid = height() / 2.0;
    QColor band = ZelmoColors::active;
    band.setAlpha(hasFocus() ? 48 : 32);
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    p.drawRoundedRect(QRectF(8, mid - kRow / 2.0, width() - 16, kRow), 5, 5);
    p.setFont(font());
    for (int i = 0; i < int(m_entries.size()); ++i) {
      const int d = i - m_index;
      if (qAbs(d) > kVisible / 2) continue;
      QColor ink = d == 0 ? ZelmoColors::fontBlack : ZelmoColors::fontGray;
      ink.setAlphaF(d == 0 ? 1.0f : qAbs(d) == 1 ? 0.75f : 0.4f);
      p.setPen(ink);
      p.drawText(QRectF(0, mid - kRow / 2.0 + d * kRow, width(), kRow), Qt::AlignCenter,
                 rsys().getWord(m_entries[size_t(i)].second));
    }
  }

 private:
  void take() {
    if (m_index < 0 || m_index >= int(m_entries.size())) return;
    const QString key = m_entries[size_t(m_index)].first;
    if (m_holder) m_holder->set(key);
    Navigator::pop(this, key);
  }

  PopupSelector::Entries m_entries;
  QPointer<Observable<QString>> m_holder;
  int m_index = 0;
  int m_wheel = 0;
  double m_pressY = 0;
  int m_pressIndex = 0;
  bool m_dragged = false;
};

}  // namespace

PopupSelector::PopupSelector(const QString& initialKey, Entries entries, Options options, QWidget* parent)
    : QAbstractButton(parent),
      m_entries(std::move(entries)),
      m_options(std::move(options)),
      m_menuKey(initialKey),
      m_drumKey(initialKey) {
  if (m_options.drum && !m_options.selectedKey) {
    m_own = std::make_unique<Observable<QString>>(initialKey);
    m_options.selectedKey = m_own.get();
  }
  setObjectName(QStringLiteral("popupSelector"));
  setAccessibleRole(this, QAccessible::ComboBox);
  setFont(ZelmoStyle::std.font());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(m_options.width ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
  if (m_options.width) setFixedWidth(*m_options.width);
  connect(this, &QAbstractButton::clicked, this, [this] { openChooser(); });
  if (m_options.selectedKey) {
    // Each change moves the drum key (and the drum form's box); the menu form keeps its own.
    connect(m_options.selectedKey, &ObservableBase::changed, this, [this] {
      m_drumKey = m_options.selectedKey->value();
      refreshText();
    });
  }
  refreshText();
}

PopupSelector::Entries PopupSelector::entriesOf(const boost::json::object& data) {
  Entries entries;
  for (const auto& member : data) {
    const auto* row = member.value().if_object();
    entries.emplace_back(QString::fromUtf8(member.key().data(), qsizetype(member.key().size())),
                         row ? json::getString(*row, "label").value_or(QString()) : QString());
  }
  return entries;
}

const QString* PopupSelector::labelOf(const QString& key) const {
  for (const auto& [k, label] : m_entries)
    if (k == key) return &label;
  return nullptr;
}

QString PopupSelector::shownText() const {
  if (m_options.drum) {
    const QString* label = labelOf(m_options.selectedKey->value());
    return label ? *label : QString();  // the drum form shows the label as it is
  }
  const QString* label = labelOf(m_menuKey);
  return label ? rsys().getWord(*label) : QString();
}

void PopupSelector::refreshText() {
  setText(shownText());
  updateGeometry();
  update();
}

QSize PopupSelector::sizeHint() const {
  const int w = m_options.width ? *m_options.width : QFontMetrics(font()).horizontalAdvance(text()) + 20 + 16;
  return {qMax(w, 60), 32};
}

QSize PopupSelector::minimumSizeHint() const { return {m_options.width ? *m_options.width : 60, 32}; }

void PopupSelector::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Down || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void PopupSelector::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  ControlPaint::flatFace(p, box, 5, ZelmoColors::disable);
  if (underMouse() || isDown()) {
    QColor hover = ZelmoColors::fontGray;
    hover.setAlpha(isDown() ? 70 : 45);
    p.setBrush(hover);
    p.drawRoundedRect(box, 5, 5);
  }
  if (hasFocus()) ControlPaint::focusRing(p, box, 5);
  p.setFont(font());
  p.setPen(ZelmoColors::fontBlack);
  const QRectF inner = box.adjusted(10, 0, -10, 0);
  p.drawText(inner, Qt::AlignCenter, QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(inner.width())));
}

Route* PopupSelector::openChooser() {
  if (m_entries.empty()) return nullptr;
  if (!m_options.drum) {
    std::vector<MenuRow> rows;
    for (const auto& [key, label] : m_entries)
      rows.push_back({.kind = MenuRow::Kind::Entry, .key = key, .text = rsys().getWord(label)});
    const int width = m_options.width.value_or(-1);
    Route* route = openAnchoredMenu(this, rows, {.chosenKey = m_menuKey, .width = width});
    if (!route) return nullptr;
    [](QPointer<PopupSelector> self, Route* route) -> QCoro::Task<void> {
      const RouteResult result = co_await route->result();
      if (!self || !result) co_return;
      const QString key = result->toString();
      self->m_menuKey = key;
      self->refreshText();
      if (self->m_options.selectedKey) self->m_options.selectedKey->set(key);
      if (self && self->m_options.onSelected) self->m_options.onSelected(key);
    }(QPointer<PopupSelector>(this), route);
    return route;
  }
  Navigator* nav = Navigator::of(this);
  if (!nav) return nullptr;
  QPointer<Observable<QString>> holder(m_options.selectedKey);
  const Entries entries = m_entries;
  const QString at = m_drumKey;
  // Not awaited: the wheel writes the holder itself, and the sheet is the top entry now.
  showSafeModalBottomSheet({.context = this,
                            .builder = [holder, entries, at](QWidget*) -> QWidget* {
                              // The wheel at a readable width in the middle of the sheet.
                              auto* box = new QWidget;
                              auto* row = new QHBoxLayout(box);
                              row->setContentsMargins(8, 8, 8, 8);
                              row->addWidget(new WheelList(entries, at, holder));
                              return box;
                            },
                            .backgroundColor = ZelmoColors::background});
  return nav->top();
}

}  // namespace zelmo
