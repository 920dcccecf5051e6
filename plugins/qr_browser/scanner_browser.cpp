/*
 * Builds the web engine view that shows the scanner page and leaves its decisions to a set of
 * hooks. create() moves the hooks into one shared constant object, which the page asks about
 * navigations and the signal handlers ask about permissions. The same object hears of new
 * addresses, load results and a render process that died. load() and stop() act on a view and
 * ignore a widget of another type.
 */
#include "scanner_browser.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace zelmo {

namespace {

using Hooks = std::shared_ptr<const QrBrowserHooks>;

BrowserFeature featureOf(QWebEnginePage::Feature feature) {
  switch (feature) {
    case QWebEnginePage::MediaVideoCapture:
      return BrowserFeature::Camera;
    case QWebEnginePage::MediaAudioCapture:
      return BrowserFeature::Microphone;
    case QWebEnginePage::MediaAudioVideoCapture:
      return BrowserFeature::CameraAndMicrophone;
    default:
      return BrowserFeature::Other;
  }
}

class ScannerPage : public QWebEnginePage {
 public:
  ScannerPage(Hooks hooks, QObject* parent) : QWebEnginePage(parent), m_hooks(std::move(hooks)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return m_hooks->mayNavigate(url, isMainFrame);
  }

 private:
  Hooks m_hooks;
};

}  // namespace

QWidget* ScannerBrowser::create(QrBrowserHooks hooks) {
  const Hooks shared = std::make_shared<const QrBrowserHooks>(std::move(hooks));
  auto* view = new QWebEngineView;
  // The view is the page's parent, so the page goes with it, and the raw page pointer captured
  // below is used only while the page lives.
  auto* page = new ScannerPage(shared, view);
  view->setPage(page);
  connect(page, &QWebEnginePage::featurePermissionRequested, view,
          [page, shared](const QUrl& origin, QWebEnginePage::Feature feature) {
            // The hook gets both the page's own address and the asking origin, which can differ
            // when an embedded frame asks.
            const bool granted = shared->permits(page->url(), origin, featureOf(feature));
            page->setFeaturePermission(
                origin, feature,
                granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
          });
  connect(view, &QWebEngineView::urlChanged, view, [shared](const QUrl&) { shared->addressArrived(); });
  connect(page, &QWebEnginePage::loadingChanged, view, [shared](const QWebEngineLoadingInfo& info) {
    // An empty text means success; a load that merely starts or is stopped reports nothing.
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
      shared->loadEnded(QStringLiteral("load of %1 failed: %2 %3")
                            .arg(info.url().toString(), QString::number(info.errorCode()), info.errorString()));
    else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
      shared->loadEnded({});
  });
  connect(page, &QWebEnginePage::renderProcessTerminated, view,
          [shared](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            // A normal exit is no failure, so only crashes, kills and abnormal exits reach the
            // hook.
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            shared->processEnded(
                QStringLiteral("the page's process ended (status %1, exit code %2)").arg(int(status)).arg(exitCode));
          });
  return view;
}

void ScannerBrowser::load(QWidget* view, const QUrl& url) {
  if (auto* web = qobject_cast<QWebEngineView*>(view)) web->load(url);
}

void ScannerBrowser::stop(QWidget* view) {
  if (auto* web = qobject_cast<QWebEngineView*>(view)) web->stop();
}

}  // namespace zelmo
