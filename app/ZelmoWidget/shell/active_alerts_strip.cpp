/*
 * Shows live alerts as a strip of rows and as a count on a title bar, both fed by an ActiveAlerts
 * object. The strip builds its rows from the entries, while its heading, height and visibility
 * follow the count. The count mark starts without alerts, searches its window when its parent bar
 * is shown, and then follows what it found. Pressing it puts a new strip in a sheet, whose rows
 * close that sheet and then go through the same static open as the rows of the home strip.
 * Process-wide opener functions decide what open does.
 */
#include "ZelmoWidget/shell/active_alerts_strip.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/file_dates.h"
#include "ZelmoWidget/equipment/value_icon.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/keyed_region.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/sheet_routes.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"
#include "ZelmoWidget/kit/zelmo_page_with_side_menu.h"

namespace zelmo {

namespace {
constexpr int kAlertRowHeight = 30;
constexpr int kShownRows = 4;  // more scroll

// Gives a reference to one function shared by the whole process, empty until setPointOpener
// assigns through it. Being a local static, it is built at first use, so a setter may run at any
// point during start-up.
ActiveAlertsStrip::Opener& pointOpener() {
  static ActiveAlertsStrip::Opener opener;
  return opener;
}

ActiveAlertsStrip::Opener& siteOpener() {
  static ActiveAlertsStrip::Opener opener;
  return opener;
}
}  // namespace

// The font is set here because sizeHint measures with it and paintEvent draws with it; the two
// must agree for the text to fit.
ActiveAlertRow::ActiveAlertRow(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFont(ZelmoStyle::std.font());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Lists errors before alerts. For a site both are word keys and get translated; for a point a
// filled `shown` wins outright, and without it error codes stay as they are while alert keys
// become words.
QString ActiveAlertRow::flagsText(const ActiveAlert& a) {
  QStringList parts;
  if (a.kind == ActiveAlert::Kind::Site) {
    for (const QString& k : a.errors + a.alerts) parts << displayLocale().getWord(k);
  } else if (!a.shown.isEmpty()) {
    parts << a.shown;  // codes as sent, with their meaning where they have one
  } else {
    parts << a.errors;
    for (const QString& k : a.alerts) parts << displayLocale().getWord(k);
  }
  return parts.join(QStringLiteral(", "));
}

// Gives the time alone for today and date with time for any other day. An alert already present at
// the start gets the "before" wording, since its true beginning is not known.
QString ActiveAlertRow::sinceText(const ActiveAlert& a) {
  const QString when = a.since.date() == QDate::currentDate()
                           ? a.since.toString(QStringLiteral("HH:mm"))
                           : filedates::dateTimeText(a.since, displayLocale().language);
  return displayLocale()
      .getWord(a.seenAtStart ? QStringLiteral("alert_since_before") : QStringLiteral("alert_since"))
      .arg(when);
}

// Builds the sentence once and stores it as the button's text, which sizeHint and paintEvent read
// back. The tooltip carries it in full for rows too narrow to show it.
void ActiveAlertRow::setAlert(const ActiveAlert& alert) {
  m_alert = alert;
  const QString text =
      alert.name + QStringLiteral(": ") + flagsText(alert) + QStringLiteral(" (") + sinceText(alert) + QLatin1Char(')');
  setText(text);
  setAccessibleName(text);
  setToolTip(text);
  update();
}

// paintEvent uses 8 + 18 + 8 = 34 pixels left of the text and 8 right of it, 42 in all, so 48
// leaves 6 to spare and the text is not elided at this width.
QSize ActiveAlertRow::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 48, kAlertRowHeight}; }

void ActiveAlertRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // One error is enough for the error colours, even when alerts are set too.
  const bool error = !m_alert.errors.isEmpty();
  // The 2 pixels taken off above and below leave a visible gap of 4 between the faces of rows that
  // touch.
  const QRectF face = QRectF(rect()).adjusted(1, 2, -1, -2);
  p.setPen(Qt::NoPen);
  p.setBrush(isDown() ? (error ? chipcolors::errorBg.darker(110) : chipcolors::alertBg.darker(110))
                      : (error ? chipcolors::errorBg : chipcolors::alertBg));
  p.drawRoundedRect(face, 6, 6);
  if (hasFocus()) ControlPaint::focusRing(p, face, 6);
  const QColor fg = error ? ZelmoColors::alert : chipcolors::alertFg;
  const int icon = 18;
  p.drawPixmap(QPointF(8, (height() - icon) / 2.0),
               ZelmoIcons::pixmap(kWarningIcon, {icon, icon}, fg, devicePixelRatioF()));
  p.setPen(ZelmoColors::fontBlack);
  p.setFont(font());
  const QRect textRect(8 + icon + 8, 0, width() - (8 + icon + 8) - 8, height());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

