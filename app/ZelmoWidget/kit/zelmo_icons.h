#pragma once
// Icon drawing (SVG assets, cached per asset, size, colour and pixel ratio) and the tables
// that turn a status value or a stored icon name into an icon asset.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <boost/json.hpp>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "app_export.h"

namespace zelmo {

// An ordered map key -> asset path ("assets/icons/..."), in the order pickers offer it.
class ZELMO_EXPORT IconMap {
 public:
  using Entry = std::pair<QString, QString>;
  IconMap() = default;
  IconMap(std::initializer_list<Entry> entries) : m_entries(entries) {}
  IconMap(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

  std::optional<QString> value(const QString& key) const;
  bool contains(const QString& key) const { return value(key).has_value(); }
  QStringList keys() const;
  size_t size() const { return m_entries.size(); }
  auto begin() const { return m_entries.begin(); }
  auto end() const { return m_entries.end(); }

 private:
  std::vector<Entry> m_entries;
};

// Draws one SVG asset at a fixed size, in its own colours or painted in one colour.
class ZELMO_EXPORT IconView : public QWidget {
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

struct ZELMO_EXPORT ZelmoIcons {
  using IconList = std::vector<std::pair<QString, IconMap>>;

  using Options = IconOptions;

  static IconView* icon(const QString& asset, const Options& options = {});
  // The drawn icon, cached; a null pixmap when the asset does not exist.
  static QPixmap pixmap(const QString& asset, QSize size, const QColor& color = QColor(), qreal dpr = 1.0);
  // The size `icon` gives for these options.
  static QSize iconSize(const QString& asset, int width, int height);
  // Whether the asset path names an SVG in the resources that renders.
  static bool exists(const QString& asset);

  // Asset of a status value of `kind`; none when the kind or the value has no entry,
  // and for any value that is not a text.
  static std::optional<QString> getIcon(const QString& kind, const boost::json::value& value);
  static std::optional<QString> getIcon(const QString& kind, const QString& value);
  // The value -> asset map of `kind`, or none.
  static const IconMap* getIconMap(const QString& kind);

  static const IconList& iconList();
  static const IconMap& pointIconMap();
  static const IconMap& groupIconMap();
  static const IconMap& sceneIconMap();
  static const IconMap& guestRoomIconMap();
};

}  // namespace zelmo
