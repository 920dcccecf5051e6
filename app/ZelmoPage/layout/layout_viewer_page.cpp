#include "ZelmoPage/layout/layout_viewer_page.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <algorithm>
#include <cmath>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/layout_cache/layout_bg_cache.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/focus_overlay.h"
#include "ZelmoWidget/kit/kit_accessible.h"
#include "ZelmoWidget/kit/drag_scroll.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/popup_menu.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"
#include "ZelmoWidget/layout/layout_items.h"

namespace zelmo {

namespace bj = boost::json;

namespace {
// A scaled copy of the background is kept up to this many pixels; a larger zoom draws the
// exposed part straight from the decoded image.
constexpr qint64 kMaxScaledPixels = 16LL * 1024 * 1024;
const QSizeF kDefaultBackground(1280, 720);

int ceilPx(double v) { return int(std::ceil(v - 1e-6)); }
}  // namespace

// ---- canvas ----

LayoutCanvas::LayoutCanvas(Observable<QString>* screenHolder, QWidget* parent)
    : QWidget(parent), m_screenHolder(screenHolder) {
  setObjectName(QStringLiteral("layoutCanvas"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_rescale.setSingleShot(true);
  m_rescale.setInterval(150);
  connect(&m_rescale, &QTimer::timeout, this, &LayoutCanvas::rescale);
}

void LayoutCanvas::setScreen(const layout::Screen& screen, QImage image, QSizeF background, double zoom) {
  for (NewLayoutItems* item : m_items) delete item;
  m_items.clear();
  m_screen = screen;
  m_image = std::move(image);
  m_source = m_image.isNull() ? QPixmap() : QPixmap::fromImage(m_image);
  m_scaled = QPixmap();
  m_bg = background;
  m_zoom = zoom;
  for (const layout::Element& e : m_screen.elements)
    if (e.visible) {
      // An item shows itself when it has something to draw.
      m_items.push_back(new NewLayoutItems(rsys().current(), e, m_screenHolder, m_zoom, this));
    }
  // One item per target is its Tab stop and button: its icon, else its label, else its first.
  QHash<QString, NewLayoutItems*> stops;
  const auto rank = [](const NewLayoutItems* i) {
    return i->element().name == QLatin1String("icon") ? 0 : i->element().name == QLatin1String("label") ? 1 : 2;
  };
  for (NewLayoutItems* item : m_items) {
    const QString key = item->element().kind + QLatin1Char('|') + item->element().targetId;
    NewLayoutItems*& stop = stops[key];
    if (!stop || rank(item) < rank(stop)) stop = item;
  }
  for (NewLayoutItems* item : m_items)
    item->setKeyStop(stops.value(item->element().kind + QLatin1Char('|') + item->element().targetId) == item);
  relayout();
  rescale();
}

void LayoutCanvas::setZoom(double zoom) {
  if (zoom == m_zoom) return;
  m_zoom = zoom;
  m_scaled = QPixmap();
  for (NewLayoutItems* item : m_items) item->setZoom(zoom);
  relayout();
  // A held zoom button steps every 64 ms: the sharp copy is made once the steps stop.
  m_rescale.start();
}

QSize LayoutCanvas::backgroundLayer() const {
  const QSizeF s = m_screen.sres.value_or(m_bg);
  return {ceilPx(s.width() * m_zoom), ceilPx(s.height() * m_zoom)};
}

QSize LayoutCanvas::itemLayer() const {
  const QSizeF s = m_screen.sres.value_or(m_bg);
  const QSizeF ext = layout::extents(m_screen.elements, m_bg);
  return {std::max(ceilPx(s.width() * m_zoom), ceilPx(ext.width() * 0.5)),
          std::max(ceilPx(s.height() * m_zoom), ceilPx(ext.height() * 0.5))};
}

QRectF LayoutCanvas::imageBox() const {
  const QSizeF s = m_screen.ires.value_or(m_bg);
  return {0, 0, s.width() * m_zoom, s.height() * m_zoom};
}

void LayoutCanvas::relayout() {
  const QSize a = backgroundLayer(), b = itemLayer();
  const QSize size(std::max(a.width(), b.width()), std::max(a.height(), b.height()));
  setFixedSize(size);
  update();
}

void LayoutCanvas::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), Qt::white);
  if (m_source.isNull()) return;
  const QRectF box = imageBox();
  if (!m_scaled.isNull() && m_scaled.size() == QSize(ceilPx(box.width()), ceilPx(box.height()))) {
    p.drawPixmap(e->rect(), m_scaled, e->rect());
    return;
  }
  // Between zoom steps: the exposed part only, scaled from the decoded copy.
  const QRectF exposed = QRectF(e->rect()) & box;
  if (exposed.isEmpty()) return;
  const double sx = m_source.width() / box.width(), sy = m_source.height() / box.height();
  const QRectF src(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx, exposed.height() * sy);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawPixmap(exposed, m_source, src);
}

