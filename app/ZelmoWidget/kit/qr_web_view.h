#pragma once
// The embedded browser that shows the QR scanner page: the instruction above it, the page
// (or a spinner until the page reports its address) and a note below. The page may use the
// camera, and only the camera, and only while it lies under the configured scanner address.
// The view has no address bar, so it goes nowhere but the scanner's own origin. The browser is
// a plug-in (qr_browser.h), loaded when the first view opens.
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/qr_browser.h"
#include "app_export.h"

class QStackedLayout;

namespace zelmo {

// One boolean that turns true once and stays so: watchers hear only that first change.
class ZELMO_KIT_EXPORT UrlNotifier : public Observable<bool> {
 public:
  UrlNotifier() : Observable<bool>(false) {}
  void set() { Observable<bool>::set(true); }
};

class ZELMO_KIT_EXPORT QrWebView : public QWidget {
  Q_OBJECT
 public:
  // `isGallery`: the image-upload variant ("qr_image.html" under the scanner address);
  // otherwise the camera variant (the scanner address itself).
  QrWebView(bool isGallery, const QString& messageKey, QWidget* parent = nullptr);
  ~QrWebView() override;

  // The scanner page address: ZELMO_QR_SCANNER_URL, else "qr_scanner_url" of the settings
  // file, else the built-in address; always ending in "/". Plain http is accepted only for
  // loopback hosts.
  static QUrl scannerAddress();
  // Whether a request for `feature` from `origin`, made by the page at `pageUrl`, is granted:
  // the camera alone, from a page under `scanner`.
  static bool permits(const QUrl& scanner, const QUrl& pageUrl, const QUrl& origin, BrowserFeature feature);
  // Whether the view may go to `target`: an address of the scanner page's origin; a frame
  // inside the page may also be blank.
  static bool mayNavigate(const QUrl& scanner, const QUrl& target, bool mainFrame);

  // What this view loads.
  QUrl pageAddress() const { return m_address; }
  bool isGallery() const { return m_isGallery; }
  // Whether the embedded browser exists (its plug-in loaded, and the view not closed).
  bool isInitialised() const { return !m_webView.isNull(); }
  // Whether the page is on screen (the first page address has arrived).
  bool isShowingPage() const;
  // Whether the view shows that the browser could not be loaded, the page could not be loaded
  // or its browser process ended; the application goes on either way.
  bool hasFailed() const;
  // The browser view (a QWebEngineView), null when it is closed or could not be loaded.
  QWidget* webView() const { return m_webView; }
  UrlNotifier& urlNotifier() { return m_urlNotifier; }

  // Stops loading when the browser is up, then disposes it. The view shows the spinner
  // afterwards and must not be used again.
  void close();

 Q_SIGNALS:
  // Every permission request and its answer, for the debug console and the tests.
  void permissionDecided(const QUrl& origin, zelmo::BrowserFeature feature, bool granted);
  // A navigation of the view (or of a frame in it) that was refused.
  void navigationRefused(const QUrl& target);

 private:
  void initView();
  void showFailure(const QString& why);

  bool m_isGallery;
  QString m_message;
  QUrl m_address;
  UrlNotifier m_urlNotifier;
  QrBrowser* m_browser = nullptr;
  QPointer<QWidget> m_webView;
  QStackedLayout* m_stack = nullptr;
  QWidget* m_spinner = nullptr;
  QWidget* m_failure = nullptr;
};

}  // namespace zelmo
