/*
 * Brings controllers in and hands them on by QR code. The scan page shows a scanner view;
 * whichever way it is left, it closes the view, reads the scanned controllers from file, puts them
 * into the opener's holder and then closes its route. The code page goes the other way: it packs
 * the current controller's data into Base64 text, and QrCodeView encodes that once and paints it
 * from the stored modules.
 */
#include "ZelmoPage/shell/qr_pages.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <qrencode.h>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/qrc_file_reader.h"
#include "ZelmoPage/shell/shell_controls.h"
#include "ZelmoWidget/kit/app_bar.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/panels.h"
#include "ZelmoWidget/kit/qr_web_view.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace bj = boost::json;

// ---- QrScanPage ----------------------------------------------------------------------------

QrScanPage::QrScanPage(Observable<bj::object>& listProvider, bool recentOnly_, bool fromGallery_, QWidget* parent)
    : ZelmoPage(parent), recentOnly(recentOnly_), fromGallery(fromGallery_), m_listProvider(&listProvider) {
  // The opener's holder is kept by address and not copied, as readAndLeave() writes its result
  // there.
  setObjectName(QStringLiteral("qrScanPage"));
  title = QStringLiteral("register_controller");
  backgroundColor = ZelmoColors::background;
}

// Gallery and live scanning share one view; `fromGallery` sets its mode and the message shown with
// it.
QWidget* QrScanPage::platformDependQrScan() {
  auto* view = new QrWebView(fromGallery, fromGallery ? QStringLiteral("qr_image_msg") : QStringLiteral("qr_scan_msg"));
  view->setObjectName(QStringLiteral("qrScanner"));
  // Ending the scanner is done with it: the page goes back as by its back arrow.
  connect(view, &QrWebView::closedByUser, this, [this] { leave(); });
  return view;
}

QWidget* QrScanPage::build() {
  ZelmoPage::build();
  // The button calls leave() and does not close the route itself; otherwise the opener would never
  // get the list of scanned controllers.
  auto* back = new StdIconButton(QStringLiteral("assets/icons/arrow_left.svg"), [this] { leave(); },
                                 {.size = 20, .color = ZelmoColors::fontBlack});
  back->setObjectName(QStringLiteral("backButton"));
  back->setAccessibleName(rsys().getWord(QStringLiteral("back")));
  leading = back;
  m_scanner = platformDependQrScan();
  appBar = createAppBar(titleLabel(), {.leading = leading, .automaticallyImplyLeading = false});
  // m_scanner must be set before this, and the body is put together here and not by QuickBuild as
  // in QrCodePage.
  body = shell::scaffold(appBar, m_scanner);
  return body;
}

void QrScanPage::leave() { launch(readAndLeave()); }

// Order matters: close the scanner, read, fill the holder, close the route. The opener then finds
// the new list in place when this page goes.
QCoro::Task<void> QrScanPage::readAndLeave() {
  // exchange() returns the old value, so the first call gets false and goes on while later ones
  // get true and stop. A second press of the back button, or the view reporting its end during the
  // read, thus starts no second read.
  if (std::exchange(m_leaving, true)) co_return;
  // The scanner goes first: nothing of it runs while the files are read.
  if (auto* view = qobject_cast<QrWebView*>(m_scanner.data())) view->close();
  // As a local of the coroutine the reader lives in its frame and stays valid while the read is
  // awaited.
  QrcFileReader reader;
  bj::object found;
  if (recentOnly)
    found = co_await alive(reader.getRecentlyScanned());
  else
    found = co_await alive(reader.getList());
  // The result is set without a look at its content, so an empty one also replaces what the holder
  // had.
  if (m_listProvider) m_listProvider->set(std::move(found));
  if (Route* route = Route::of(this)) route->close();
}

// ---- QrCodeView ----------------------------------------------------------------------------

QrCodeView::QrCodeView(const QByteArray& text, int side, int margin, QWidget* parent)
    : QWidget(parent), m_modules(encode(text)), m_side(side), m_margin(margin) {
  // Encoding happens once, in the initialiser list; painting only reads m_modules.
  setObjectName(QStringLiteral("qrCode"));
  setFixedSize(sizeHint());
  setAccessibleName(rsys().getWord(QStringLiteral("qr_code")));
}

