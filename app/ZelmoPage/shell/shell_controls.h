#pragma once
// The pieces the pages before the main page share: the gradient backdrop with the logo,
// the framed icon-and-word choices, the controller choices and page replacement.
#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include <boost/json.hpp>

#include "ZelmoLib/observable.h"
#include "app_export.h"

class QVBoxLayout;

namespace zelmo::shell {

// Key -> shown label (already looked up), in order.
using Choices = std::vector<std::pair<QString, QString>>;

// The choices as the kit's lists take them: key -> {"label": text}.
ZELMO_EXPORT boost::json::object choiceData(const Choices& choices);

// A vertical gradient filling the widget: `stops` evenly spread from top to bottom.
class ZELMO_EXPORT GradientBackdrop : public QWidget {
  Q_OBJECT
 public:
  explicit GradientBackdrop(QList<QColor> stops, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<QColor> m_stops;
};

// The application logo ("assets/images/ZelmoLogoW.svg"), drawn `width` pixels wide, or at
// `share` of the window width when `width` is 0.
class ZELMO_EXPORT Logo : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kAsset = ":/assets/images/ZelmoLogoW.svg";
  explicit Logo(int width, double share = 0.0, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;

 private:
  int currentWidth() const;
  int m_width;
  double m_share;
};

// A framed button with a leading icon and a word, for choices such as "scan_qr".
class ZELMO_EXPORT IconTextButton : public QAbstractButton {
  Q_OBJECT
 public:
  IconTextButton(const QString& asset, const QString& wordKey, int iconWidth, int height, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_asset;
  int m_iconWidth;
  int m_height;
};

// A page without a scrolling body: the app bar on top, `content` filling the rest, on the
// page background colour.
ZELMO_EXPORT QWidget* scaffold(QWidget* appBar, QWidget* content);

// The first entry of the navigator that holds `from` becomes `page`: everything open is
// closed, so that pages before the main page never pile up.
ZELMO_EXPORT void replacePage(QWidget* from, QWidget* page);

}  // namespace zelmo::shell
