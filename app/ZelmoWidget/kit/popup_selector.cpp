/*
 * Shows the label of one key in a grey box and opens a menu, or a sheet with a wheel, to change
 * it. The choice comes back by two ways: the menu's result is stored as the menu key and then
 * written to the holder, while the wheel writes the holder itself and the holder's change signal
 * brings the drum key and the text up to date. So a change made to the holder elsewhere reaches
 * the drum form's box but not the menu form's.
 */
#include "ZelmoWidget/kit/popup_selector.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/drum_picker.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/popup_layer.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

PopupSelector::PopupSelector(const QString& initialKey, Entries entries, Options options, QWidget* parent)
    : QAbstractButton(parent),
      m_entries(std::move(entries)),
      m_options(std::move(options)),
      m_menuKey(initialKey),
      m_drumKey(initialKey) {
  // The wheel needs a holder to write to, so the drum form makes one when none is given, starting
  // at the same key.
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
  // The font must be set by now, as the width is measured with it. It is measured once: the
  // entries do not change after construction.
  if (m_options.width) setFixedWidth(boxWidth());
  connect(this, &QAbstractButton::clicked, this, [this] { openChooser(); });
  if (m_options.selectedKey) follow(m_options.selectedKey);
  refreshText();
}

void PopupSelector::follow(Observable<QString>* holder) {
  // `m_selected` becomes null when the holder is destroyed, unlike the bare pointer in
  // `m_options`, so later code has to go by it. The connection ends with the holder too, which
  // keeps the captured pointer valid whenever the lambda runs.
  m_selected = holder;
  // Each change moves the drum key (and the drum form's box); the menu form keeps its own.
  connect(holder, &ObservableBase::changed, this, [this, holder] {
    m_drumKey = holder->value();
    refreshText();
  });
}

Observable<QString>* PopupSelector::drumHolder() {
  if (!m_selected) {
    // Once the given holder has gone, the new one starts at the last key its signal brought, kept
    // in `m_drumKey`.
    m_own = std::make_unique<Observable<QString>>(m_drumKey);
    follow(m_own.get());
  }
  return m_selected;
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

// The pointer leads into `m_entries` and tells an unknown key (null) from an empty label; the
// first of equal keys wins.
const QString* PopupSelector::labelOf(const QString& key) const {
  for (const auto& [k, label] : m_entries)
    if (k == key) return &label;
  return nullptr;
}

QString PopupSelector::shownText() const {
  if (m_options.drum) {
    const QString* label = labelOf(m_selected ? m_selected->value() : m_drumKey);
    return label ? *label : QString();  // the drum form shows the label as it is
  }
  const QString* label = labelOf(m_menuKey);
  return label ? displayLocale().getWord(*label) : QString();
}

void PopupSelector::refreshText() {
  // Kept because `setText` replaces it: the name event is sent only for a text that really
  // differs.
  const QString before = text();
  setText(shownText());
  // Screen readers hear the choice in the name.
  if (QAccessible::isActive() && before != text()) {
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
  }
  updateGeometry();
  update();
}

int PopupSelector::boxWidth() const {
  // The width asked for, widened to the longest choice: a label is never cut ("December (to date)").
  int widest = 0;
  const QFontMetrics fm(font());
  for (const auto& [key, label] : m_entries)
    widest = qMax(widest, fm.horizontalAdvance(m_options.drum ? label : displayLocale().getWord(label)));
  // Painting insets the text by 10 on each side, and 4 are spare: a longest label of 90 with 80
  // asked for gives 114. A width must have been given, as it is dereferenced here; the callers
  // check that first.
  return qMax(*m_options.width, widest + 20 + 4);
}

QSize PopupSelector::sizeHint() const {
  const int w = m_options.width ? boxWidth() : QFontMetrics(font()).horizontalAdvance(text()) + 20 + 16;
  return {qMax(w, 60), 32};
}

QSize PopupSelector::minimumSizeHint() const { return {m_options.width ? boxWidth() : 60, 32}; }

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
      rows.push_back({.kind = MenuRow::Kind::Entry, .key = key, .text = displayLocale().getWord(label)});
    const int width = m_options.width.value_or(-1);
    Route* route = openAnchoredMenu(this, rows, {.chosenKey = m_menuKey, .width = width});
    if (!route) return nullptr;
    [](QPointer<PopupSelector> self, Route* route) -> QCoro::Task<void> {
      const RouteResult result = co_await route->result();
      if (!self || !result) co_return;
      const QString key = result->toString();
      self->m_menuKey = key;
      self->refreshText();
      // A listener of the holder may destroy the selector during this call, hence the second look
      // at `self` below; the key is a local copy, so it outlasts that.
      if (self->m_selected) self->m_selected->set(key);
      if (self && self->m_options.onSelected) self->m_options.onSelected(key);
    }(QPointer<PopupSelector>(this), route);
    return route;
  }
  Navigator* nav = Navigator::of(this);
  if (!nav) return nullptr;
  ChoiceData data;
  for (const auto& [key, label] : m_entries)
    data[key.toStdString()] = boost::json::object{{"label", label.toStdString()}};
  // Not awaited: the drum writes the holder itself, and the sheet is the top entry now.
  launch([](QCoro::Task<std::optional<QString>> sheet) -> QCoro::Task<void> {
    // The sheet's own result is ignored, as the selector learns of the choice through the holder's
    // signal.
    co_await sheet;
  }(DrumSelector::open(this, m_drumKey, std::move(data), drumHolder())));
  Route* route = nav->top();
  if (auto* wheel = route ? route->findChild<DrumPicker*>() : nullptr)
    wheel->setObjectName(QStringLiteral("selectorDrum"));
  return route;
}

}  // namespace zelmo
