#pragma once
// The names of the application's icons: the tables that turn a status value or a stored
// icon name into the name of an icon asset ("assets/icons/..."). Only names live here; the
// widget layer's `ZelmoIcons` draws them.
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "app_export.h"

namespace zelmo {

// An ordered map key -> asset path ("assets/icons/..."), in the order pickers offer it.
class ZELMO_CORE_EXPORT IconMap {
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

struct ZELMO_CORE_EXPORT IconNames {
  using IconList = std::vector<std::pair<QString, IconMap>>;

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
