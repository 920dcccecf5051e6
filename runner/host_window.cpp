#include "host_window.h"

#include <QIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "host_helpers.h"

#ifdef Q_OS_WIN
#include "win32_host.h"
#endif

HostWindow::HostWindow(QWidget* root) : m_root(root) {
  setWindowTitle(QStringLiteral("ZelmoOffice"));
  setWindowIcon(QIcon(QStringLiteral(":/runner/zelmo_office_256.png")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
  // Logical pixels: Qt scales them by the monitor's DPI (the program is per-monitor aware).
  // A top-level move() places the frame; resize() sizes the client area, which is made
  // smaller by the frame's margins once the window system reports them (placeByFrame).
  move(kLeft, kTop);
  resize(kWidth, kHeight);
  applyDarkModePreference();
}

void HostWindow::placeByFrame() {
  const QWindow* window = windowHandle();
  if (!window) return;
  const QMargins frame = window->frameMargins();
  resize(kWidth - frame.left() - frame.right(), kHeight - frame.top() - frame.bottom());
  move(kLeft, kTop);
}

void HostWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_placed) return;
  m_placed = true;
  placeByFrame();
  // Some window managers decorate the window only after it is mapped.
  QTimer::singleShot(0, this, &HostWindow::placeByFrame);
}

void HostWindow::applyDarkModePreference() {
#ifdef Q_OS_WIN
  if (const auto dark = host::darkTitleBar(host::win32::appsUseLightTheme()))
    host::win32::setDarkTitleBar(reinterpret_cast<void*>(winId()), *dark);
#endif
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
  if (eventType == "windows_generic_MSG" && host::win32::isColorizationChange(message)) {
    applyDarkModePreference();
    *result = 0;
    return true;
  }
#endif
  return QWidget::nativeEvent(eventType, message, result);
}

void HostWindow::showAfterFirstFrame() {
  // The root view announces its first paint; rendering it once off screen produces that
  // frame before the window appears, so the window never shows an unpainted surface.
  const bool hasSignal = m_root->metaObject()->indexOfSignal("firstFramePainted()") >= 0;
  if (!hasSignal) {
    show();
    return;
  }
  connect(m_root, SIGNAL(firstFramePainted()), this, SLOT(show()), Qt::SingleShotConnection);
  QTimer::singleShot(0, this, [this] {
    layout()->activate();
    m_root->grab();
  });
}
