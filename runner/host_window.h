#pragma once
// The top-level window that embeds the module's root widget.
#include <QWidget>

class HostWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  explicit HostWindow(QWidget* root);

  // Shows the window once the root widget has painted its first frame.
  void showAfterFirstFrame();
  // Gives the title bar the user's light or dark theme where the system lets a program
  // choose it (Windows); elsewhere the window manager draws the frame in its own theme.
  void applyDarkModePreference();

 protected:
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QWidget* m_root;
};
