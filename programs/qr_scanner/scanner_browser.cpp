#include "scanner_browser.h"

#include <QDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <memory>

namespace zelmo::qr_scanner {

namespace {

using Reporter = std::shared_ptr<const std::function<void(const Report&)>>;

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
  ScannerPage(QUrl scanner, Reporter report, QObject* parent)
      : QWebEnginePage(parent), m_scanner(std::move(scanner)), m_report(std::move(report)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (mayNavigate(m_scanner, url, isMainFrame)) return true;
    (*m_report)({.kind = Report::Kind::Refused, .address = url});
    return false;
  }

 private:
  QUrl m_scanner;
  Reporter m_report;
};

// The page's result is a controller-information file that it hands over as a download: saved
// under its own name in the downloads folder, which the application reads when the scanner
// closes; under a new name ("name (2).qrc") when a file of that name is there, so that no file
// is replaced. Any other download, one from elsewhere, or one whose name holds a control
// character or a path is refused (left unaccepted, the browser drops it) and reported, so that
// the scanner's place in the application says so; one that grows past what such a file holds is
// stopped. One session saves at most kMaxSessionFiles files.
void saveControllerFiles(QWebEnginePage* page, const QUrl& scanner, const QString& downloads, const Reporter& report) {
  auto session = std::make_shared<DownloadSession>(QDir(downloads));
  QObject::connect(page->profile(), &QWebEngineProfile::downloadRequested, page,
                   [page, scanner, downloads, report, session](QWebEngineDownloadRequest* download) {
                     if (download->page() != page) return;
                     const QString suggested = download->downloadFileName();
                     const QString saved = downloads.isEmpty() || !mayNavigate(scanner, page->url(), true)
                                               ? QString()
                                               : session->accept(suggested);
                     if (saved.isEmpty()) {
                       (*report)({.kind = Report::Kind::NotSaved, .file = suggested});
                       return;
                     }
                     download->setDownloadDirectory(downloads);
                     download->setDownloadFileName(saved);
                     QObject::connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, download, [download] {
                       if (download->receivedBytes() > kControllerFileMaxBytes) download->cancel();
                     });
                     QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged, page,
                                      [session, saved] { session->finished(saved); });
                     download->accept();
                   });
}

}  // namespace

QWebEngineView* createScannerView(const QUrl& scanner, const QString& downloads,
                                  std::function<void(const Report&)> report) {
  const Reporter shared = std::make_shared<const std::function<void(const Report&)>>(std::move(report));
  auto* view = new QWebEngineView;
  auto* page = new ScannerPage(scanner, shared, view);
  view->setPage(page);
  saveControllerFiles(page, scanner, downloads, shared);
  QObject::connect(
      page, &QWebEnginePage::featurePermissionRequested, view,
      [page, scanner, shared](const QUrl& origin, QWebEnginePage::Feature feature) {
        const BrowserFeature asked = featureOf(feature);
        const bool granted = permits(scanner, page->url(), origin, asked);
        (*shared)({.kind = Report::Kind::Permission, .feature = asked, .granted = granted, .address = origin});
        page->setFeaturePermission(
            origin, feature,
            granted ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
      });
  // Only the first address counts: the page is on screen from then on.
  auto shown = std::make_shared<bool>(false);
  QObject::connect(view, &QWebEngineView::urlChanged, view, [shared, shown](const QUrl&) {
    if (!std::exchange(*shown, true)) (*shared)({.kind = Report::Kind::Shown});
  });
  QObject::connect(page, &QWebEnginePage::loadingChanged, view, [shared](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
      (*shared)({.kind = Report::Kind::Failed,
                 .why = QStringLiteral("load of %1 failed: %2 %3")
                            .arg(info.url().toString(), QString::number(info.errorCode()), info.errorString())});
    else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
      (*shared)({.kind = Report::Kind::Loaded});
  });
  QObject::connect(
      page, &QWebEnginePage::renderProcessTerminated, view,
      [shared](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
        if (status == QWebEnginePage::NormalTerminationStatus) return;
        (*shared)(
            {.kind = Report::Kind::Failed,
             .why =
                 QStringLiteral("the page's process ended (status %1, exit code %2)").arg(int(status)).arg(exitCode)});
      });
  return view;
}

}  // namespace zelmo::qr_scanner
