#pragma once
// The QR scanner's embedded browser as the scanner view sees it. The browser itself (the web
// engine) lives in a plug-in of its own, `zelmo_qr_browser` beside the module, which the view
// loads when the first scanner view opens: the module and the host start without the web engine.
// The plug-in decides nothing: it asks the view through the hooks and tells it what happened.
#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>

class QWidget;

namespace zelmo {

// What a page asks the browser for.
enum class BrowserFeature { Camera, Microphone, CameraAndMicrophone, Other };

// The view's side of one browser. Every hook is called on the UI thread.
struct QrBrowserHooks {
  // Whether the browser may go to `target` (in the page itself, or in a frame of it).
  std::function<bool(const QUrl& target, bool mainFrame)> mayNavigate;
  // Whether the page at `pageUrl` gets `feature` for `origin`.
  std::function<bool(const QUrl& pageUrl, const QUrl& origin, BrowserFeature feature)> permits;
  // The browser reported a page address.
  std::function<void()> addressArrived;
  // A page finished loading: `failure` says why it failed, empty when it loaded.
  std::function<void(const QString& failure)> loadEnded;
  // The page's process ended other than normally.
  std::function<void(const QString& why)> processEnded;
};

class QrBrowser {
 public:
  virtual ~QrBrowser() = default;
  // A new browser view that loads nothing yet; deleting the widget ends it. Its page object is
  // a child of the widget.
  virtual QWidget* create(QrBrowserHooks hooks) = 0;
  virtual void load(QWidget* view, const QUrl& url) = 0;
  virtual void stop(QWidget* view) = 0;
};

}  // namespace zelmo

#define ZELMO_QR_BROWSER_IID "net.zelmo-office.QrBrowser/1"
Q_DECLARE_INTERFACE(zelmo::QrBrowser, ZELMO_QR_BROWSER_IID)
