#pragma once
// The QR pages: the scanner page that reads controller-information files from the
// downloads folder when the user leaves it, and the page that shows the current
// controller's connection data as a QR code.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <boost/json.hpp>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT QrScanPage : public ZelmoPage {
  Q_OBJECT
 public:
  // `listProvider`: the opener's found-controllers holder, replaced when the page closes.
  QrScanPage(Observable<boost::json::object>& listProvider, bool recentOnly, bool fromGallery,
             QWidget* parent = nullptr);

  const bool recentOnly;
  const bool fromGallery;

  // Closes the scanner, reads the information files into the opener's holder and closes
  // the page: every way out of the page (the back arrow, Escape, the scanner ended).
  void leave() override;
  QCoro::Task<void> readAndLeave();

 protected:
  QWidget* build() override;

 private:
  QWidget* platformDependQrScan();
  QPointer<Observable<boost::json::object>> m_listProvider;
  QPointer<QWidget> m_scanner;
  bool m_leaving = false;
};

// A QR symbol (error-correction level L, smallest version that fits) drawn `side` pixels
// square inside a white quiet margin, on a white box with rounded corners.
class ZELMO_EXPORT QrCodeView : public QWidget {
  Q_OBJECT
 public:
  explicit QrCodeView(const QByteArray& text, int side = 200, int margin = 20, QWidget* parent = nullptr);
  // Rows of dark (true) and light modules; empty when the text could not be encoded.
  const std::vector<std::vector<bool>>& modules() const { return m_modules; }
  static std::vector<std::vector<bool>> encode(const QByteArray& text);
  QSize sizeHint() const override { return {m_side + 2 * m_margin, m_side + 2 * m_margin}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::vector<std::vector<bool>> m_modules;
  int m_side;
  int m_margin;
};

class ZELMO_EXPORT QrCodePage : public ZelmoPage {
  Q_OBJECT
 public:
  explicit QrCodePage(QString titleKey = QStringLiteral("qr_code_gen"), QWidget* parent = nullptr);

  // The text the code carries for a controller information map: base64 of the compact
  // JSON of "mac_addr", "ip_addr", "name", "model", "appVer", "version", "vuq_connect",
  // "vuq_url" (those whose source is not null), in that order.
  static QByteArray payload(const boost::json::object& controllerInfo);
  QrCodeView* codeView() const { return m_view; }

 protected:
  QWidget* build() override;

 private:
  QPointer<QrCodeView> m_view;
};

}  // namespace zelmo
