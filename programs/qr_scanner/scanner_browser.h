#pragma once
// The scanner program's browser: a web engine view that goes nowhere but the scanner page's
// origin, grants the camera alone to a page under the scanner address, saves the controller files
// the page hands over into the downloads folder, and reports what happens.
#include <QUrl>
#include <functional>

#include "ZelmoWidget/kit/qr_scanner_channel.h"

class QWebEngineView;

namespace zelmo::qr_scanner {

// A new top-level view for `scanner` that loads nothing yet; its page's controller files go to
// `downloads`, and every report goes to `report`.
QWebEngineView* createScannerView(const QUrl& scanner, const QString& downloads,
                                  std::function<void(const Report&)> report);

}  // namespace zelmo::qr_scanner
