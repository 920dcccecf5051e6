#pragma once
// The layout viewer: the controller's floor-plan screens, one at a time, with a picker of
// the screens, the background image from the local image cache (never from the
// controller), the visible elements as live items over it, and two zoom buttons. The
// background is decoded once per screen, on a worker while a progress indicator shows;
// zoom and pan repaint from that decoded copy (a scaled pixmap while it stays of
// reasonable size), and a zoom step keeps the same item widgets, only moved and resized.
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <boost/json.hpp>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoLib/latest_task.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "ZelmoWidget/layout/layout_document.h"
#include "app_export.h"

#include <QScrollArea>
class QStackedLayout;

namespace zelmo {

class NewLayoutItems;

// The drawing area of one screen: the background layer and the items over it.
class ZELMO_EXPORT LayoutCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit LayoutCanvas(Observable<QString>* screenHolder, QWidget* parent = nullptr);

  // A new screen: new items; `image` is the decoded background (null: none).
  void setScreen(const layout::Screen& screen, QImage image, QSizeF background, double zoom);
  void setZoom(double zoom);

  const std::vector<NewLayoutItems*>& items() const { return m_items; }
  QSize backgroundLayer() const;
  QSize itemLayer() const;
  QRectF imageBox() const;
  bool hasImage() const { return !m_image.isNull(); }
  // Times a sharp copy of the background was scaled for a zoom (never decoded here).
  int scalings() const { return m_scalings; }

 Q_SIGNALS:
  // A drag on the canvas outside the items, in canvas pixels.
  void panned(QPoint delta);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void relayout();
  void rescale();

  QPointer<Observable<QString>> m_screenHolder;
  layout::Screen m_screen;
  QImage m_image;
  QPixmap m_source;  // the decoded background, made once per screen
  QPixmap m_scaled;  // the background at the current zoom
  QTimer m_rescale;
  QSizeF m_bg;
  double m_zoom = 1;
  std::vector<NewLayoutItems*> m_items;
  int m_scalings = 0;
  std::optional<QPoint> m_drag;
};

class ZELMO_EXPORT LayoutViewerPage : public ZelmoPage {
  Q_OBJECT
 public:
  static constexpr double kMinZoom = 0.75;
  static constexpr double kMaxZoom = 4.0;
  static constexpr int kRepeatMs = 64;

  // `screenHolder` belongs to the main page and outlives the viewer; `layouts` is the
  // converted layout map (screen identifier -> screen).
  LayoutViewerPage(Observable<QString>& screenHolder, boost::json::object layouts, QWidget* parent = nullptr);

  Observable<double> zoomHolder{1.0};

  static double zoomIn(double z);
  static double zoomOut(double z);

  LayoutCanvas* canvas() const { return m_canvas; }
  QScrollArea* scrollArea() const { return m_scroll; }
  QWidget* zoomInButton() const { return m_in; }
  QWidget* zoomOutButton() const { return m_out; }
  // Whether the no-data screen is shown in place of the drawing area.
  bool showsNoData() const;
  // Times a background was taken from the image cache (one per screen shown).
  int backgroundLoads() const { return m_loads; }
  // The background size of the shown screen.
  QSizeF backgroundSize() const { return m_bgSize; }
  // Whether a background is being decoded (the progress indicator is shown).
  bool isDecoding() const;

 protected:
  QWidget* build() override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void showScreen(const QString& id);
  void showBackground(const layout::Screen& screen, QImage image);
  void step(bool in);
  QWidget* zoomButton(bool in);
  void placeButtons();

  Observable<QString>& m_screenHolder;
  boost::json::object m_layouts;
  QString m_mac;
  QSizeF m_bgSize;
  int m_loads = 0;
  LatestTask m_decodes;
  QPointer<LayoutCanvas> m_canvas;
  QPointer<QScrollArea> m_scroll;
  QPointer<QWidget> m_window;
  QPointer<QWidget> m_picker;
  QPointer<QWidget> m_in;
  QPointer<QWidget> m_out;
  QStackedLayout* m_stack = nullptr;
  QTimer m_repeat;
  bool m_repeatIn = true;
};

}  // namespace zelmo
