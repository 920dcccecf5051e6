#include "ZelmoWidget/kit/built_widget.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "ZelmoLib/logging.h"

namespace zelmo {

namespace {

QList<QWidget*> childWidgets(QWidget* w) {
  QList<QWidget*> out;
  for (QObject* o : w->children())
    if (o->isWidgetType()) {
      auto* c = static_cast<QWidget*>(o);
      if (!c->isWindow()) out << c;
    }
  return out;
}

QString placeKey(const QWidget* w) {
  const QString name = w->objectName();
  return name.isEmpty() ? QStringLiteral("#") + QLatin1String(w->metaObject()->className())
                        : QStringLiteral("@") + name;
}

template <class Edit>
void carryTextCursor(Edit* from, Edit* to) {
  if (from->toPlainText() != to->toPlainText()) return;
  QTextCursor c = to->textCursor();
  c.setPosition(from->textCursor().anchor());
  c.setPosition(from->textCursor().position(), QTextCursor::KeepAnchor);
  to->setTextCursor(c);
}

void carryOne(QWidget* from, QWidget* to, QWidget* focus) {
  if (from == focus) {
    if (auto* a = qobject_cast<QLineEdit*>(from)) {
      auto* b = qobject_cast<QLineEdit*>(to);
      if (b && a->text() == b->text()) {
        if (a->hasSelectedText()) {
          // Keep the selection's direction: the cursor stays at the end it was at.
          const int start = a->selectionStart(), len = a->selectionLength();
          if (a->cursorPosition() == start)
            b->setSelection(start + len, -len);
          else
            b->setSelection(start, len);
        } else {
          b->setCursorPosition(a->cursorPosition());
        }
      }
    } else if (auto* a = qobject_cast<QPlainTextEdit*>(from)) {
      carryTextCursor(a, qobject_cast<QPlainTextEdit*>(to));
    } else if (auto* a = qobject_cast<QTextEdit*>(from)) {
      carryTextCursor(a, qobject_cast<QTextEdit*>(to));
    }
    to->setFocus(Qt::OtherFocusReason);
  }
  if (auto* a = qobject_cast<QAbstractScrollArea*>(from)) {
    const QPoint offset(a->horizontalScrollBar()->value(), a->verticalScrollBar()->value());
    if (!offset.isNull()) scrollToOffset(static_cast<QAbstractScrollArea*>(to), offset);
  }
  if (auto* a = dynamic_cast<PlaceState*>(from))
    if (auto* b = dynamic_cast<PlaceState*>(to)) b->restorePlaceState(a->placeState());
}

void carry(QWidget* from, QWidget* to, QWidget* focus) {
  if (from == to || from->metaObject() != to->metaObject()) return;
  carryOne(from, to, focus);
  QHash<QString, QList<QWidget*>> next;
  for (QWidget* c : childWidgets(to)) next[placeKey(c)] << c;
  QHash<QString, int> seen;
  for (QWidget* c : childWidgets(from)) {
    const QString key = placeKey(c);
    const int i = seen[key]++;
    const auto it = next.constFind(key);
    if (it != next.constEnd() && i < it->size()) carry(c, it->at(i), focus);
  }
}

// One pending scroll request per area: a later one replaces it.
class ScrollRequest : public QObject {
 public:
  ScrollRequest(QAbstractScrollArea* area, QPoint offset) : QObject(area), m_area(area), m_offset(offset) {
    setObjectName(QStringLiteral("zelmoScrollRequest"));
    connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollRequest::apply);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollRequest::apply);
    connect(area->verticalScrollBar(), &QScrollBar::sliderPressed, this, &QObject::deleteLater);
    connect(area->horizontalScrollBar(), &QScrollBar::sliderPressed, this, &QObject::deleteLater);
    apply();
  }
  void apply() {
    auto* h = m_area->horizontalScrollBar();
    auto* v = m_area->verticalScrollBar();
    h->setValue(m_offset.x());
    v->setValue(m_offset.y());
    if (h->value() == m_offset.x() && v->value() == m_offset.y()) deleteLater();
  }

 private:
  QAbstractScrollArea* m_area;
  QPoint m_offset;
};

}  // namespace

void carryPlaceState(QWidget* from, QWidget* to) {
  if (!from || !to) return;
  QWidget* focus = QApplication::focusWidget();
  if (focus && !from->isAncestorOf(focus) && focus != from) focus = nullptr;
  carry(from, to, focus);
}

void scrollToOffset(QAbstractScrollArea* area, QPoint offset) {
  if (!area) return;
  delete area->findChild<QObject*>(QStringLiteral("zelmoScrollRequest"), Qt::FindDirectChildrenOnly);
  new ScrollRequest(area, offset);
}

// ---- BuiltWidget -------------------------------------------------------------------------

BuiltWidget::BuiltWidget(QWidget* parent)
    : QWidget(parent), m_ref(this, [this] { scheduleRebuild(); }), m_layout(new QVBoxLayout(this)) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
}

BuiltWidget::~BuiltWidget() { m_ref.beginBuild(); }

void BuiltWidget::ensureBuilt() {
  if (m_buildCount == 0 && !m_inBuild) runBuild();
}

bool BuiltWidget::event(QEvent* e) {
  if (e->type() == QEvent::Polish) ensureBuilt();
  return QWidget::event(e);
}

void BuiltWidget::scheduleRebuild() {
  if (m_pending || m_buildCount == 0) return;
  m_pending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_pending = false;
        runBuild();
      },
      Qt::QueuedConnection);
}

void BuiltWidget::runBuild() {
  m_ref.beginBuild();
  m_inBuild = true;
  QWidget* next = build();
  m_inBuild = false;
  ++m_buildCount;
  install(next);
}

void BuiltWidget::install(QWidget* next) {
  if (next == m_content) return;
  QWidget* old = m_content;
  m_content = next;
  if (next) {
    m_layout->addWidget(next);
    next->show();
  }
  if (!old) return;
  carryPlaceState(old, next);
  reclaim(old);
  m_layout->removeWidget(old);
  old->hide();
  // Deleted later: the rebuild may run inside a handler of a widget of the old content.
  old->setParent(nullptr);
  old->deleteLater();
}

void BuiltWidget::reclaim(QWidget*) {}

void BuiltWidget::takeBack(QWidget* w, QWidget* oldContent) {
  if (!w || !oldContent || !oldContent->isAncestorOf(w)) return;
  w->hide();
  w->setParent(this);
}

}  // namespace zelmo
