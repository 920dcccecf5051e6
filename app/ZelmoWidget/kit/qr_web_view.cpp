#include "ZelmoWidget/kit/qr_web_view.h"

#include <QHostAddress>
#include <QLabel>
#include <QSettings>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "ZelmoLib/global_access.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/focus_overlay.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kPageHeight = 320;
constexpr int kNoteWidth = 320;
const char* const kDefaultScanner = "https://qr.zelmo-office.net/QRscan/";

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress a(host);
  return !a.isNull() && a.isLoopback();
}

// An address fit to be the scanner page: https (http only on loopback), a host, and a
// path ending in "/" so that "under it" cannot match a longer sibling name.
QUrl normalisedScanner(const QString& text) {
  QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  const bool secure = url.scheme() == QLatin1String("https");
  const bool loopHttp = url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
  if (!secure && !loopHttp) return {};
  url = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
  if (!url.path().endsWith(QLatin1Char('/'))) url.setPath(url.path() + QLatin1Char('/'));
  return url;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  const int defA = a.scheme() == QLatin1String("https") ? 443 : 80;
  const int defB = b.scheme() == QLatin1String("https") ? 443 : 80;
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(defA) == b.port(defB);
}

// The scanner's page, kept to the scanner's origin.
class ScannerPage : public QWebEnginePage {
 public:
  ScannerPage(QUrl scanner, QrWebView* view, QObject* parent) : QWebEnginePage(parent), m_scanner(std::move(scanner)), m_view(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (QrWebView::mayNavigate(m_scanner, url, isMainFrame)) return true;
    qCWarning(lcUi) << "scanner view: navigation refused to" << url.toDisplayString();
    if (m_view) Q_EMIT m_view->navigationRefused(url);
    return false;
  }

 private:
  QUrl m_scanner;
  QPointer<QrWebView> m_view;
};

// The web engine refuses to start its sandbox for a process that runs as root and then ends
// the whole process; as root it runs without its sandbox instead (read by the engine when the
// first web view starts it).
void allowWebEngineForRoot() {
#ifdef Q_OS_UNIX
  static bool done = false;
  if (done) return;
  done = true;
  if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qCWarning(lcUi) << "running as root: the web view starts without its sandbox";
#endif
}

}  // namespace

QUrl QrWebView::scannerAddress() {
  const QString fromEnv = qEnvironmentVariable("ZELMO_QR_SCANNER_URL");
  if (!fromEnv.isEmpty()) {
    const QUrl url = normalisedScanner(fromEnv);
    if (url.isValid()) return url;
    qCWarning(lcUi) << "ZELMO_QR_SCANNER_URL is not a usable scanner address; using the setting";
  }
  const QString stored =
      QSettings(paths::settingsFile(), QSettings::IniFormat).value(QStringLiteral("qr_scanner_url")).toString();
  if (!stored.isEmpty()) {
    const QUrl url = normalisedScanner(stored);
    if (url.isValid()) return url;
    qCWarning(lcUi) << "the stored scanner address is not usable; using the built-in one";
  }
  return normalisedScanner(QString::fromLatin1(kDefaultScanner));
}

bool QrWebView::permits(const QUrl& scanner, const QUrl& pageUrl, const QUrl& origin, int feature) {
  if (feature != QWebEnginePage::MediaVideoCapture || !scanner.isValid()) return false;
  if (!sameOrigin(origin, scanner) || !sameOrigin(pageUrl, scanner)) return false;
  // Dot segments are resolved so that "/QRscan/../admin/" does not pass as under "/QRscan/".
  const QString path = QUrl(pageUrl).adjusted(QUrl::NormalizePathSegments).path();
  return path.startsWith(scanner.path());
}

bool QrWebView::mayNavigate(const QUrl& scanner, const QUrl& target, bool mainFrame) {
  if (!scanner.isValid()) return false;
  if (!mainFrame && target.scheme() == QLatin1String("about")) return true;
  // A blob's address carries the origin that made it.
  const QUrl where = target.scheme() == QLatin1String("blob") ? QUrl(target.path()) : target;
  return where.isValid() && !where.host().isEmpty() && sameOrigin(where, scanner);
}

