#pragma once
// Controller-information files (".qrc") that the QR scanner page leaves in the downloads
// folder: base64 of a UTF-8 JSON object {"mac_addr", "ip_addr", "name", "model", "appVer",
// "version", "vuq_connect", "vuq_url"}.
#include <QString>
#include <boost/json.hpp>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app_export.h"

namespace zelmo {

class ZELMO_LINK_EXPORT QrcFileReader {
 public:
  // Larger files are no information files and are skipped without being read.
  static constexpr qint64 kMaxFileSize = 64 * 1024;

  // MAC -> found-controller entry from every information file of the downloads folder; a
  // later file in name order replaces an earlier one of the same MAC address.
  QCoro::Task<boost::json::object> getList();
  // At most one entry, from the newest information file (by change time).
  QCoro::Task<boost::json::object> getRecentlyScanned();

  // True for a name ending in ".qrc" exactly, the name ".qrc" alone excepted.
  static bool isInformationFile(const QString& fileName);
  // The entry {"model", "version", "macaddr", "name", "ipaddr", "cloud", "url"} of one
  // file; empty when it cannot be read or decoded, names an unsupported model, has no MAC
  // address, or names a controller address that is no IPv4 address or a relay address
  // that is not wss:// with a host and without user information (an empty address is none).
  static std::optional<boost::json::object> readFile(const QString& path);
  static std::optional<boost::json::object> entryFromText(const QByteArray& text);
};

}  // namespace zelmo
