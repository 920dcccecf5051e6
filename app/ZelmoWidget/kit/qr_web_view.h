#pragma once
// The QR scanner page's place in a page: the instruction, the state of the scanner and a note
// below. The scanner page itself shows in a window of its own, made by the scanner program
// (zelmo-qr-scanner beside the module) in a process of its own, so that the web engine never
// loads into this process and never touches its windows. The program may give the page the
// camera, and only the camera, and only while it lies under the configured scanner address; it
// goes nowhere but the scanner's own origin (qr_scanner_policy.h). While the program starts, the
// view waits and offers to cancel; once the page shows, it offers to close the scanner.
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/qr_scanner_policy.h"
#include "app_export.h"

class QLabel;
class QProcess;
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
  using BrowserFeature = qr_scanner::BrowserFeature;

  // `isGallery`: the image-upload variant ("qr_image.html" under the scanner address);
  // otherwise the camera variant (the scanner address itself). Starts the scanner program.
  QrWebView(bool isGallery, const QString& messageKey, QWidget* parent = nullptr);
  ~QrWebView() override;

  // The scanner page address: ZELMO_QR_SCANNER_URL, else "qr_scanner_url" of the settings
  // file, else the built-in address; always ending in "/". Plain http is accepted only for
  // loopback hosts.
  static QUrl scannerAddress();
  // The program that views start: zelmo-qr-scanner beside the module, unless a test put a
  // stand-in here (an empty path restores the program).
  static QString scannerProgram();
  static void setScannerProgram(const QString& path);

  // What this view shows.
  QUrl pageAddress() const { return m_address; }
  bool isGallery() const { return m_isGallery; }
  // Whether the scanner program runs (started and not ended).
  bool isInitialised() const;
  // The scanner program's process id, 0 when it does not run.
  qint64 scannerProcessId() const;
  // Whether the scanner page is on screen (the program reported its first page address).
  bool isShowingPage() const;
  // Whether the view shows that the scanner could not be started, its page could not be
  // loaded, or it ended or answered other than it should; the application goes on either way.
  bool hasFailed() const;
  UrlNotifier& urlNotifier() { return m_urlNotifier; }

  // Ends the scanner program (it is given a moment to close its window, then killed). The view
  // must not be used again.
  void close();

 Q_SIGNALS:
  // Every permission request and its answer, for the debug console and the tests.
  void permissionDecided(const QUrl& origin, zelmo::qr_scanner::BrowserFeature feature, bool granted);
  // A navigation of the scanner page (or of a frame in it) that the scanner refused.
  void navigationRefused(const QUrl& target);
  // A download of the page that the scanner did not save (not a controller file, or a name
  // that holds a control character or a path), by the name the page gave it; the view says so.
  void fileNotSaved(const QString& name);
  // The user ended the scanner: its cancel or close button here, or the scanner's own window.
  void closedByUser();

 private:
  void start();
  void readReports();
  void ended(int exitCode, bool crashed);
  void showFailure(const QString& why);
  void showNotSaved(const QString& name);
  void showOpen();

  bool m_isGallery;
  QString m_message;
  // The scanner address, read once: the page shown lies under it, and the program is told it.
  QUrl m_scanner;
  QUrl m_address;
  UrlNotifier m_urlNotifier;
  QPointer<QProcess> m_process;
  QByteArray m_pending;
  QStackedLayout* m_stack = nullptr;
  QWidget* m_waiting = nullptr;
  QWidget* m_open = nullptr;
  QWidget* m_failure = nullptr;
  QLabel* m_notSaved = nullptr;
};

}  // namespace zelmo