void LayoutCanvas::rescale() {
  const QRectF box = imageBox();
  const QSize target(ceilPx(box.width()), ceilPx(box.height()));
  if (m_source.isNull() || qint64(target.width()) * target.height() > kMaxScaledPixels || m_scaled.size() == target)
    return;
  m_scaled = QPixmap::fromImage(m_image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  ++m_scalings;
  update();
}

void LayoutCanvas::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) m_drag = e->globalPosition().toPoint();
}

void LayoutCanvas::mouseMoveEvent(QMouseEvent* e) {
  if (!m_drag) return;
  const QPoint now = e->globalPosition().toPoint();
  Q_EMIT panned(*m_drag - now);
  m_drag = now;
}

void LayoutCanvas::mouseReleaseEvent(QMouseEvent*) { m_drag.reset(); }

// ---- page ----

LayoutViewerPage::LayoutViewerPage(Observable<QString>& screenHolder, bj::object layouts, QWidget* parent)
    : ZelmoPage(parent), m_screenHolder(screenHolder), m_layouts(std::move(layouts)) {
  setObjectName(QStringLiteral("layoutViewerPage"));
  if (ZelmoController* c = rsys().current()) m_mac = json::stringOr(c->controllerInfo(), "macaddr");
  m_repeat.setInterval(kRepeatMs);
  connect(&m_repeat, &QTimer::timeout, this, [this] { step(m_repeatIn); });
}

double LayoutViewerPage::zoomIn(double z) { return z + 0.1 > kMaxZoom ? kMaxZoom : z + 0.1; }
double LayoutViewerPage::zoomOut(double z) { return z - 0.1 < kMinZoom ? kMinZoom : z - 0.1; }

void LayoutViewerPage::step(bool in) { zoomHolder.set(in ? zoomIn(zoomHolder.value()) : zoomOut(zoomHolder.value())); }

namespace {
// A zoom button: one step per tap, and one every 64 ms while held; Space, Enter and a
// screen reader's press are one step.
class ZoomButton : public QAbstractButton {
 public:
  // `release` is told whether the finger was lifted over the button (a completed tap).
  ZoomButton(bool in, std::function<void()> press, std::function<void(bool)> release, std::function<void()> step,
             QWidget* parent)
      : QAbstractButton(parent), m_press(std::move(press)), m_release(std::move(release)) {
    setAccessibleRole(this, QAccessible::PushButton);
    connect(this, &QAbstractButton::clicked, this, [step = std::move(step)] { step(); });
    setObjectName(in ? QStringLiteral("zoomIn") : QStringLiteral("zoomOut"));
    setAccessibleName(rsys().getWord(in ? QStringLiteral("zoom_in") : QStringLiteral("zoom_out")));
    setFixedSize(55, 45);
    setCursor(Qt::PointingHandCursor);
    auto* frame = new Frame(
        {ZelmoIcons::icon(in ? QStringLiteral("assets/icons/zoom_in.svg") : QStringLiteral("assets/icons/zoom_out.svg"),
                          {.color = ZelmoColors::active, .height = 30})},
        {.width = 55}, this);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setGeometry(rect());
    // The panel covers the button: the ring goes over it.
    focusRingOnTop(this, 6, QMarginsF(1, 1, 1, 1));
  }