QrWebView::QrWebView(bool isGallery, const QString& messageKey, QWidget* parent)
    : QWidget(parent), m_isGallery(isGallery), m_message(messageKey) {
  const QUrl scanner = scannerAddress();
  m_address = isGallery ? scanner.resolved(QUrl(QStringLiteral("qr_image.html"))) : scanner;

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* message = ZelmoStyle::text(rsys().getWord(messageKey), ZelmoStyle::std, ZelmoColors::fontBlack, Qt::AlignCenter);
  message->setWordWrap(true);
  message->setContentsMargins(ZelmoMetrics::cardPadding);
  message->setObjectName(QStringLiteral("qrMessage"));
  col->addWidget(message);

  auto* area = new QWidget;
  area->setFixedHeight(kPageHeight);
  m_stack = new QStackedLayout(area);
  auto* spinnerBox = new QWidget;
  auto* spinnerRow = new QVBoxLayout(spinnerBox);
  m_spinner = new ProgressSpinner;
  spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
  m_stack->addWidget(spinnerBox);
  auto* failure = ZelmoStyle::text(rsys().getWord(QStringLiteral("qr_page_fail")), ZelmoStyle::std,
                                   ZelmoColors::fontGray, Qt::AlignCenter);
  failure->setWordWrap(true);
  failure->setObjectName(QStringLiteral("qrPageFailure"));
  m_failure = failure;
  m_stack->addWidget(m_failure);
  col->addWidget(area);

  auto* note = ZelmoStyle::text(
      rsys().getWord(isGallery ? QStringLiteral("qr_scaned_gallery") : QStringLiteral("qr_scaned")), ZelmoStyle::message,
      ZelmoColors::fontGray, Qt::AlignCenter);
  note->setWordWrap(true);
  note->setFixedWidth(kNoteWidth);
  note->setMinimumHeight(note->heightForWidth(kNoteWidth));
  note->setObjectName(QStringLiteral("qrNote"));
  auto* noteRow = new QHBoxLayout;
  noteRow->setContentsMargins(ZelmoMetrics::cardPadding);
  noteRow->addWidget(note, 0, Qt::AlignHCenter);
  col->addLayout(noteRow);
  col->addStretch(1);

  initView();
}

QrWebView::~QrWebView() { close(); }

void QrWebView::initView() {
  allowWebEngineForRoot();
  auto* view = new QWebEngineView;
  m_webView = view;
  view->setObjectName(QStringLiteral("qrWebPage"));
  view->setAccessibleName(rsys().getWord(m_message));
  view->setPage(new ScannerPage(scannerAddress(), this, view));
  // The page takes the keys inside the view, which shows where they went.
  focusRingOnTop(view, 4);
  m_stack->addWidget(view);
  QWebEnginePage* page = view->page();
  connect(page, &QWebEnginePage::featurePermissionRequested, this,
          [this, page](const QUrl& origin, QWebEnginePage::Feature feature) {
            const bool granted = permits(scannerAddress(), page->url(), origin, feature);
            qCInfo(lcUi) << "web page permission" << feature << "for" << origin.toString()
                         << (granted ? "granted" : "denied");
            page->setFeaturePermission(origin, feature,
                                       granted ? QWebEnginePage::PermissionGrantedByUser
                                               : QWebEnginePage::PermissionDeniedByUser);
            Q_EMIT permissionDecided(origin, int(feature), granted);
          });
  // The first reported page address shows the page; later navigations change nothing here.
  connect(view, &QWebEngineView::urlChanged, this, [this](const QUrl&) { m_urlNotifier.set(); });
  bind(m_urlNotifier, this, [this](bool shown) {
    if (shown && m_webView && !hasFailed()) m_stack->setCurrentWidget(m_webView);
  });
  // A page that cannot be loaded, or a browser process that ends, leaves the words of the
  // failure in place of the page; a later page that loads shows again.
  connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
      showFailure(QStringLiteral("load of %1 failed: %2 %3")
                      .arg(info.url().toString(), QString::number(info.errorCode()), info.errorString()));
    else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && m_webView)
      m_stack->setCurrentWidget(m_webView);
  });
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            if (status == QWebEnginePage::NormalTerminationStatus) return;
            showFailure(QStringLiteral("the page's process ended (status %1, exit code %2)")
                            .arg(int(status))
                            .arg(exitCode));
          });
  view->load(m_address);
}

bool QrWebView::isShowingPage() const { return m_webView && m_stack->currentWidget() == m_webView; }

bool QrWebView::hasFailed() const { return m_stack->currentWidget() == m_failure; }

void QrWebView::showFailure(const QString& why) {
  qCWarning(lcUi) << "QR scanner page:" << why;
  if (m_webView) m_stack->setCurrentWidget(m_failure);
}

void QrWebView::close() {
  if (!m_webView) return;
  QWebEngineView* view = m_webView;
  m_webView = nullptr;
  view->stop();
  m_stack->setCurrentIndex(0);
  m_stack->removeWidget(view);
  delete view;
}

}  // namespace zelmo
