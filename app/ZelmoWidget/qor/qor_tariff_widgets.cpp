/*
 * Shows the tariff zones of a day as a coloured bar and edits one zone's name, price, switch and
 * period. The bar is fed through setSpans and setBarWidth and paints from its stored spans, whose
 * start and end are fractions of a day. A zone block writes what is typed or switched into holders
 * the caller owns, and binds those holders back to its controls, so that a change from elsewhere
 * shows too. It keeps references to the holders, so they have to outlive its controls.
 * setWindowWidth sizes the inputs and moves the period between two rows.
 */
#include "ZelmoWidget/qor/qor_tariff_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/words/screen_number.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/drum_fields.h"
#include "ZelmoWidget/kit/std_switch.h"
#include "ZelmoWidget/kit/text_input.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {
constexpr int kBarHeight = 20;
constexpr int kLabelsHeight = 18;
}  // namespace

QColor qorZoneColor(const QString& zone) {
  if (zone == QLatin1String("zone1")) return QColor(0xF4, 0x43, 0x36);
  if (zone == QLatin1String("zone2")) return QColor(0xFF, 0xEB, 0x3B);
  if (zone == QLatin1String("zone3")) return QColor(0x9C, 0x27, 0xB0);
  if (zone == QLatin1String("zone4")) return QColor(0x4C, 0xAF, 0x50);
  if (zone == QLatin1String("zone5")) return QColor(255, 173, 200);
  return Qt::transparent;
}

QorTimeBar::QorTimeBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("timeBar"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(displayLocale().getWord(QStringLiteral("tariff_day_bar")));
}

void QorTimeBar::setSpans(std::vector<qor::BarSpan> spans, bool shown) {
  m_spans = std::move(spans);
  m_shown = shown;
  // A painted bar tells a screen reader nothing, so the spans are also put into words, in minutes
  // of the day: zone1 from 0.25 to 0.5 reads "zone1 360-720".
  QStringList parts;
  for (const auto& s : m_spans)
    parts << QStringLiteral("%1 %2-%3").arg(s.zone).arg(qRound(s.start * 1440)).arg(qRound(s.end * 1440));
  setAccessibleDescription(parts.join(QStringLiteral(", ")));
  // The height in sizeHint depends on m_shown, so the layout has to ask again; update() alone
  // would only repaint.
  updateGeometry();
  update();
}

void QorTimeBar::setBarWidth(int width) {
  if (width == m_width) return;
  m_width = std::max(width, 40);
  updateGeometry();
  update();
}

QSize QorTimeBar::sizeHint() const {
  if (!m_shown) return {m_width, 0};
  // 20 above the bar, 20 for the bar, 18 for the labels and 10 below make 68. The first 20 is also
  // the bar's top in barRect, so the two change together.
  return {m_width, 20 + kBarHeight + kLabelsHeight + 10};
}

QRectF QorTimeBar::barRect() const { return QRectF((width() - m_width) / 2.0, 20, m_width, kBarHeight); }

// With a bar 300 wide that begins at 0, a span from 0.25 to 0.5 begins at 75 and is 75 wide.
QRectF QorTimeBar::spanRect(const qor::BarSpan& span) const {
  const QRectF bar = barRect();
  return QRectF(bar.left() + bar.width() * span.start, bar.top(), bar.width() * (span.end - span.start), bar.height());
}