// Returns a square matrix indexed [y][x], true for a dark module, or an empty one when the text is
// empty or the library cannot encode it.
std::vector<std::vector<bool>> QrCodeView::encode(const QByteArray& text) {
  std::vector<std::vector<bool>> rows;
  if (text.isEmpty()) return rows;
  // Version 0 lets the library choose the smallest symbol that fits, level L leaves the most room
  // for data, and the last argument keeps upper and lower case apart, which Base64 needs. The text
  // is read up to its first zero byte.
  QRcode* code = QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
  if (!code) return rows;
  rows.resize(size_t(code->width), std::vector<bool>(size_t(code->width)));
  // The library stores the rows one after another, a byte for each module: at width 21, x = 3 and
  // y = 2 is byte 45. Only the lowest bit means dark; the others carry marks of the library and
  // must be masked out.
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x) rows[size_t(y)][size_t(x)] = code->data[y * code->width + x] & 1;
  QRcode_free(code);
  return rows;
}

void QrCodeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::white);
  // The half-pixel inset keeps the one-pixel outline inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  // Smoothing is for the round corners only; the modules need hard edges.
  p.setRenderHint(QPainter::Antialiasing, false);
  const int n = int(m_modules.size());
  // Without modules only the white plate is shown.
  if (n == 0) return;
  // The cell size stays fractional so that the code fills m_side exactly: 260 over 25 modules
  // gives 10.4, and column 3 starts 31.2 after the margin. The small surplus in the drawn size
  // closes seams between dark neighbours.
  const double cell = double(m_side) / n;
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (m_modules[size_t(y)][size_t(x)])
        p.drawRect(QRectF(m_margin + x * cell, m_margin + y * cell, cell + 0.02, cell + 0.02));
}

// ---- QrCodePage ----------------------------------------------------------------------------

QrCodePage::QrCodePage(QString titleKey, QWidget* parent) : ZelmoPage(parent) {
  setObjectName(QStringLiteral("qrCodePage"));
  title = std::move(titleKey);
  backgroundColor = ZelmoColors::background;
}

QByteArray QrCodePage::payload(const bj::object& info) {
  // Each pair is the member name written into the code, then the name it has in the controller
  // info.
  static constexpr std::pair<const char*, const char*> kMembers[] = {
      {"mac_addr", "macaddr"}, {"ip_addr", "ipaddr"},  {"name", "name"},         {"model", "model"},
      {"appVer", "appVer"},    {"version", "version"}, {"vuq_connect", "cloud"}, {"vuq_url", "url"}};
  bj::object out;
  for (const auto& [to, from] : kMembers) {
    // Absent and null members are left out: {"name":"A","cloud":null} becomes {"name":"A"}, whose
    // 12 bytes give the 16 characters eyJuYW1lIjoiQSJ9.
    const bj::value* v = json::member(info, from);
    if (v && !v->is_null()) out[to] = *v;
  }
  const std::string text = json::write(out);
  return QByteArray(text.data(), qsizetype(text.size())).toBase64();
}

QWidget* QrCodePage::build() {
  ZelmoPage::build();
  ZelmoController* ctrl = rsys().current();
  // Without a controller the payload is that of an empty object, "e30=", so a code is still drawn.
  const QByteArray text = payload(ctrl ? ctrl->controllerInfo() : bj::object{});
  m_view = new QrCodeView(text);
  auto* caption = ZelmoStyle::text(rsys().getWord(QStringLiteral("create_controller")), ZelmoStyle::title,
                                   ZelmoColors::fontBlack, Qt::AlignCenter);
  auto* instr = ZelmoStyle::text(rsys().getWord(QStringLiteral("qr_instr")), ZelmoStyle::std, ZelmoColors::fontGray,
                                 Qt::AlignCenter);
  instr->setWordWrap(true);
  instr->setFixedWidth(300);
  auto* column = new QWidget;
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 24, 0, 0);
  col->setSpacing(12);
  col->addWidget(m_view, 0, Qt::AlignHCenter);
  col->addWidget(caption, 0, Qt::AlignHCenter);
  col->addWidget(instr, 0, Qt::AlignHCenter);
  QuickBuild([&] { appBar = createAppBar(titleLabel(), {.leading = leading}); }, {column});
  return body;
}

}  // namespace zelmo
