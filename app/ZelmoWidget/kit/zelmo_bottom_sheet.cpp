/*
 * Builds modal sheets and hands them to the window's navigator, which shows them at the bottom
 * edge and yields the result the awaiting caller gets. The titled sheet is layered on the plain
 * one: `show` wraps `makeBox` in a builder, and the plain function runs that builder once, inside
 * a painted panel. The box takes its fixed height from the navigator's window size, so that height
 * is set only once it is shown on a navigator. The controls in the sheet's options are raw
 * pointers which `show` takes over, whether a sheet opens or not.
 */
#include "ZelmoWidget/kit/zelmo_bottom_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/zelmo_dialog.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kCorner = 12;

// The sheet's surface: the content control inside the window's safe area, no taller than
// the window.
class SheetPanel : public QWidget {
 public:
  explicit SheetPanel(QColor color) : m_color(color) {
    setObjectName(QStringLiteral("sheetPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
  }
  // The sheet is named by what it holds.
  void setContent(QWidget* w) {
    // A builder may return null: the panel is then still shown, but empty and with no name or
    // role.
    if (!w) return;
    static_cast<QVBoxLayout*>(layout())->addWidget(w);
    setAccessibleRole(this, QAccessible::Grouping);
    nameAfter(this, w);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r = rect();
    // The shape reaches 12 pixels below the widget and is clipped there: a panel 300 high is drawn
    // as 312, so the lower arcs begin at its bottom edge and only the top corners look round.
    path.addRoundedRect(r.adjusted(0, 0, 0, kCorner), kCorner, kCorner);
    p.fillPath(path, m_color);
  }

 private:
  QColor m_color;
};

// The box of `ZelmoBottomSheet`: window height x factor, following the window.
class SheetBox : public QWidget {
 public:
  explicit SheetBox(double factor) : m_factor(factor) {
    setObjectName(QStringLiteral("bottomSheetBox"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {QWidget::sizeHint().width(), boxHeight()}; }
  QSize minimumSizeHint() const override { return {0, boxHeight()}; }

 protected:
  void showEvent(QShowEvent*) override {
    // The box is made without a parent, so its navigator is looked up here. Later shows return at
    // once, which keeps it to one connection; a show without a navigator leaves the flag unset,
    // and the next one tries again.
    if (m_watching) return;
    if (Navigator* nav = Navigator::of(this)) {
      m_watching = true;
      connect(&nav->windowSize(), &ObservableBase::changed, this, [this] {
        setFixedHeight(boxHeight());
        updateGeometry();
      });
      setFixedHeight(boxHeight());
    }
  }

 private:
  int boxHeight() const {
    const Navigator* nav = Navigator::of(this);
    const int h = nav ? nav->windowSize().value().height() : (window() ? window()->height() : 0);
    // The fraction is cut off: a window 745 high with a factor of 0.5 gives 372.
    return qMax(0, int(h * m_factor));
  }
  double m_factor;
  bool m_watching = false;
};

class HorizontalDivider : public QWidget {
 public:
  HorizontalDivider() { setFixedHeight(16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRect(0, 8, width(), 1), ZelmoColors::pageInactive);
  }
};

}  // namespace

QCoro::Task<RouteResult> showSafeModalBottomSheet(SafeSheetOptions options) {
  Navigator* nav = options.context ? Navigator::of(options.context) : nullptr;
  if (!nav || !options.builder) {
    qCWarning(lcUi) << "bottom sheet not shown: no navigator or no builder";
    co_return std::nullopt;
  }
  auto* panel = new SheetPanel(options.backgroundColor);
  panel->setContent(options.builder(panel));
  // The barrier is black at 138 of 255, so about 54 percent opaque.
  co_return co_await nav->showModal(
      panel,
      {.barrier = QColor(0, 0, 0, 138), .dismissible = true, .placement = Route::Placement::Bottom, .draggable = true});
}

QWidget* ZelmoBottomSheet::makeBox(const BottomSheetOptions& o) {
  auto* box = new SheetBox(o.heightFactor);
  // Named by its title; a title of its own heads the sheet.
  box->setAccessibleName(shownTitle(o.middleTitle ? o.middleTitle : o.leftTitle));
  if (auto* t = qobject_cast<QLabel*>(o.middleTitle ? o.middleTitle : o.leftTitle))
    setAccessibleRole(t, QAccessible::Heading);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(ZelmoMetrics::pageMargin, 0, ZelmoMetrics::pageMargin, 0);
  col->setSpacing(0);

  auto* header = new QHBoxLayout;
  // The column already insets by `pageMargin`, so the header adds only the difference and its ends
  // stand at `sideInset` from the box's edges.
  header->setContentsMargins(ZelmoMetrics::sideInset - ZelmoMetrics::pageMargin, 12,
                             ZelmoMetrics::sideInset - ZelmoMetrics::pageMargin, 0);
  header->setSpacing(0);
  if (o.leftTitle) header->addWidget(o.leftTitle, 0, Qt::AlignVCenter);
  if (o.middleTitle) {
    // The middle title is not centred: it follows the left title directly, or starts 32 pixels in
    // when there is none. The stretch after it pushes the right title and the cross to the far
    // end.
    if (!o.leftTitle) header->addSpacing(32);
    header->addWidget(o.middleTitle, 0, Qt::AlignVCenter);
  }
  header->addStretch(1);
  if (o.rightTitle) header->addWidget(o.rightTitle, 0, Qt::AlignVCenter);
  auto* cross = new StdIconButton(QStringLiteral("assets/icons/cross.svg"), {},
                                  {.size = 30, .color = ZelmoColors::fontBlack, .padding = QMargins()});
  cross->setObjectName(QStringLiteral("sheetClose"));
  QObject::connect(cross, &QAbstractButton::clicked, cross, [cross] { Navigator::dismiss(cross); });
  header->addWidget(new FrameCircle(cross), 0, Qt::AlignVCenter);
  col->addLayout(header);
  col->addWidget(new HorizontalDivider);
  if (o.content) col->addWidget(o.content, 1);
  if (o.footer) col->addWidget(o.footer);
  // With content, its stretch factor takes the spare height and holds the footer at the bottom.
  // Without it this stretch does so from below, keeping the header and footer together at the top.
  if (!o.content) col->addStretch(1);
  col->addSpacing(16);
  return box;
}

QCoro::Task<RouteResult> ZelmoBottomSheet::show(QWidget* context, BottomSheetOptions options) {
  // Checked here as well as in the plain function, because there the builder would never run and
  // nothing would own the controls. Slots left null are harmless to `delete`.
  if (!context || !Navigator::of(context)) {
    // Nothing opens: the controls made for the sheet go now.
    for (QWidget* w : {options.content, options.footer, options.leftTitle, options.middleTitle, options.rightTitle})
      delete w;
    return showSafeModalBottomSheet({});
  }
  return showSafeModalBottomSheet({.context = context,
                                   .builder = [options](QWidget*) { return makeBox(options); },
                                   .backgroundColor = ZelmoColors::background});
}

}  // namespace zelmo
