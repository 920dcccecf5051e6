#pragma once
// Where the QR scanner's browser may go and what it may use: the scanner page's own origin, and
// the camera alone for a page under the scanner address. Built into the kit, which chooses the
// address, and into the scanner program, which enforces the rules on its browser.
#include <QDir>
#include <QStringList>
#include <QUrl>

#include "app_export.h"

namespace zelmo::qr_scanner {

// What a page asks the browser for.
enum class BrowserFeature { Camera, Microphone, CameraAndMicrophone, Other };

// An address fit to be the scanner page: https (plain http only for a loopback host), a host, and
// a path ending in "/"; an invalid address when `text` is not fit.
ZELMO_KIT_EXPORT QUrl normalisedScanner(const QString& text);
// Whether a request for `feature` from `origin`, made by the page at `pageUrl`, is granted: the
// camera alone, from a page under `scanner` (its path read as a server reads it: escapes
// decoded and dot segments resolved, so "/QRscan%2F..%2Fadmin/" is not under "/QRscan/").
ZELMO_KIT_EXPORT bool permits(const QUrl& scanner, const QUrl& pageUrl, const QUrl& origin, BrowserFeature feature);
// Whether the browser may go to `target`: an address of the scanner page's origin; a frame inside
// the page may also be blank.
ZELMO_KIT_EXPORT bool mayNavigate(const QUrl& scanner, const QUrl& target, bool mainFrame);
// The scanner page hands its result over as a download of a controller-information file: the
// bare name a download may be saved under in the downloads folder (percent escapes decoded), or
// empty when it is not such a file: another extension, a name that is only the extension or
// starts with a dot, a name (decoded) that holds a NUL or another control character, a
// character that turns or hides text (direction overrides and isolates, zero-width and other
// format characters, line and paragraph separators) or a path separator, or a name of more than
// kMaxFileNameBytes bytes, which the folder could not take with a number added.
inline constexpr int kMaxFileNameBytes = 250;
ZELMO_KIT_EXPORT QString controllerFileName(const QString& suggested);
// `name`, or when an entry of that name lies in `folder` (a file, a folder, a link even when
// it leads nowhere) or is in `taken` the first free name "stem (2).qrc", "stem (3).qrc", ...: a
// download never replaces a file nor follows a link. Empty when all kMaxFileNameTries are taken.
inline constexpr int kMaxFileNameTries = 100;
ZELMO_KIT_EXPORT QString freeFileName(const QDir& folder, const QString& name, const QStringList& taken);
// What one scanner session saves in the downloads folder: at most kMaxSessionFiles files, each
// under a name of its own (`controllerFileName`, `freeFileName`).
inline constexpr int kMaxSessionFiles = 20;
class ZELMO_KIT_EXPORT DownloadSession {
 public:
  explicit DownloadSession(QDir folder) : m_folder(std::move(folder)) {}
  // The name the download suggested as `suggested` is saved under; empty when it is refused.
  QString accept(const QString& suggested);
  // The download saved as `name` is written, or ended.
  void finished(const QString& name) { m_writing.removeOne(name); }

 private:
  QDir m_folder;
  // The names given to downloads still being written, which the folder does not show yet.
  QStringList m_writing;
  int m_saved = 0;
};
// The most a controller-information file may hold; a longer download is stopped.
inline constexpr qint64 kControllerFileMaxBytes = 64 * 1024;
// The word the scanner program reports a feature with.
ZELMO_KIT_EXPORT const char* featureName(BrowserFeature feature);

}  // namespace zelmo::qr_scanner
