#include "ZelmoWidget/kit/qr_web_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QSettings>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#include <unistd.h>
#endif

#if QT_CONFIG(opengl)
// Qt's own setter of the application-wide shared context (QtGui exports it; the web engine
// declares and calls it the same way).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE
#endif

#include "ZelmoLib/words/display_locale.h"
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

// The folder of this module, where its plug-ins lie.
QString moduleFolder() {
#ifdef Q_OS_UNIX
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&moduleFolder), &info) != 0 && info.dli_fname)
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
  // Elsewhere the module lies where the host loads it from: data/ beside the program.
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

// The web engine (Qt 6.4) renders through one graphics context that the whole application
// shares, and it needs it: without one it warns that it was "initialized from a plugin" and
// then crashes when the first view starts it. Qt makes that context in QApplication's
// constructor when Qt::AA_ShareOpenGLContexts is set, on every start, for a page that most starts
// never open; the host does not set it, and the context is made here instead, as Qt makes it,
// before the first scanner view loads the web engine. (QtWebEngineQuick::initialize() would
// make it too, but it belongs to the Qt Quick side and warns when called after QApplication.)
void shareGraphicsContextWithWebEngine() {
#if QT_CONFIG(opengl)
  if (QOpenGLContext::globalShareContext()) return;
  static QOpenGLContext* context = nullptr;
  context = new QOpenGLContext;
  context->setFormat(QSurfaceFormat::defaultFormat());
  // Without a context of the window system's (as offscreen) the engine composes its pages in
  // software.
  if (!context->create()) qCInfo(lcUi) << "no shared graphics context for the web view";
  qt_gl_set_global_share_context(context);
  // Given back before the application's end, after the web engine (registered later) is gone.
  qAddPostRoutine([] {
    if (QOpenGLContext::globalShareContext() == context) qt_gl_set_global_share_context(nullptr);
    delete std::exchange(context, nullptr);
  });
#endif
}

// The browser plug-in beside the module, loaded by the first view that needs it; null (and
// `error` says why) when it cannot be loaded.
QrBrowser* browserPlugin(QString* error) {
  static QrBrowser* loaded = nullptr;
  if (loaded) return loaded;
  allowWebEngineForRoot();
  shareGraphicsContextWithWebEngine();
  QPluginLoader loader(QDir(moduleFolder()).filePath(QStringLiteral("zelmo_qr_browser")));
  loaded = qobject_cast<QrBrowser*>(loader.instance());
  if (!loaded) *error = loader.errorString();
  return loaded;
}

const char* featureName(BrowserFeature feature) {
  switch (feature) {
    case BrowserFeature::Camera:
      return "camera";
    case BrowserFeature::Microphone:
      return "microphone";
    case BrowserFeature::CameraAndMicrophone:
      return "camera and microphone";
    case BrowserFeature::Other:
      break;
  }
  return "other";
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

bool QrWebView::permits(const QUrl& scanner, const QUrl& pageUrl, const QUrl& origin, BrowserFeature feature) {
  if (feature != BrowserFeature::Camera || !scanner.isValid()) return false;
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
  auto* message =
      ZelmoStyle::text(displayLocale().getWord(messageKey), ZelmoStyle::std, ZelmoColors::fontBlack, Qt::AlignCenter);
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
  auto* failure = ZelmoStyle::text(displayLocale().getWord(QStringLiteral("qr_page_fail")), ZelmoStyle::std,
                                   ZelmoColors::fontGray, Qt::AlignCenter);
  failure->setWordWrap(true);
  failure->setObjectName(QStringLiteral("qrPageFailure"));
  m_failure = failure;
  m_stack->addWidget(m_failure);
  col->addWidget(area);

  auto* note = ZelmoStyle::text(
      displayLocale().getWord(isGallery ? QStringLiteral("qr_scaned_gallery") : QStringLiteral("qr_scaned")),
      ZelmoStyle::message, ZelmoColors::fontGray, Qt::AlignCenter);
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
  QString error;
  m_browser = browserPlugin(&error);
  if (!m_browser) {
    qCWarning(lcUi) << "QR scanner page: the browser cannot be loaded:" << error;
    m_stack->setCurrentWidget(m_failure);
    return;
  }
  const QUrl scanner = scannerAddress();
  QrBrowserHooks hooks;
  hooks.mayNavigate = [this, scanner](const QUrl& target, bool mainFrame) {
    if (mayNavigate(scanner, target, mainFrame)) return true;
    qCWarning(lcUi) << "scanner view: navigation refused to" << target.toDisplayString();
    Q_EMIT navigationRefused(target);
    return false;
  };
  hooks.permits = [this](const QUrl& pageUrl, const QUrl& origin, BrowserFeature feature) {
    const bool granted = permits(scannerAddress(), pageUrl, origin, feature);
    qCInfo(lcUi) << "web page permission" << featureName(feature) << "for" << origin.toString()
                 << (granted ? "granted" : "denied");
    Q_EMIT permissionDecided(origin, feature, granted);
    return granted;
  };
  // The first reported page address shows the page; later navigations change nothing here.
  hooks.addressArrived = [this] { m_urlNotifier.set(); };
  // A page that cannot be loaded, or a browser process that ends, leaves the words of the
  // failure in place of the page; a later page that loads shows again.
  hooks.loadEnded = [this](const QString& failure) {
    if (!failure.isEmpty())
      showFailure(failure);
    else if (m_webView)
      m_stack->setCurrentWidget(m_webView);
  };
  hooks.processEnded = [this](const QString& why) { showFailure(why); };

  QWidget* view = m_browser->create(std::move(hooks));
  m_webView = view;
  view->setObjectName(QStringLiteral("qrWebPage"));
  view->setAccessibleName(displayLocale().getWord(m_message));
  // The page takes the keys inside the view, which shows where they went.
  focusRingOnTop(view, 4);
  m_stack->addWidget(view);
  bind(m_urlNotifier, this, [this](bool shown) {
    if (shown && m_webView && !hasFailed()) m_stack->setCurrentWidget(m_webView);
  });
  m_browser->load(view, m_address);
}

bool QrWebView::isShowingPage() const { return m_webView && m_stack->currentWidget() == m_webView; }

bool QrWebView::hasFailed() const { return m_stack->currentWidget() == m_failure; }

void QrWebView::showFailure(const QString& why) {
  qCWarning(lcUi) << "QR scanner page:" << why;
  if (m_webView) m_stack->setCurrentWidget(m_failure);
}

void QrWebView::close() {
  if (!m_webView) return;
  QWidget* view = m_webView;
  m_webView = nullptr;
  m_browser->stop(view);
  m_stack->setCurrentIndex(0);
  m_stack->removeWidget(view);
  delete view;
}

}  // namespace zelmo