ActiveAlertsStrip::ActiveAlertsStrip(ActiveAlerts& alerts, QWidget* parent) : QWidget(parent), m_alerts(&alerts) {
  setObjectName(QStringLiteral("activeAlerts"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(10, 4, 10, 6);
  col->setSpacing(ZelmoMetrics::gapHairline);
  m_heading = ZelmoStyle::text(QString(), ZelmoStyle::titleS, ZelmoColors::alert);
  m_heading->setObjectName(QStringLiteral("activeAlertsHeading"));
  col->addWidget(m_heading);
  m_rows = new KeyedRegion(
      [this](KeyedRegion& r) {
        // m_alerts turns null when the alerts object is destroyed, and the region then builds no
        // rows.
        if (!m_alerts) return;
        for (const ActiveAlert& a : r.watch(m_alerts->entries())) {
          // The prefix keeps a site and a point with the same id apart, as they would otherwise
          // claim one row.
          const QString key =
              (a.kind == ActiveAlert::Kind::Site ? QStringLiteral("site:") : QStringLiteral("point:")) + a.id;
          auto* row = r.child(key, [this] {
            auto* made = new ActiveAlertRow;
            // The handler asks the row for its alert at the time of the press, as the row may have
            // been given newer data since it was made. m_onOpen is also tested then, so setOnOpen
            // works for rows that already exist.
            connect(made, &QAbstractButton::clicked, this, [this, made] {
              if (m_onOpen)
                m_onOpen(made->alert());
              else
                open(this, made->alert());
            });
            return made;
          });
          row->setObjectName(QStringLiteral("activeAlert:") + a.id);
          // Set outside the factory so that a row kept under its key is refreshed as well as a new
          // one.
          row->setAlert(a);
        }
      },
      Qt::Vertical);
  m_rows->setObjectName(QStringLiteral("activeAlertRows"));
  QScrollArea* scroll = verticalScrollArea(QStringLiteral("activeAlertsScroll"));
  scroll->setWidget(m_rows);
  col->addWidget(scroll);
  auto follow = [this, scroll](const int& count) {
    const QString heading = displayLocale().getWord(QStringLiteral("active_alerts_count")).arg(count);
    m_heading->setText(heading);
    setAccessibleName(heading);
    // Three alerts give 3 * 30 + 2 = 92 pixels; four or more stay at 122 and the rest is reached
    // by scrolling.
    scroll->setFixedHeight(std::min(count, kShownRows) * kAlertRowHeight + 2);
    setVisible(count > 0);
  };
  connect(&alerts.count(), &ObservableBase::changed, this, [follow, &alerts] { follow(alerts.count().value()); });
  // The signal reports later changes only, so the first state has to be applied by hand.
  follow(alerts.count().value());
}

QList<ActiveAlertRow*> ActiveAlertsStrip::rows() const {
  QList<ActiveAlertRow*> out;
  for (const QString& key : m_rows->keys())
    if (auto* row = qobject_cast<ActiveAlertRow*>(m_rows->childFor(key))) out << row;
  return out;
}

// A site without an opener does nothing; the nested test keeps it from falling through to the
// point's sheet, where its id would be taken for a point's.
void ActiveAlertsStrip::open(QWidget* context, const ActiveAlert& alert) {
  if (alert.kind == ActiveAlert::Kind::Site) {
    if (const Opener& opener = siteOpener()) opener(context, alert);
  } else if (const Opener& opener = pointOpener()) {
    opener(context, alert);
  } else {
    SheetRoutes::open(SheetRoute::Point, context, alert.id);
  }
}

// Replaces the opener for every strip and count mark in the process; an empty function brings back
// the point's sheet.
void ActiveAlertsStrip::setPointOpener(Opener opener) { pointOpener() = std::move(opener); }

void ActiveAlertsStrip::setSiteOpener(Opener opener) { siteOpener() = std::move(opener); }

}  // namespace zelmo

namespace zelmo {

AlertCountMark::AlertCountMark(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("alertCountMark"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(ZelmoStyle::std.font());
  connect(this, &QAbstractButton::clicked, this, [this] { showList(); });
}

// Gives null when no alerts have been found yet or no navigator holds this widget, and opens
// nothing then.
ActiveAlertsStrip* AlertCountMark::showList() {
  if (!m_alerts || !Navigator::of(this)) return nullptr;
  auto* list = new ActiveAlertsStrip(*m_alerts);
  list->setObjectName(QStringLiteral("alertList"));
  // The handler can outlive this mark, as the page may go while the sheet is open, so it is held
  // weakly. The list is captured as it is because it owns the handler and exists whenever one of
  // its rows is pressed.
  QPointer<AlertCountMark> self(this);
  list->setOnOpen([self, list](const ActiveAlert& alert) {
    // The list goes; the entry opens over the page that showed the count.
    Navigator::pop(list);
    if (self) ActiveAlertsStrip::open(self, alert);
  });
  // The strip's own heading heads the sheet and follows the count.
  launch([](QWidget* context, QWidget* content) -> QCoro::Task<void> {
    co_await ZelmoBottomSheet::show(context, {.content = content, .heightFactor = 0.5});
  }(this, list));
  return list;
}

// Does nothing before follow has found the alerts; otherwise it runs the visibility test again,
// whose answer can change with the frame's layout while the count stays the same.
void AlertCountMark::refresh() {
  if (m_alerts) showCount(m_alerts->count().value());
}

bool AlertCountMark::shownBeside() const {
  // In the pane of a side-menu frame whose menu shows its own count.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* hub = qobject_cast<ZelmoPageWithSideMenu*>(w); hub && hub->coversAlertCount(this)) return true;
  return false;
}

bool AlertCountMark::event(QEvent* e) {
  // Hidden while it knows no count: the bar it is placed on finds the alerts as it shows.
  if (e->type() == QEvent::ParentChange && parentWidget()) parentWidget()->installEventFilter(this);
  return QAbstractButton::event(e);
}

bool AlertCountMark::eventFilter(QObject* watched, QEvent* e) {
  // The search waits for the bar to be shown because follow looks through window(), which depends
  // on where the bar has been placed by then.
  if (watched == parentWidget() && e->type() == QEvent::Show) follow();
  return QAbstractButton::eventFilter(watched, e);
}

// The figure starts at 6 + 18 + 4 = 28 and keeps 6 pixels on the right, so 40 covers the 34 needed
// with 6 to spare.
QSize AlertCountMark::sizeHint() const { return {fontMetrics().horizontalAdvance(QString::number(m_count)) + 40, 32}; }

void AlertCountMark::follow() {
  // Keeps repeated shows from connecting twice. If the alerts object is destroyed, m_alerts
  // becomes null and the next show searches again.
  if (m_alerts) return;
  // The topmost main page's alerts (pages above come later in the window); none when this
  // bar is inside that page.
  const QList<ActiveAlerts*> all = window()->findChildren<ActiveAlerts*>();
  ActiveAlerts* alerts = all.isEmpty() ? nullptr : all.last();
  auto* owner = alerts ? qobject_cast<QWidget*>(alerts->parent()) : nullptr;
  // m_alerts stays null on this path, so the mark is hidden but tries again at the bar's next
  // show.
  if (!alerts || (owner && owner->isAncestorOf(this))) {
    setVisible(false);
    return;
  }
  m_alerts = alerts;
  connect(&alerts->count(), &ObservableBase::changed, this, [this] {
    if (m_alerts) showCount(m_alerts->count().value());
  });
  showCount(alerts->count().value());
}

void AlertCountMark::showCount(int count) {
  m_count = count;
  const QString text = displayLocale().getWord(QStringLiteral("active_alerts_count")).arg(count);
  // The figure is drawn, not the button's text: the name a reader hears is the whole sentence.
  setAccessibleName(text);
  setToolTip(text);
  // The wanted width depends on the digits, for example when 9 becomes 10, so the layout has to
  // ask for sizeHint again.
  updateGeometry();
  setVisible(count > 0 && !shownBeside());
  update();
}

// Leaves out the pressed shade that the rows have, and always uses the error colours, whatever
// kinds of alert are counted.
void AlertCountMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF face = QRectF(rect()).adjusted(1, 2, -1, -2);
  p.setPen(Qt::NoPen);
  p.setBrush(chipcolors::errorBg);
  p.drawRoundedRect(face, 8, 8);
  if (hasFocus()) ControlPaint::focusRing(p, face, 8);
  const int icon = 18;
  p.drawPixmap(QPointF(6, (height() - icon) / 2.0),
               ZelmoIcons::pixmap(kWarningIcon, {icon, icon}, ZelmoColors::alert, devicePixelRatioF()));
  p.setPen(ZelmoColors::alert);
  p.setFont(font());
  p.drawText(QRect(6 + icon + 4, 0, width() - (6 + icon + 4) - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
             QString::number(m_count));
}

}  // namespace zelmo
