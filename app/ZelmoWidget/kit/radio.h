#pragma once
// One-of-many choices over a holder of the chosen key: a column of tiles that each show
// any control (`RadioButtons` of `RadioTile`s), and a row of labelled radio dots
// (`RadioSelector`).
#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "app_export.h"

namespace zelmo {

// One tile: raised and tappable while it can be chosen and is not; outlined in `active`
// once chosen; sunken in `disable` and inert when it cannot be chosen.
class ZELMO_KIT_EXPORT RadioTile : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Look { Raised, Selected, Disabled };

  RadioTile(QWidget* content, const QString& key, bool active, Observable<QString>& holder, QWidget* parent = nullptr);

  const QString& key() const { return m_key; }
  Look look() const;
  QWidget* content() const { return m_content; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  bool hitButton(const QPoint& pos) const override;

 private:
  void follow(const QString& value);
  QRect faceRect() const;
  QPointer<QWidget> m_content;
  QString m_key;
  bool m_active;
  Observable<QString>& m_holder;
  bool m_selected = false;
};

// An entry of `RadioButtons`: the control to show (none: the entry is left out) and
// whether it can be chosen.
struct RadioEntry {
  QString key;
  QWidget* widget = nullptr;
  bool active = true;
};

// The tiles of the entries in one column, 10 pixels in from the left and right.
class ZELMO_KIT_EXPORT RadioButtons : public QWidget {
  Q_OBJECT
 public:
  RadioButtons(Observable<QString>& holder, const std::vector<RadioEntry>& entries, QWidget* parent = nullptr);
  const std::vector<RadioTile*>& tiles() const { return m_tiles; }

 private:
  std::vector<RadioTile*> m_tiles;
};

// A row of entries: a ring holding a dot when its key is the chosen one, then the key's
// word. A tap anywhere on an entry writes its key.
class ZELMO_KIT_EXPORT RadioSelector : public ZelmoWidget {
  Q_OBJECT
 public:
  RadioSelector(const QStringList& keys, Observable<QString>& holder, QWidget* parent = nullptr);

  QString getSubtitleOutput(StateRef& ref) override;
  // The entries, in list order.
  const std::vector<QAbstractButton*>& entries() const { return m_entries; }

 protected:
  QWidget* build() override;

 private:
  Observable<QString>& m_holder;
  std::vector<QAbstractButton*> m_entries;
  QWidget* m_body;
};

}  // namespace zelmo