void QorTimeBar::paintEvent(QPaintEvent*) {
  if (!m_shown) return;
  QPainter p(this);
  const QRectF bar = barRect();
  // Later spans first, so that the first of the set ends on top.
  for (auto it = m_spans.rbegin(); it != m_spans.rend(); ++it) p.fillRect(spanRect(*it), qorZoneColor(it->zone));
  p.setPen(QPen(ZelmoColors::inactive, 1));
  // The inset of half a pixel keeps the line, which is 1 wide and centred on its path, inside the
  // bar.
  p.drawRect(bar.adjusted(0.5, 0.5, -0.5, -0.5));
  p.setFont(TextStyle{11, 400}.font());
  p.setPen(ZelmoColors::fontGray);
  const QStringList labels{QStringLiteral("00:00"), QStringLiteral("08:00"), QStringLiteral("16:00"),
                           QStringLiteral("24:00")};
  const QFontMetrics fm(p.font());
  for (int i = 0; i < labels.size(); ++i) {
    const double x = bar.left() + bar.width() * i / 3.0;
    const int w = fm.horizontalAdvance(labels[i]);
    // The labels stand at thirds of the bar, at 0, 100, 200 and 300 for a width of 300. The first
    // begins at its point and the last ends there, as centred they would stick out of a widget no
    // wider than the bar.
    const double left = i == 0 ? x : i == labels.size() - 1 ? x - w : x - w / 2.0;
    p.drawText(QRectF(left, bar.bottom() + 2, w, kLabelsHeight), Qt::AlignCenter, labels[i]);
  }
}