 protected:
  void paintEvent(QPaintEvent*) override {}  // the panel is the face
  // The mouse holds and repeats; it does not click.
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_press();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) m_release(rect().contains(e->position().toPoint()));
  }

 private:
  std::function<void()> m_press;
  std::function<void(bool)> m_release;
};
}  // namespace

QWidget* LayoutViewerPage::zoomButton(bool in) {
  return new ZoomButton(
      in,
      [this, in] {
        m_repeatIn = in;
        m_repeat.start();
      },
      [this, in](bool completed) {
        // Lifting the finger ends the repeat; a completed tap is one more step.
        m_repeat.stop();
        if (completed) step(in);
      },
      [this, in] { step(in); }, m_window);
}

QWidget* LayoutViewerPage::build() {
  ZelmoPage::build();
  // The page is known by the screen it shows.
  bind(m_screenHolder, [this](const QString& id) {
    const bj::value* screen = json::member(m_layouts, json::toStd(id));
    const bj::object* o = screen ? json::asObject(*screen) : nullptr;
    setAccessibleName(o ? json::stringOr(*o, "name") : QString());
  });
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // Header: "cur_screen" and the picker, which follows the selection (a screen link too).
  m_picker = new QWidget;
  auto* head = new QHBoxLayout(m_picker);
  head->setContentsMargins(0, 0, 0, 0);
  head->addStretch(1);
  head->addWidget(ZelmoStyle::text(rsys().getWord(QStringLiteral("cur_screen")), ZelmoStyle::std));
  std::vector<PopupMenuEntry> entries;
  for (const auto& [id, screen] : m_layouts) {
    const bj::object* o = json::asObject(screen);
    entries.push_back({.key = json::toQ(id), .label = o ? json::stringOr(*o, "name") : QString()});
  }
  head->addWidget(region(
      [this, entries](KeyedRegion& r) {
        const QString id = r.watch(m_screenHolder);
        r.child(QStringLiteral("picker:") + id, [&] {
          auto* menu = new ZelmoPopupMenu(m_screenHolder, id, entries,
                                          {.isKeyword = false, .margin = {10, 10, 10, 10}, .width = 200});
          menu->setObjectName(QStringLiteral("screenPicker"));
          nameByLabel(menu, rsys().getWord(QStringLiteral("cur_screen")));
          return menu;
        });
      },
      Qt::Horizontal));
  head->addStretch(1);
  col->addWidget(m_picker);

  // The window onto the drawing area, with the zoom buttons over its top-right corner.
  auto* stackHost = new QWidget;
  m_stack = new QStackedLayout(stackHost);
  m_window = new QWidget;
  m_window->setObjectName(QStringLiteral("layoutWindow"));
  // The window takes the room the page has under its header, whatever stands above the page
  // (the alerts strip of the home page); the drawing scrolls inside it.
  m_window->setMinimumHeight(120);
  m_window->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_window->setAutoFillBackground(true);
  QPalette pal = m_window->palette();
  pal.setColor(QPalette::Window, Qt::white);
  m_window->setPalette(pal);
  auto* wl = new QVBoxLayout(m_window);
  wl->setContentsMargins(0, 0, 0, 0);
  m_scroll = zelmo::scrollArea({}, Qt::Vertical | Qt::Horizontal);
  // A plan larger than its window (under the alerts strip) shows that it goes on.
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scroll->setWidgetResizable(false);
  m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_scroll->viewport()->setAutoFillBackground(true);
  m_canvas = new LayoutCanvas(&m_screenHolder);
  m_scroll->setWidget(m_canvas);
  connect(m_canvas, &LayoutCanvas::panned, this, [this](QPoint d) {
    m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->value() + d.x());
    m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() + d.y());
  });
  wl->addWidget(m_scroll);
  m_window->installEventFilter(this);
  m_in = zoomButton(true);
  m_out = zoomButton(false);
  m_stack->addWidget(m_window);
  auto* empty = new EmptyScreen(QStringLiteral("assets/icons/no_data.svg"), QStringLiteral("nodata"));
  empty->setObjectName(QStringLiteral("layoutNoData"));
  m_stack->addWidget(empty);
  // While a background is decoded: a centred progress indicator, 16 pixels under the header.
  auto* waiting = new QWidget;
  waiting->setObjectName(QStringLiteral("layoutLoading"));
  auto* wv = new QVBoxLayout(waiting);
  wv->setContentsMargins(0, 16, 0, 0);
  wv->addWidget(new ProgressSpinner, 0, Qt::AlignHCenter | Qt::AlignTop);
  wv->addStretch(1);
  m_stack->addWidget(waiting);
  col->addWidget(stackHost, 1);

  listen(m_screenHolder, [this](const QString&, const QString& id) { showScreen(id); });
  listen(zoomHolder, [this](double, double z) {
    if (m_canvas) m_canvas->setZoom(z);
  });
  showScreen(m_screenHolder.value());
  body = page;
  placeButtons();
  return body;
}

