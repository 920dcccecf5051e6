#pragma once
// Icon drawing: SVG assets, cached per asset, size, colour and pixel ratio. The tables that
// name the asset of a status value or a stored icon name are `IconNames`.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <boost/json.hpp>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "ZelmoLib/icon_names.h"
#include "app_export.h"

namespace zelmo {

// Draws one SVG asset at a fixed size, in its own colours or painted in one colour.
class ZELMO_KIT_EXPORT IconView : public QWidget {
  Q_OBJECT
 public:
  IconView(const QString& asset, QSize size, QColor color = QColor(), QWidget* parent = nullptr);

  const QString& asset() const { return m_asset; }
  const QColor& color() const { return m_color; }
  void setAsset(const QString& asset);
  void setColor(const QColor& color);
  QSize sizeHint() const override { return m_size; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_asset;
  QSize m_size;
  QColor m_color;
};

// Named arguments of `icon`: no colour draws the asset's own colours; a missing side
// follows the asset's aspect ratio; both missing give the asset's own size.
struct IconOptions {
  QColor color = QColor();
  int width = -1;
  int height = -1;
};

// Drawing, over the icon name tables.
struct ZELMO_KIT_EXPORT ZelmoIcons : IconNames {
  using Options = IconOptions;

  static IconView* icon(const QString& asset, const Options& options = {});
  // The drawn icon, cached; a null pixmap when the asset does not exist.
  static QPixmap pixmap(const QString& asset, QSize size, const QColor& color = QColor(), qreal dpr = 1.0);
  // The size `icon` gives for these options.
  static QSize iconSize(const QString& asset, int width, int height);
  // Whether the asset path names an SVG in the resources that renders.
  static bool exists(const QString& asset);
};

}  // namespace zelmo
