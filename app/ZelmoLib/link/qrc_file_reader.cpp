#include "ZelmoLib/link/qrc_file_reader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <qcoro/qcorofuture.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ZelmoLib/settings/app_paths.h"
#include "ZelmoLib/controller_text.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_config.h"
#include "ZelmoLib/logging.h"
#include "ZelmoLib/link/zelmo_app_info.h"

namespace zelmo {

namespace bj = boost::json;

namespace {

QFileInfoList informationFiles() {
  const QString folder = paths::downloadsDir();
  if (folder.isEmpty()) return {};
  QDir dir(folder);
  if (!dir.exists()) return {};
  QFileInfoList out;
  const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const auto& info : entries)
    if (QrcFileReader::isInformationFile(info.fileName())) out << info;
  return out;
}

QDateTime changeTime(const QFileInfo& info) {
#ifdef Q_OS_WIN
  return info.birthTime();
#else
  return info.metadataChangeTime();
#endif
}

// The addresses a file may name: the controller's as IPv4 ("" for a site of a multi-site
// manager), the relay's as wss:// with a host ("" without the cloud service). Either may be
// missing or null.
bool usableAddress(const bj::object& info, std::string_view key, bool (*ok)(const QString&)) {
  const auto* v = json::member(info, key);
  if (!v || v->is_null()) return true;
  const auto text = json::asString(*v);
  return text && (text->isEmpty() || ok(*text));
}

}  // namespace

bool QrcFileReader::isInformationFile(const QString& fileName) {
  return fileName.endsWith(QLatin1String(".qrc")) && fileName != QLatin1String(".qrc");
}

std::optional<bj::object> QrcFileReader::entryFromText(const QByteArray& text) {
  auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const QByteArray& bytes = decoded.decoded;
  // The parser refuses bytes that are not UTF-8.
  auto info = json::parseObject(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!info) return std::nullopt;
  const auto model = json::getString(*info, "model");
  if (!model || !ZelmoAppInfo::isTarget(*model)) return std::nullopt;
  const auto* mac = json::member(*info, "mac_addr");
  if (!mac || !mac->is_string()) return std::nullopt;
  if (!usableAddress(*info, "ip_addr", isIpv4Address) || !usableAddress(*info, "vuq_url", isRelayAddress)) {
    qCWarning(lcFind) << "information file with an address that is no IPv4 address or no wss:// relay refused";
    return std::nullopt;
  }
  bj::object entry;
  entry["model"] = json::memberOrNull(*info, "model");
  entry["version"] = json::memberOrNull(*info, "version");
  entry["macaddr"] = *mac;
  entry["name"] = json::memberOrNull(*info, "name");
  stripHiddenFormat(entry["name"]);
  entry["ipaddr"] = json::memberOrNull(*info, "ip_addr");
  entry["cloud"] = json::memberOrNull(*info, "vuq_connect");
  entry["url"] = json::memberOrNull(*info, "vuq_url");
  return entry;
}

std::optional<bj::object> QrcFileReader::readFile(const QString& path) {
#ifndef Q_OS_WIN
  // Opened without following a link (a link in the folder may point anywhere) and without
  // waiting on a pipe; regular files only, as the open file itself says.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
    ::close(fd);
    return std::nullopt;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return std::nullopt;
  }
#else
  // Regular files only: opening a pipe or a device could block or never end.
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isFile() || info.size() > kMaxFileSize) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
#endif
  // Read no more than the limit, even when the file grew after the size check.
  const QByteArray text = file.read(kMaxFileSize + 1);
  if (text.size() > kMaxFileSize) return std::nullopt;
  return entryFromText(text);
}

namespace {

// Every information file of the folder, read on a worker thread: thousands of files are a
// long pause of the window.
bj::object readList() {
  bj::object out;
  for (const auto& info : informationFiles()) {
    auto entry = QrcFileReader::readFile(info.filePath());
    if (!entry) {
      qCDebug(lcFind) << "information file skipped:" << quotedPeerText(info.fileName());
      continue;
    }
    const std::string mac(json::asStringView((*entry)["macaddr"]).value_or(""));
    out[json::sv(mac)] = std::move(*entry);
  }
  return out;
}

bj::object readRecent() {
  QFileInfoList files = informationFiles();
  if (files.isEmpty()) return {};
  // Newest first; equal times fall back to the later name first.
  std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    const QDateTime ta = changeTime(a);
    const QDateTime tb = changeTime(b);
    if (ta != tb) return ta > tb;
    return a.fileName() > b.fileName();
  });
  bj::object out;
  auto entry = QrcFileReader::readFile(files.front().filePath());
  if (!entry) return out;
  const std::string mac(json::asStringView((*entry)["macaddr"]).value_or(""));
  out[json::sv(mac)] = std::move(*entry);
  return out;
}

}  // namespace

QCoro::Task<bj::object> QrcFileReader::getList() { co_return co_await QtConcurrent::run(&readList); }

QCoro::Task<bj::object> QrcFileReader::getRecentlyScanned() { co_return co_await QtConcurrent::run(&readRecent); }

}  // namespace zelmo
