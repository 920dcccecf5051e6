#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/settings/app_paths.h"
#include "support/loopback.h"

namespace zelmo::test {

namespace {
// Every test process starts with discovery kept on loopback, so that a test which forgets to
// point it at its own address never broadcasts on a real network. Tests set their own.
const bool kLoopbackDiscovery = [] {
  LinkConfig::current().broadcastTarget = loopbackHost(0, 255);
  LinkConfig::current().discoveryAddress = loopbackAddress(0, 1);
  return true;
}();

// With TZ unset, glibc looks at /etc/localtime again on every local-time conversion, and the
// simulated sites make tens of thousands of them when they start: the same zone named once
// spares a stat call per conversion.
const bool kZoneNamed = [] {
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  return true;
}();
}  // namespace

std::unique_ptr<QTemporaryDir> makeTempDir() {
  QString base = qEnvironmentVariable("ZELMO_TEST_TMP");
  if (base.isEmpty()) base = QDir::tempPath();
  QDir().mkpath(base);
  auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/zelmo-XXXXXX"));
  return dir;
}

QString uniqueCredentialService(const QString& tag) {
  return QStringLiteral("ZelmoOfficeTest-%1-%2").arg(tag, QUuid::createUuid().toString(QUuid::Id128));
}

std::optional<QByteArray> runTool(const QString& tool, const QStringList& args) {
  const QString program = QStandardPaths::findExecutable(tool);
  if (program.isEmpty()) return std::nullopt;
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return p.readAllStandardOutput();
}

bool emptyDownloads() {
  const QString folder = paths::downloadsDir();
  QDir(folder).removeRecursively();
  return QDir().mkpath(folder);
}

QStringList downloadedFiles() { return QDir(paths::downloadsDir()).entryList(QDir::Files, QDir::Name); }

std::unique_ptr<QTemporaryDir> hideSystemFonts() {
  auto dir = makeTempDir();
  QFile file(dir->filePath(QStringLiteral("fonts.conf")));
  if (!file.open(QIODevice::WriteOnly)) return nullptr;
  file.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%1</cachedir></fontconfig>\n")
                 .arg(dir->filePath(QStringLiteral("cache")))
                 .toUtf8());
  file.close();
  qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
  return dir;
}

std::unique_ptr<QTemporaryDir> isolateEnvironment(const QString& tag) {
  auto dir = makeTempDir();
  qputenv("ZELMO_SETTINGS_FILE", dir->filePath(QStringLiteral("settings.ini")).toUtf8());
  qputenv("ZELMO_DOWNLOADS_DIR", dir->filePath(QStringLiteral("downloads")).toUtf8());
  qputenv("ZELMO_CACHE_DIR", dir->filePath(QStringLiteral("cache")).toUtf8());
  qputenv("ZELMO_CREDENTIAL_SERVICE", uniqueCredentialService(tag).toUtf8());
  QDir(dir->path()).mkpath(QStringLiteral("downloads"));
  QDir(dir->path()).mkpath(QStringLiteral("cache"));
  return dir;
}

namespace {
// Messages may come from any thread.
QMutex g_logMutex;
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  {
    QMutexLocker lock(&g_logMutex);
    g_logLines << QString::fromLatin1(context.category ? context.category : "default") + QLatin1String(": ") + message;
  }
  if (type != QtDebugMsg && g_previousHandler) g_previousHandler(type, context, message);
}
}  // namespace

LogCapture::LogCapture(const QString& rules) {
  clear();
  QLoggingCategory::setFilterRules(rules);
  g_previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture() {
  qInstallMessageHandler(g_previousHandler);
  QLoggingCategory::setFilterRules(QString());
}

QStringList LogCapture::lines() const {
  QMutexLocker lock(&g_logMutex);
  return g_logLines;
}

void LogCapture::clear() {
  QMutexLocker lock(&g_logMutex);
  g_logLines.clear();
}

}  // namespace zelmo::test
