#pragma once
// The top-level window that embeds the module's root widget.
#include <QWidget>

class HostWindow : public QWidget {
  Q_OBJECT
 public:
  // The outer rectangle of the window (frame included), in logical pixels.
  static constexpr int kLeft = 10;
  static constexpr int kTop = 10;
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  explicit HostWindow(QWidget* root);

  // Shows the window once the root widget has painted its first frame.
  void showAfterFirstFrame();
  // Gives the title bar the user's light or dark theme where the system lets a program
  // choose it (Windows); elsewhere the window manager draws the frame in its own theme.
  void applyDarkModePreference();

 protected:
  void showEvent(QShowEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  // Puts the frame's top-left corner at (kLeft, kTop) and gives the frame kWidth x kHeight.
  void placeByFrame();

  QWidget* m_root;
  bool m_placed = false;
};
