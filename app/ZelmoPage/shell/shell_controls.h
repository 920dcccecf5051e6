#pragma once
// The pieces the pages before the main page share: the gradient backdrop with the logo,
// and one place per kind of input (text field, popup selector, single-choice list, check
// box, selectable card) so that each can be swapped for the kit's control in one spot.
#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "ZelmoLib/observable.h"
#include "app_export.h"

class QVBoxLayout;

namespace zelmo::shell {

// Key -> shown label (already looked up), in order.
using Choices = std::vector<std::pair<QString, QString>>;

// A vertical gradient filling the widget: `stops` evenly spread from top to bottom.
class ZELMO_EXPORT GradientBackdrop : public QWidget {
  Q_OBJECT
 public:
  explicit GradientBackdrop(QList<QColor> stops, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<QColor> m_stops;
};

// The application logo ("assets/images/ZelmoLogoW.svg"), drawn `width` pixels wide, or at
// `share` of the window width when `width` is 0.
class ZELMO_EXPORT Logo : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kAsset = ":/assets/images/ZelmoLogoW.svg";
  explicit Logo(int width, double share = 0.0, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  bool event(QEvent* e) override;

 private:
  int currentWidth() const;
  int m_width;
  double m_share;
};

// A single-line text field bound to `holder`: typing writes it, a change of the holder
// shows in the field. `hintKey` is the placeholder word; typing stops at `maxChars`
// characters. A password field masks its text and never shows a stored password.
ZELMO_EXPORT QLineEdit* textInput(Observable<QString>& holder, QObject* context, const QString& hintKey,
                                  bool password = false, int width = 300, int maxChars = 30);

// A framed button showing the label of the holder's key (or the hint word) with a chevron;
// a press opens a menu of the choices, and picking one writes its key into the holder.
class ZELMO_EXPORT PopupSelector : public QAbstractButton {
  Q_OBJECT
 public:
  PopupSelector(Observable<QString>& holder, Choices choices, const QString& hintKey, int width,
                QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const Choices& choices() const { return m_choices; }
  // Picks a key as the menu does.
  void choose(const QString& key);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void openMenu();
  QPointer<Observable<QString>> m_holder;
  Choices m_choices;
  QString m_hint;
};

// A single-choice list: one row per choice with a check mark on the holder's key; a tap
// writes the row's key into the holder.
class ZELMO_EXPORT SelectableList : public QWidget {
  Q_OBJECT
 public:
  SelectableList(Observable<QString>& holder, const Choices& choices, QWidget* parent = nullptr);
  QAbstractButton* row(const QString& key) const;
};

// A 16 x 16 check box bound to a boolean holder.
ZELMO_EXPORT QAbstractButton* checkBox(Observable<bool>& holder, QObject* context);

// A framed button with a leading icon and a word, for choices such as "scan_qr".
class ZELMO_EXPORT IconTextButton : public QAbstractButton {
  Q_OBJECT
 public:
  IconTextButton(const QString& asset, const QString& wordKey, int iconWidth, int height, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_asset;
  int m_iconWidth;
  int m_height;
};

// The first entry of the navigator that holds `from` becomes `page`: everything open is
// closed, so that pages before the main page never pile up.
ZELMO_EXPORT void replacePage(QWidget* from, QWidget* page);

}  // namespace zelmo::shell
