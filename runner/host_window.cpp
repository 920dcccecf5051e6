#include "host_window.h"

#include <QIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "host_helpers.h"

#ifdef Q_OS_WIN
#include <QSettings>
#include <dwmapi.h>
#include <windows.h>
#endif

HostWindow::HostWindow(QWidget* root) : m_root(root) {
  setWindowTitle(QStringLiteral("ZelmoOffice"));
  setWindowIcon(QIcon(QStringLiteral(":/runner/zelmo_office_256.png")));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
  // Logical pixels: Qt scales them by the monitor's DPI (per-monitor aware), as
  // host::scaledWindowRect describes.
  setGeometry(10, 10, kWidth, kHeight);
  applyDarkModePreference();
}

void HostWindow::applyDarkModePreference() {
#ifdef Q_OS_WIN
  const QSettings personalize(
      QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
      QSettings::NativeFormat);
  const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
  std::optional<std::uint32_t> light;
  if (value.isValid()) light = value.toUInt();
  if (const auto dark = host::darkTitleBar(light)) {
    const BOOL on = *dark ? TRUE : FALSE;
    constexpr DWORD kImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
    ::DwmSetWindowAttribute(reinterpret_cast<HWND>(winId()), kImmersiveDarkMode, &on, sizeof(on));
  }
#endif
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
  const auto* msg = static_cast<const MSG*>(message);
  if (eventType == "windows_generic_MSG" && msg->message == 0x320 /* WM_DWMCOLORIZATIONCOLORCHANGED */) {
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
