#pragma once
// The indoor-air-quality rooms: named groups of sensor points with two thresholds per
// point, kept by the controller as one JSON document and held here as the room map
// {room key: {"name": room name, "data": {point id: [first, second]}}}.
//
// The document is written whole at every change, so it is written only over a document
// that was read: until a read succeeds (an absent document counts as read) every change is
// refused. Entries of points this application does not know are not shown but kept, and
// written back as they came.
#include <QSet>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>
#include <functional>
#include <optional>
#include <string>

#include "app_export.h"

namespace zelmo {

class ZELMO_MODEL_EXPORT IaqRoomMap {
 public:
  // One room as it was before a change, to be put back when the change is not stored.
  struct Undo {
    std::string key;
    std::optional<boost::json::value> room;  // none: the room did not exist
    std::optional<boost::json::value> kept;
    std::size_t position = 0;
  };

  static constexpr const char* kDocumentName = "iaq_monitoring_settings.json";

  // Rebuilds the map from a read document (null: there is none); `knownPoints` are the ids
  // of the current point list. A document that is neither null nor an object cannot be
  // read: the map is emptied as by `readFailed` and false is returned.
  bool load(const boost::json::value& document, const QSet<QString>& knownPoints);
  // The document could not be read: no rooms, and changes are refused until a load.
  void readFailed();

  bool writable() const { return m_writable; }
  QStringList keys() const;
  // The room entry itself, or null for a key not held; valid until the map next changes.
  const boost::json::object* room(const QString& key) const;
  bool nameTaken(const QString& name, const QString& exceptKey = {}) const;

  // Each refuses (none / false, nothing changed) when the map is not writable.
  // The new key, or none when the name is taken.
  std::optional<QString> add(const QString& name, boost::json::object data);
  // False when another room has the name or the key is not held.
  bool modify(const QString& key, const QString& name, boost::json::object data);
  // False when the key is not held.
  bool remove(const QString& key);

  // The room under `key` as it is now; `undo` puts it back as it was, in its place (a key
  // handed out meanwhile is not handed out again).
  Undo undoFor(const QString& key) const;
  void undo(const Undo& before);

  // The document: {room name: [{"id", "type", "threshold_yellow", "threshold_red"}, ...,
  // the room's kept entries]} in map order; `usageOf` gives a point's "usage" (null if none).
  boost::json::object document(const std::function<boost::json::value(const QString&)>& usageOf) const;

 private:
  QString nextKey();

  boost::json::object m_rooms;
  // Room key -> the document's entries that are not shown, as they came.
  boost::json::object m_kept;
  int m_next = 0;
  bool m_writable = false;
};

}  // namespace zelmo
