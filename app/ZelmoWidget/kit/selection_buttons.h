#pragma once
// Controls of a value that an expandable switch tile shows as its subtitle: a row of icon
// buttons that acts as a set of radio buttons, and the colour chip with its picker.
#include <QColor>
#include <QHash>
#include <QPointer>
#include <memory>
#include <vector>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/zelmo_icons.h"
#include "ZelmoWidget/kit/zelmo_widget.h"
#include "app_export.h"

namespace zelmo {

class IconStateButton;
class Route;

// One `IconStateButton` (side 40, 4 pixels around) per icon, in map order; exactly one is
// on once the user has chosen, and its key is written into the holder. The row starts from
// `initialKey` and does not follow the holder afterwards. A row in a sheet may outlive the
// page that holds its holder: a tap then writes nothing and closes the sheet.
class ZELMO_KIT_EXPORT SelectionButtons : public ZelmoWidget {
  Q_OBJECT
 public:
  SelectionButtons(Observable<QString>& holder, const IconMap& icons, const QString& initialKey,
                   QHash<QString, QString> names = {}, QWidget* parent = nullptr);
  ~SelectionButtons() override;

  QString getSubtitleOutput(StateRef& ref) override;
  // The buttons, in map order.
  const std::vector<IconStateButton*>& buttons() const { return m_buttons; }
  // The key shown as chosen; empty when none is.
  QString selectedKey() const;

 protected:
  QWidget* build() override;

 private:
  void changed(size_t index);

  QPointer<Observable<QString>> m_holder;
  QHash<QString, QString> m_names;
  QStringList m_keys;
  std::vector<std::unique_ptr<Observable<bool>>> m_on;
  std::vector<bool> m_selected;
  std::vector<IconStateButton*> m_buttons;
  QWidget* m_body;
};

// A 60 x 60 raised tile with a dot of the holder's colour and the word "color"; a tap opens
// the colour picker, which writes every change into the holder at full opacity.
class ZELMO_KIT_EXPORT RgbButton : public ZelmoWidget {
  Q_OBJECT
 public:
  explicit RgbButton(Observable<QColor>& holder, QWidget* parent = nullptr);

  QString getSubtitleOutput(StateRef& ref) override;
  // "0x" and the six upper-case hexadecimal digits of red, green and blue.
  static QString colorCode(const QColor& color);
  // Opens the picker on the navigator of this control's window; none without one.
  Route* openPicker();
  QWidget* tile() const { return m_tile; }

 protected:
  QWidget* build() override;

 private:
  Observable<QColor>& m_holder;
  QWidget* m_tile;
};

}  // namespace zelmo
