/*
 * Offers two controls that write to a caller's holder: a row of icon buttons of which one is
 * chosen, and a tile that opens a colour picker. In the row each button has its own on/off
 * observable, while m_selected records the accepted choice; changed() compares the two, switches
 * the previous button off and writes the new key. The colour tile opens a modal panel that writes
 * each picked colour straight to the holder, and the tile repaints from there. Closing the panel
 * therefore confirms nothing further.
 */
#include "ZelmoWidget/kit/selection_buttons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/control_paint.h"
#include "ZelmoWidget/kit/hue_ring_picker.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"

namespace zelmo {

// ---- SelectionButtons -------------------------------------------------------------------------

SelectionButtons::SelectionButtons(Observable<QString>& holder, const IconMap& icons, const QString& initialKey,
                                   QHash<QString, QString> names, QWidget* parent)
    : ZelmoWidget(parent),
      m_holder(&holder),
      m_names(std::move(names)),
      m_keys(icons.keys()),
      m_body(new QWidget(this)) {
  auto* row = new QHBoxLayout(m_body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // One index links m_on, m_selected, m_buttons and m_keys, so this loop has to run in the order
  // of icons.keys().
  for (const auto& [key, asset] : icons) {
    // The starting choice comes from initialKey; the holder is neither read nor written here. If
    // no icon has that key, the row starts with nothing chosen.
    const bool on = key == initialKey;
    // Allocated separately so that its address stays the same when the vector grows; the button is
    // given a reference to it.
    m_on.push_back(std::make_unique<Observable<bool>>(on));
    m_selected.push_back(on);
    IconStateButton::Options options;
    options.margin = ZelmoMetrics::panePadding;
    auto* b = new IconStateButton(*m_on.back(), asset, 40, options);
    b->setObjectName(key);
    b->setAccessibleName(displayLocale().getWord(m_names.value(key, key)));
    // Taken before the push_back below, so it is the position this button is about to get.
    const size_t index = m_buttons.size();
    connect(m_on.back().get(), &ObservableBase::changed, this, [this, index] { changed(index); });
    m_buttons.push_back(b);
    row->addWidget(b);
  }
  m_body->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Members are destroyed before the QWidget base deletes its children. Left to Qt, the buttons
// would outlive the observables in m_on.
SelectionButtons::~SelectionButtons() {
  // The buttons follow holders that this object owns: they go first.
  delete m_body;
}

QWidget* SelectionButtons::build() {
  ZelmoWidget::build();
  return m_body;
}

// Answers from m_selected, not from the holder, and returns an empty string while nothing is
// chosen.
QString SelectionButtons::selectedKey() const {
  for (size_t i = 0; i < m_selected.size(); ++i)
    if (m_selected[i]) return m_keys.at(qsizetype(i));
  return {};
}

// Also runs for the set() calls it makes itself. With button 0 chosen, a tap on 2 enters here with
// index 2; switching 0 off enters again with index 0, where neither branch applies, and then 2 is
// recorded and its key written.
void SelectionButtons::changed(size_t index) {
  if (!m_holder) {
    // Put the tapped button back as it was; the sheet the row stands in closes.
    if (m_on[index]->value() != m_selected[index]) m_on[index]->set(m_selected[index]);
    if (Route* r = Route::of(this); r && r->kind() == Route::Kind::Modal) r->close();
    return;
  }
  const bool on = m_on[index]->value();
  const auto first = std::find(m_selected.begin(), m_selected.end(), true);
  const std::optional<size_t> selected =
      first == m_selected.end() ? std::nullopt : std::optional<size_t>(size_t(first - m_selected.begin()));
  // An empty optional differs from any index, so the first choice in a row with none chosen takes
  // this branch too.
  if (on && selected != index) {
    if (selected) {
      // Must come before set(false): the nested call would otherwise take this button for the
      // chosen one and switch it on again.
      m_selected[*selected] = false;
      m_on[*selected]->set(false);
    }
    // Recorded before the holder is written, so whoever reacts to the holder already gets the new
    // key from selectedKey().
    m_selected[index] = true;
    m_holder->set(m_keys.at(qsizetype(index)));
  } else if (!on && selected == index) {
    // The chosen button stays on.
    m_on[index]->set(true);
  }
}

// Without names the raw key is returned. With names, a key that has none is looked up under
// itself, as for the buttons' accessible names.
QString SelectionButtons::getSubtitleOutput(StateRef& ref) {
  if (!m_holder) return {};
  const QString value = ref.watch(*m_holder);
  if (m_names.isEmpty() || value.isEmpty()) return value;
  return displayLocale().getWord(m_names.value(value, value));
}

// ---- RgbButton ------------------------------------------------------------------------------------

namespace {

class RgbTile : public QAbstractButton {
 public:
  explicit RgbTile(Observable<QColor>& holder) : m_holder(holder) {
    setText(displayLocale().getWord(QStringLiteral("color")));
    setFont(ZelmoStyle::iconLabel.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(60 + 2 * ControlPaint::kShadeRoom, 60 + 2 * ControlPaint::kShadeRoom);
    // The description carries the colour's code, since the tile shows the colour by paint alone.
    bind(m_holder, this, [this](const QColor& c) {
      setAccessibleDescription(RgbButton::colorCode(c));
      update();
    });
  }

 protected:
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).marginsRemoved(QMarginsF(4, 4, 4, 4));
    ControlPaint::raisedFace(p, face, 5, ZelmoColors::background, isDown(), true);
    if (underMouse() && !isDown()) ControlPaint::hoverTint(p, face, 5);
    if (hasFocus()) ControlPaint::focusRing(p, face, 5);
    const QFontMetricsF fm(font());
    const double textH = fm.height();
    // Centres the ring in the height left above the caption, moved down by 1.
    const QPointF c(face.center().x(), face.top() + (face.height() - textH) / 2 + 1);
    QColor colour = m_holder.value();
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    // The ring's 1 pixel line covers radius 13 to 14 and the disc below ends at 10, leaving a gap
    // of 3. The caption starts at 15, just under the ring.
    p.drawEllipse(c, 13.5, 13.5);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 10, 10);
    p.setFont(font());
    p.setPen(ZelmoColors::fontBlack);
    p.drawText(QRectF(face.left() + 2, c.y() + 15, face.width() - 4, textH), Qt::AlignCenter,
               fm.elidedText(text(), Qt::ElideRight, face.width() - 4));
  }

 private:
  Observable<QColor>& m_holder;
};

// The picker's panel: the title, the picker and the "done" button on the dialog face.
class PickerPanel : public QWidget {
 public:
  // Picks take effect at once; "done" only closes the panel, and there is no step that restores
  // the earlier colour.
  explicit PickerPanel(Observable<QColor>& holder) {
    setObjectName(QStringLiteral("colorPicker"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(ZelmoMetrics::sideInset, ZelmoMetrics::dialogInsetV, ZelmoMetrics::sideInset,
                            ZelmoMetrics::dialogInsetV);
    col->setSpacing(ZelmoMetrics::gapLarge);
    col->addWidget(ZelmoStyle::text(displayLocale().getWord(QStringLiteral("sel_color")), ZelmoStyle::title,
                                    ZelmoColors::fontBlack, Qt::AlignCenter));
    QColor start = holder.value();
    // The picker works with opaque colours: alpha is set to 255 here and again for each pick
    // before it is stored.
    start.setAlpha(255);
    auto* picker = new HueRingPicker(start);
    picker->setAccessibleName(displayLocale().getWord(QStringLiteral("sel_color")));
    // The chosen colour beside its code, under the ring.
    auto* swatch = new QLabel;
    swatch->setObjectName(QStringLiteral("colorCode"));
    swatch->setAlignment(Qt::AlignCenter);
    ZelmoStyle::apply(swatch, ZelmoStyle::std, ZelmoColors::fontBlack);
    // Captures the label by pointer and is copied into the slot below, so it must not refer to
    // locals of this constructor.
    auto show = [swatch](const QColor& c) {
      const QString code = ZelmoStyle::keepCodes(RgbButton::colorCode(c));
      swatch->setText(QStringLiteral("<span style='color:%1'>&#9679;</span>&nbsp;%2").arg(c.name(), code));
    };
    // Fills the label only. Opening the panel leaves the holder as it is, even if its colour was
    // translucent.
    show(start);
    // The page that owns the holder may go while the picker is open.
    QObject::connect(picker, &HueRingPicker::colorChanged, this,
                     [target = QPointer<Observable<QColor>>(&holder), show](QColor c) {
                       c.setAlpha(255);
                       if (target) target->set(c);
                       show(c);
                     });
    col->addWidget(picker, 0, Qt::AlignHCenter);
    col->addWidget(swatch);
    auto* done = new ZelmoButton(QStringLiteral("done"), {.callback = [this] { Navigator::pop(this); },
                                                          .color = ZelmoColors::active,
                                                          .width = 120,
                                                          .height = ZelmoMetrics::buttonHeight,
                                                          .labelStyle = ZelmoStyle::buttonLabel,
                                                          .margin = QMargins(0, 4, 0, 0)});
    done->setObjectName(QStringLiteral("done"));
    col->addWidget(done, 0, Qt::AlignHCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ControlPaint::flatFace(p, rect(), 8, ZelmoColors::background);
  }
};

}  // namespace

RgbButton::RgbButton(Observable<QColor>& holder, QWidget* parent)
    : ZelmoWidget(parent), m_holder(holder), m_tile(new RgbTile(holder)) {
  m_tile->setParent(this);
  m_tile->setObjectName(QStringLiteral("rgbTile"));
  connect(static_cast<QAbstractButton*>(m_tile), &QAbstractButton::clicked, this, [this] { openPicker(); });
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QWidget* RgbButton::build() {
  ZelmoWidget::build();
  return m_tile;
}

// Alpha is masked off and leading zeros are kept: red 0, green 10, blue 255 gives "aff", padded to
// "000aff" and returned as 0x000AFF. toUpper() applies to the digits only, so the x stays small.
QString RgbButton::colorCode(const QColor& color) {
  return QStringLiteral("0x") + QString::number(color.rgb() & 0xFFFFFFu, 16).rightJustified(6, QChar('0')).toUpper();
}

QString RgbButton::getSubtitleOutput(StateRef& ref) { return colorCode(ref.watch(m_holder)); }

// Returns the route of the opened panel, or null when the button is not placed under a Navigator.
Route* RgbButton::openPicker() {
  Navigator* nav = Navigator::of(this);
  if (!nav) {
    qCWarning(lcUi) << "colour picker not shown: the control is not in a root view";
    return nullptr;
  }
  // Created after the check above, because the panel has no parent until it is handed to
  // openModal().
  auto* panel = new PickerPanel(m_holder);
  panel->setAccessibleName(displayLocale().getWord(QStringLiteral("sel_color")));
  return nav->openModal(panel, {});
}

}  // namespace zelmo
