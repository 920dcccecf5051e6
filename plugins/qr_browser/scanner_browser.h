#pragma once
// The QR scanner's browser: a web engine view whose page goes only where the scanner view lets
// it and asks the view for every permission. A plug-in of its own, so that only opening a
// scanner view loads the web engine.
#include <QObject>

#include "ZelmoWidget/kit/qr_browser.h"

namespace zelmo {

class ScannerBrowser : public QObject, public QrBrowser {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID ZELMO_QR_BROWSER_IID)
  Q_INTERFACES(zelmo::QrBrowser)
 public:
  QWidget* create(QrBrowserHooks hooks) override;
  void load(QWidget* view, const QUrl& url) override;
  void stop(QWidget* view) override;
};

}  // namespace zelmo