// `zone` is used as an index into qor::kZoneKeys without a check, so it has to be a valid one.
QorZoneBlock::QorZoneBlock(int tab, int zone, QorZoneHolders& h, Observable<QString>& currency, QWidget* parent)
    : QWidget(parent) {
  const QString key = QString::fromLatin1(qor::kZoneKeys[zone]);
  setObjectName(QStringLiteral("zoneBlock:") + key);
  m_name = new ZelmoTextInput(h.name.value(), &h.name, {.hintText = key, .length = 50});
  m_name->setObjectName(QStringLiteral("zoneName"));
  auto* dot = new QWidget;
  dot->setFixedSize(10, 10);
  dot->setObjectName(QStringLiteral("zoneDot"));
  const QColor colour = qorZoneColor(key);
  dot->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(colour.name()));
  m_switch = new StdSwitch([&h](bool on) { h.enabled.set(on); }, h.enabled.value());
  m_switch->setObjectName(QStringLiteral("zoneSwitch"));
  m_switch->setAccessibleName(displayLocale().getWord(key));
  zelmo::bind(h.enabled, m_switch, [sw = m_switch](const bool& on) {
    sw->state().set(on);
    sw->setChecked(on);
    sw->update();
  });
  m_price = new ZelmoTextInput(h.price.value(), &h.price,
                               {.hintText = QStringLiteral("currency"), .length = 50, .number = true});
  m_price->setObjectName(QStringLiteral("zonePrice"));
  // The hints ("Zone 1", "Currency") do not tell a reader which of ten zones a field is.
  const QString place = displayLocale().getWord(QString::fromLatin1(qor::kTabKeys[tab == 0 ? 0 : 1])) +
                        QStringLiteral(", ") + displayLocale().getWord(key) + QStringLiteral(", ");
  m_name->editor()->setAccessibleName(place + displayLocale().getWord(QStringLiteral("name")));
  m_price->editor()->setAccessibleName(place + displayLocale().getWord(QStringLiteral("unit_price")));
  // A value put into a holder from elsewhere (a zone record made on the first edit) shows.
  zelmo::bind(h.name, m_name, [edit = m_name->editor()](const QString& v) {
    // Typing sets the holder, which comes back here. Setting the same text again would throw the
    // cursor to the end of the field, so only a differing value is written.
    if (edit->text() != v) edit->setText(v);
  });
  // The price is held with a point and shown in the language's form.
  zelmo::bind(h.price, m_price, [edit = m_price->editor()](const QString& v) {
    // Compared in the held form: the shown text may be written differently for the same number,
    // and a plain comparison would rewrite the field during typing.
    if (heldNumberText(edit->text()) != v) edit->setText(shownNumberText(v));
  });
  m_unit = ZelmoStyle::text(QString(), ZelmoStyle::std, ZelmoColors::fontBlack);
  m_unit->setObjectName(QStringLiteral("priceUnit"));
  // The unit follows every keystroke in the currency input, on either tab.
  zelmo::bind(currency, m_unit, [unit = m_unit](const QString& c) { unit->setText(c + QStringLiteral("/kWh")); });

  const QStringList quarters = InputSelector::createQuaterlyHourData();
  m_start = new InputSelector(&h.start, quarters, 60, {.looping = true});
  m_start->setObjectName(QStringLiteral("zoneStart"));
  nameByLabel(m_start, displayLocale().getWord(QStringLiteral("start_time")));
  m_end = new InputSelector(&h.end, quarters, 60, {.looping = true});
  m_end->setObjectName(QStringLiteral("zoneEnd"));
  nameByLabel(m_end, displayLocale().getWord(QStringLiteral("end_time")));
  // Start, dash and end share one widget so that setWindowWidth can move them as one.
  m_period = new QWidget;
  auto* period = new QHBoxLayout(m_period);
  period->setContentsMargins(0, 0, 0, 0);
  period->addWidget(m_start);
  period->addWidget(ZelmoStyle::text(QStringLiteral(" - "), ZelmoStyle::std, ZelmoColors::fontBlack));
  period->addWidget(m_end);

  auto* content = new QWidget;
  m_column = new QVBoxLayout(content);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(0);
  auto* first = new QHBoxLayout;
  first->addWidget(m_name);
  first->addSpacing(5);
  first->addWidget(dot);
  first->addStretch(1);
  first->addWidget(m_switch);
  m_column->addLayout(first);
  m_column->addSpacing(5);
  m_priceRow = new QHBoxLayout;
  m_priceRow->addWidget(m_price);
  m_priceRow->addSpacing(5);
  m_priceRow->addWidget(m_unit);
  m_priceRow->addStretch(1);
  m_priceRow->addWidget(m_period);
  m_column->addLayout(m_priceRow);
  // A price that is no number is said here, under its field, while the typing goes on; the
  // field keeps the keyboard.
  m_priceNote = ZelmoStyle::text(QString(), ZelmoStyle::message, ZelmoColors::alert);
  m_priceNote->setObjectName(QStringLiteral("priceNote"));
  m_priceNote->setWordWrap(true);
  m_column->addWidget(m_priceNote);
  zelmo::bind(h.priceProblem, m_priceNote, [note = m_priceNote, edit = m_price->editor()](const QString& problem) {
    note->setText(problem);
    // Hidden while empty, the note takes no room. The text is also the description of the price
    // editor, since the keyboard focus stays there.
    note->setVisible(!problem.isEmpty());
    edit->setAccessibleDescription(problem);
  });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new Frame({content}, {.margin = {0, 10, 0, 0}, .padding = {5, 5, 5, 5}}), 0, Qt::AlignHCenter);
  // 601 is the smallest wide width. The call has to come last, as it uses the inputs and both
  // rows; m_width is still -1, so it is not skipped as unchanged.
  setWindowWidth(601);
}

void QorZoneBlock::setWindowWidth(int width) {
  if (width == m_width) return;
  m_width = width;
  const bool narrow = width <= 600;
  // A window of 600 gives fields of 240, one of 601 gives 120.
  const int field = int(width * (narrow ? 0.4 : 0.2));
  m_name->setFixedWidth(field);
  m_price->setFixedWidth(field);
  // Only crossing the border at 600 moves the period; other changes of width just resize the two
  // inputs.
  if (narrow == m_narrow && m_period->parentWidget()) return;
  m_narrow = narrow;
  // The same period widgets move between the rows; nothing is made anew.
  m_priceRow->removeWidget(m_period);
  // The period sits in one of the two layouts; removing it from the one that does not hold it does
  // nothing.
  m_column->removeWidget(m_period);
  if (narrow)
    m_column->addWidget(m_period, 0, Qt::AlignLeft);
  else
    m_priceRow->addWidget(m_period);
}

}  // namespace zelmo
