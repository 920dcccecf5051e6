#pragma once
// The drum selectors that live in a bottom sheet, and the small field controls that open a
// picker. A drum writes its holder only on the confirming tap (or Enter) and then closes
// its sheet with the written value; a sheet closed in any other way writes nothing. What a
// drum writes is always the row under its centre line: one opened on a value it does not
// hold opens at its first row, and that row is the choice until the wheel turns. A
// holder that goes while its sheet is open (a rebuilt region or a closed page took it) is
// written no more: the confirming tap then only closes the sheet.
//
//   DrumSelector       one wheel over key -> {"label"}, writes the key
//   TwinDrumSelector   two looping wheels and ":", writes "left:right" on its "OK" button
//                      (or a tap on a wheel, or Enter); a tap outside its sheet is Escape:
//                      it writes nothing, as a drag down does
//   InputDrumSelector  one wheel over plain texts, writes the text
//   InputSelector      a field showing a text holder; a tap opens an InputDrumSelector
#include <QAbstractButton>
#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <boost/json.hpp>
#include <optional>

#include <qcoro/qcorotask.h>

#include "ZelmoLib/observable.h"
#include "ZelmoWidget/kit/drum_picker.h"
#include "ZelmoWidget/kit/navigator.h"
#include "app_export.h"

namespace zelmo {

// Entries of a choosing control: key -> {"label": text, ...}, in the map's order.
using ChoiceData = boost::json::object;

// The value field of the pickers: the text centred at 14 px in a rounded box (radius 5).
// A click, Space or Enter opens the picker; a disabled field opens nothing.
class ZELMO_KIT_EXPORT PickerField : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PickerField(int width = -1, QMargins margin = {}, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void keyPressEvent(QKeyEvent*) override;
  bool hitButton(const QPoint& pos) const override { return boxRect().contains(pos); }
  // Shows `text` and tells screen readers.
  void showText(const QString& text);
  QRect boxRect() const;
  // Opens nothing while one picker of this field is open.
  bool m_open = false;

 private:
  int m_width;
  QMargins m_margin;
};

class ZELMO_KIT_EXPORT DrumSelector : public QWidget {
  Q_OBJECT
 public:
  DrumSelector(const std::optional<QString>& initialKey, const ChoiceData& data, Observable<QString>* holder,
               QWidget* parent = nullptr);

  const QStringList& keys() const { return m_keys; }
  int openingIndex() const { return m_opening; }
  const QString& currentChoice() const { return m_choice; }
  DrumPicker* wheel() const { return m_wheel; }
  // The confirming tap: writes the key under the centre line and closes the sheet with it.
  void confirm();

  // Opens the drum in a safe modal bottom sheet; completes with the written key, or none.
  static QCoro::Task<std::optional<QString>> open(QWidget* context, std::optional<QString> initialKey, ChoiceData data,
                                                  Observable<QString>* holder);

 private:
  QStringList m_keys;
  int m_opening = 0;
  QString m_choice;
  QPointer<Observable<QString>> m_holder;
  DrumPicker* m_wheel;
};

class ZELMO_KIT_EXPORT TwinDrumSelector : public QWidget {
  Q_OBJECT
 public:
  TwinDrumSelector(const std::optional<QString>& initialText, const ChoiceData& left, const ChoiceData& right,
                   Observable<QString>& holder, QWidget* parent = nullptr);

  const QString& leftChoice() const { return m_leftChoice; }
  const QString& rightChoice() const { return m_rightChoice; }
  DrumPicker* leftWheel() const { return m_left; }
  DrumPicker* rightWheel() const { return m_right; }
  void confirm();

  static QCoro::Task<std::optional<QString>> open(QWidget* context, std::optional<QString> initialText, ChoiceData left,
                                                  ChoiceData right, Observable<QString>& holder);

 protected:
  void keyPressEvent(QKeyEvent*) override;

 private:
  QString m_leftChoice;
  QString m_rightChoice;
  QPointer<Observable<QString>> m_holder;
  DrumPicker* m_left;
  DrumPicker* m_right;
};

struct InputDrumOptions {
  int height = 150;
  bool looping = false;
};

class ZELMO_KIT_EXPORT InputDrumSelector : public QWidget {
  Q_OBJECT
 public:
  using Options = InputDrumOptions;
  InputDrumSelector(Observable<QString>* holder, QStringList texts, Options options = {}, QWidget* parent = nullptr);

  const QString& currentChoice() const { return m_choice; }
  int openingIndex() const { return m_opening; }
  DrumPicker* wheel() const { return m_wheel; }
  void confirm();

  static QCoro::Task<std::optional<QString>> open(QWidget* context, Observable<QString>* holder, QStringList texts,
                                                  Options options = {});

 private:
  QStringList m_texts;
  QString m_choice;
  int m_opening = -1;
  QPointer<Observable<QString>> m_holder;
  DrumPicker* m_wheel;
};

struct InputSelectorOptions {
  bool looping = false;
  QMargins margin = {};
  int selectorHeight = 150;
};

class ZELMO_KIT_EXPORT InputSelector : public PickerField {
  Q_OBJECT
 public:
  using Options = InputSelectorOptions;
  InputSelector(Observable<QString>* holder, QStringList texts, int width, Options options = {},
                QWidget* parent = nullptr);

  // "lower" .. "upper" as whole numbers; empty when lower > upper.
  static QStringList createDataFromNumber(int lower, int upper);
  // "00:00" .. "23:00".
  static QStringList createHourlyData();
  // "00:00", "00:15", ... "23:45", "24:00".
  static QStringList createQuaterlyHourData();

 private:
  QCoro::Task<void> pick();
  QPointer<Observable<QString>> m_holder;
  QStringList m_texts;
  Options m_options;
};

}  // namespace zelmo