bool LayoutViewerPage::showsNoData() const { return m_stack && m_stack->currentIndex() == 1; }

void LayoutViewerPage::showScreen(const QString& id) {
  if (!m_canvas) return;
  m_decodes.supersede();  // a decode still under way is for another selection now
  const bj::value* doc = m_layouts.if_contains(json::toStd(id));
  m_picker->setVisible(!m_layouts.empty());
  if (!doc) {
    m_stack->setCurrentIndex(1);
    return;
  }
  const layout::Screen screen = layout::parseScreen(id, *doc);
  layout::logSkipped(screen);
  if (screen.bgImage.isEmpty()) {
    showBackground(screen, {});
    return;
  }
  ++m_loads;
  const QString key = LayoutBgCache::cacheKey(m_mac, id);
  if (auto hit = LayoutBgCache::cached(key)) {
    showBackground(screen, std::move(*hit));
    return;
  }
  // A large image takes a while to decode: that happens on a worker while the page shows
  // its progress indicator, and only the newest selection's image is shown.
  m_stack->setCurrentIndex(2);
  launch([](LayoutViewerPage* page, LatestTask::Turn turn, layout::Screen screen, QString key) -> QCoro::Task<void> {
    // (kept for the next selection of the screen also when this one is superseded)
    QImage image = co_await turn([](QString key) -> QCoro::Task<QImage> {
      static QThreadPool decoders;
      QImage image = co_await QtConcurrent::run(&decoders, LayoutBgCache::decodeFile, LayoutBgCache::filePath(key));
      LayoutBgCache::remember(key, image);
      co_return image;
    }(key));
    page->showBackground(screen, std::move(image));
  }(this, m_decodes.next(), screen, key));
}

bool LayoutViewerPage::isDecoding() const { return m_stack && m_stack->currentIndex() == 2; }

void LayoutViewerPage::showBackground(const layout::Screen& screen, QImage image) {
  if (!m_canvas) return;
  // No entry, or bytes that do not decode: the default size without background.
  m_bgSize = image.isNull() ? kDefaultBackground : screen.ires.value_or(QSizeF(image.size()));
  m_canvas->setScreen(screen, std::move(image), m_bgSize, zoomHolder.value());
  // A link to another screen is named by that screen.
  for (NewLayoutItems* item : m_canvas->items())
    if (const bj::value* doc = m_layouts.if_contains(json::toStd(item->element().targetId));
        doc && item->element().kind != QLatin1String("points") && item->element().kind != QLatin1String("groups") &&
        item->element().kind != QLatin1String("scenes"))
      item->setTargetName(layout::parseScreen(item->element().targetId, *doc).name);
  m_stack->setCurrentIndex(0);
}

void LayoutViewerPage::resizeEvent(QResizeEvent* e) {
  ZelmoPage::resizeEvent(e);
  placeButtons();
}

bool LayoutViewerPage::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_window && e->type() == QEvent::Resize) placeButtons();
  return ZelmoPage::eventFilter(watched, e);
}

void LayoutViewerPage::placeButtons() {
  if (!m_window) return;
  const int w = m_window->width();
  if (m_in) m_in->move(w - 15 - m_in->width(), 10);
  if (m_out) m_out->move(w - 15 - m_out->width(), 10 + 45);
  if (m_in) m_in->raise();
  if (m_out) m_out->raise();
}

}  // namespace zelmo
