#include "ZelmoWidget/kit/qr_web_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

#include "ZelmoLib/logging.h"
#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoLib/words/display_locale.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/bind.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/qr_scanner_channel.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kPageHeight = 320;
constexpr int kNoteWidth = 320;
// How long an ended scanner may take to close its window before it is killed.
constexpr int kEndGraceMs = 3000;
// The most of a refused file's name that the view shows.
constexpr qsizetype kShownNameLength = 80;
const char* const kDefaultScanner = "https://qr.zelmo-office.net/QRscan/";

QString& programOverride() {
  static QString path;
  return path;
}

// The folder of this module, where the scanner program lies.
QString moduleFolder() {
#ifdef Q_OS_UNIX
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&moduleFolder), &info) != 0 && info.dli_fname)
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
  // Elsewhere the module lies where the host loads it from: data/ beside the program.
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

// Ends a scanner program that this process no longer listens to: the end of its standard input
// asks it to close, and a program that does not is killed. The process object belongs to the
// application meanwhile, so that the application's end still ends the program.
void endScanner(QProcess* process) {
  process->setParent(QCoreApplication::instance());
  if (process->state() == QProcess::NotRunning) {
    process->deleteLater();
    return;
  }
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  process->closeWriteChannel();
  QTimer::singleShot(kEndGraceMs, process, [process] { process->kill(); });
}

}  // namespace

QUrl QrWebView::scannerAddress() {
  const QString fromEnv = qEnvironmentVariable("ZELMO_QR_SCANNER_URL");
  if (!fromEnv.isEmpty()) {
    const QUrl url = qr_scanner::normalisedScanner(fromEnv);
    if (url.isValid()) return url;
    qCWarning(lcUi) << "ZELMO_QR_SCANNER_URL is not a usable scanner address; using the setting";
  }
  const QString stored =
      QSettings(paths::settingsFile(), QSettings::IniFormat).value(QStringLiteral("qr_scanner_url")).toString();
  if (!stored.isEmpty()) {
    const QUrl url = qr_scanner::normalisedScanner(stored);
    if (url.isValid()) return url;
    qCWarning(lcUi) << "the stored scanner address is not usable; using the built-in one";
  }
  return qr_scanner::normalisedScanner(QString::fromLatin1(kDefaultScanner));
}

QString QrWebView::scannerProgram() {
  if (!programOverride().isEmpty()) return programOverride();
#ifdef Q_OS_WIN
  return QDir(moduleFolder()).filePath(QStringLiteral("zelmo-qr-scanner.exe"));
#else
  return QDir(moduleFolder()).filePath(QStringLiteral("zelmo-qr-scanner"));
#endif
}

void QrWebView::setScannerProgram(const QString& path) { programOverride() = path; }

QrWebView::QrWebView(bool isGallery, const QString& messageKey, QWidget* parent)
    : QWidget(parent), m_isGallery(isGallery), m_message(messageKey) {
  m_scanner = scannerAddress();
  m_address = isGallery ? m_scanner.resolved(QUrl(QStringLiteral("qr_image.html"))) : m_scanner;
  // Cancel while it starts and close once it shows end the scanner alike.
  const auto endByUser = [this] {
    close();
    Q_EMIT closedByUser();
  };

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
  // While the program starts: a spinner, and the way out.
  m_waiting = new QWidget;
  m_waiting->setObjectName(QStringLiteral("qrWaiting"));
  auto* waitingCol = new QVBoxLayout(m_waiting);
  waitingCol->addStretch(1);
  waitingCol->addWidget(new ProgressSpinner, 0, Qt::AlignCenter);
  auto* cancel = new ZelmoButton(QStringLiteral("cancel"), {.callback = endByUser});
  cancel->setObjectName(QStringLiteral("qrCancel"));
  waitingCol->addWidget(cancel, 0, Qt::AlignCenter);
  waitingCol->addStretch(1);
  m_stack->addWidget(m_waiting);
  // While the scanner page shows in its window: the way to close it from here.
  m_open = new QWidget;
  m_open->setObjectName(QStringLiteral("qrOpen"));
  auto* openCol = new QVBoxLayout(m_open);
  auto* closeButton = new ZelmoButton(QStringLiteral("close"), {.callback = endByUser});
  closeButton->setObjectName(QStringLiteral("qrClose"));
  openCol->addWidget(closeButton, 0, Qt::AlignCenter);
  m_stack->addWidget(m_open);
  auto* failure = ZelmoStyle::text(displayLocale().getWord(QStringLiteral("qr_page_fail")), ZelmoStyle::std,
                                   ZelmoColors::fontGray, Qt::AlignCenter);
  failure->setWordWrap(true);
  failure->setObjectName(QStringLiteral("qrPageFailure"));
  m_failure = failure;
  m_stack->addWidget(m_failure);
  col->addWidget(area);
  // A file of the page that was not saved: said here, since the user would otherwise look
  // for a controller that never comes.
  m_notSaved = ZelmoStyle::text(QString(), ZelmoStyle::message, ZelmoColors::alert, Qt::AlignCenter);
  m_notSaved->setWordWrap(true);
  m_notSaved->setContentsMargins(ZelmoMetrics::cardPadding);
  m_notSaved->setObjectName(QStringLiteral("qrNotSaved"));
  m_notSaved->hide();
  col->addWidget(m_notSaved);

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

  // The first page address shows the page; later navigations change nothing here.
  bind(m_urlNotifier, this, [this](bool shown) {
    if (shown && !hasFailed()) showOpen();
  });
  start();
}

