#include "host_window.h"

#include <QTimer>
#include <QVBoxLayout>

HostWindow::HostWindow(QWidget* root) : m_root(root) {
  setWindowTitle(QStringLiteral("ZelmoOffice"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root);
  // Logical pixels: Qt scales them by the monitor's device pixel ratio.
  setGeometry(10, 10, kWidth, kHeight);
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
