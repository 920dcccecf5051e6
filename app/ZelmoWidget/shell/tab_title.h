#pragma once
// The title of a main tab that has no title bar (the home page's view, the groups and scenes
// tabs): an icon in the active colour beside the tab's word in the page-title style, shrunk
// (never grown) until it fits its box. The word is a heading for screen readers, as a title
// bar's title is.
#include <QLabel>
#include <QString>

#include "app_export.h"

namespace zelmo {

class IconView;

class ZELMO_KIT_EXPORT TabTitleLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TabTitleLabel(QWidget* parent = nullptr);
  void setWord(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fit();
};

class ZELMO_KIT_EXPORT TabTitle : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 60;
  TabTitle(const QString& iconAsset, const QString& text, QWidget* parent = nullptr);
  IconView* icon() const { return m_icon; }
  TabTitleLabel* label() const { return m_label; }

 private:
  IconView* m_icon;
  TabTitleLabel* m_label;
};

}  // namespace zelmo