QrWebView::~QrWebView() { close(); }

void QrWebView::start() {
  auto* process = new QProcess(this);
  m_process = process;
  // The browser engine writes some twenty lines of diagnostics on every start: they join this
  // process's standard error only when asked for. What the scanner has to say comes as reports.
  if (qEnvironmentVariableIsSet("ZELMO_QR_SCANNER_LOG"))
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  else
    process->setStandardErrorFile(QProcess::nullDevice());
  connect(process, &QProcess::readyReadStandardOutput, this, &QrWebView::readReports);
  connect(process, &QProcess::finished, this,
          [this](int exitCode, QProcess::ExitStatus status) { ended(exitCode, status == QProcess::CrashExit); });
  connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) showFailure(QStringLiteral("the scanner program cannot be started"));
  });
  const QString title = displayLocale().getWord(m_message);
  process->start(scannerProgram(),
                 {QStringLiteral("--scanner"), m_scanner.toString(QUrl::FullyEncoded), QStringLiteral("--page"),
                  m_address.toString(QUrl::FullyEncoded), QStringLiteral("--window-title"), title,
                  QStringLiteral("--downloads"), paths::downloadsDir()});
}

void QrWebView::readReports() {
  if (!m_process) return;
  m_pending += m_process->readAllStandardOutput();
  qsizetype from = 0;
  for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', from)) {
    const QByteArray line = m_pending.mid(from, end - from);
    from = end + 1;
    const auto report = qr_scanner::parseReport(line);
    if (!report) {
      // A program that says what no scanner says is not trusted with the rest.
      m_pending.clear();
      showFailure(QStringLiteral("the scanner program's report is not understood (%1 bytes)").arg(line.size()));
      close();
      return;
    }
    using Kind = qr_scanner::Report::Kind;
    switch (report->kind) {
      case Kind::Shown:
        m_urlNotifier.set();
        break;
      case Kind::Loaded:
        // A page that loads after a failure shows again.
        if (m_urlNotifier.value()) showOpen();
        break;
      case Kind::Failed:
        showFailure(report->why);
        break;
      case Kind::Permission:
        qCInfo(lcUi) << "web page permission" << qr_scanner::featureName(report->feature) << "for"
                     << report->address.toString() << (report->granted ? "granted" : "denied");
        Q_EMIT permissionDecided(report->address, report->feature, report->granted);
        break;
      case Kind::Refused:
        qCWarning(lcUi) << "scanner view: refused to go to" << report->address.toDisplayString();
        Q_EMIT navigationRefused(report->address);
        break;
      case Kind::NotSaved:
        showNotSaved(report->file);
        break;
    }
    if (!m_process) return;  // a watcher closed the view
  }
  m_pending.remove(0, from);
  if (m_pending.size() > qr_scanner::kMaxReportLine) {
    m_pending.clear();
    showFailure(QStringLiteral("the scanner program's report is too long"));
    close();
  }
}

void QrWebView::ended(int exitCode, bool crashed) {
  if (!m_process) return;
  endScanner(std::exchange(m_process, nullptr));
  // The scanner's own window was closed.
  if (!crashed && exitCode == 0) {
    Q_EMIT closedByUser();
    return;
  }
  showFailure(crashed ? QStringLiteral("the scanner program ended")
                      : QStringLiteral("the scanner program ended with code %1").arg(exitCode));
}

bool QrWebView::isInitialised() const { return m_process && m_process->state() != QProcess::NotRunning; }

qint64 QrWebView::scannerProcessId() const { return m_process ? m_process->processId() : 0; }

bool QrWebView::isShowingPage() const { return m_stack->currentWidget() == m_open; }

bool QrWebView::hasFailed() const { return m_stack->currentWidget() == m_failure; }

void QrWebView::showOpen() {
  if (m_process) m_stack->setCurrentWidget(m_open);
}

void QrWebView::showNotSaved(const QString& name) {
  qCWarning(lcUi) << "scanner view: did not save the page's file" << name;
  // Control characters show as what they are not: visible marks, never a line break.
  QString shown = name.left(kShownNameLength);
  for (QChar& c : shown)
    if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
  m_notSaved->setText(displayLocale().getWord(QStringLiteral("qr_file_not_saved")).arg(shown));
  m_notSaved->show();
  Q_EMIT fileNotSaved(name);
}

void QrWebView::showFailure(const QString& why) {
  qCWarning(lcUi) << "QR scanner page:" << why;
  m_stack->setCurrentWidget(m_failure);
}

void QrWebView::close() {
  if (!m_process) return;
  disconnect(m_process.data(), nullptr, this, nullptr);
  endScanner(std::exchange(m_process, nullptr));
  if (!hasFailed()) m_stack->setCurrentWidget(m_waiting);
}

}  // namespace zelmo
