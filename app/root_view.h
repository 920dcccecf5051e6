#pragma once
// The module's root widget: holds the navigator on which every screen, dialog and sheet
// opens, and tells the host when it first painted.
#include <QPointer>
#include <QWidget>

#include "app_export.h"

namespace zelmo {

class Navigator;

class ZELMO_EXPORT RootView : public QWidget {
  Q_OBJECT
 public:
  explicit RootView(QWidget* parent = nullptr);

  Navigator* navigator() const { return m_navigator; }
  // Closes everything open and shows `screen` as the only route, unasked: the host's first
  // screen (a way out of pages is `Navigator::replaceAll`, which asks).
  void setScreen(QWidget* screen);

 Q_SIGNALS:
  void firstFramePainted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // The window closing asks first while a page holds unsaved changes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Navigator* m_navigator;
  bool m_painted = false;
  bool m_closeAsked = false;
  QPointer<QWidget> m_watchedWindow;
};

}  // namespace zelmo
