#pragma once
// Text fields that write their holder at every change of the text and are never rebuilt by
// that write: focus, cursor, selection, undo and input-method composition stay with the
// one line editor the field is made with. Length limits hold for typing only: a longer
// text put in is shown whole and saved unchanged.
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "ZelmoLib/observable.h"
#include "app_export.h"

class QLineEdit;

namespace zelmo {

class StdIconButton;

struct ZelmoTextInputOptions {
  bool autoFocus = false;        // take the keyboard focus when first shown
  bool counter = false;          // show "count/length" at the right end
  bool hasElevation = false;     // raised (sunken when read-only) instead of flat
  QString hintText = QString();  // word key shown while the field is empty
  int length = 30;               // characters that typing may reach
  QMargins margin = QMargins();
  std::function<void(const QString&)> onSubmitted = {};  // Enter
  bool password = false;                                 // dots, and the eye button
  bool readOnly = false;
  Qt::Alignment textAlign = Qt::AlignLeft;
  int width = -1;
  // The starting text is a password from the credential store: it stays dots, and the eye
  // is offered only once the user has typed a new password (the first edit replaces it).
  bool storedPassword = false;
  // A number: shown with the language's decimal separator, typed as the language writes it
  // (its grouping mark too), and held as `heldNumberText` gives it: with a point, as the wire
  // and the files want it, or marked as unread when the language does not write it so.
  bool number = false;
};

class ZELMO_KIT_EXPORT ZelmoTextInput : public QWidget {
  Q_OBJECT
 public:
  using Options = ZelmoTextInputOptions;

  // Writes into `holder`, or into a holder of its own (starting at the starting text, or
  // "") when none is given or once the given one has gone.
  explicit ZelmoTextInput(std::optional<QString> start = std::nullopt, Observable<QString>* holder = nullptr,
                          Options options = {}, QWidget* parent = nullptr);
  ~ZelmoTextInput() override;

  Observable<QString>& holder();
  // The password field's "shown" state; false for other fields.
  Observable<bool>& shown() { return m_shown; }
  QLineEdit* editor() const { return m_edit; }
  // The eye button; none outside password fields.
  StdIconButton* eyeButton() const { return m_eye; }
  // Whether the eye is offered now.
  bool eyeOffered() const;
  // "count/length" as the counter shows it; empty without a counter.
  QString counterText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void edited(const QString& text);
  void applyShown(bool shown);
  QRect faceRect() const;

  Options m_options;
  std::unique_ptr<Observable<QString>> m_own;
  QPointer<Observable<QString>> m_holder;
  Observable<bool> m_shown{false};
  QLineEdit* m_edit;
  StdIconButton* m_eye = nullptr;
  bool m_putting = false;  // the field itself is putting a text in
  bool m_stored = false;   // still showing the stored password
  QString m_storedText;
  bool m_shownOnce = false;
  bool m_watchingClicks = false;
};

// A 100 x 25 field for a value, right-aligned, on `inputArea` with an outline that turns
// `active` while it has the focus. It writes every change into the holder and shows a
// value written into the holder from elsewhere. A number is shown and typed in the
// language's form ("24,5" in ES) and held as `heldNumberText` gives it ("24.5").
class ZELMO_KIT_EXPORT ValueInput : public QWidget {
  Q_OBJECT
 public:
  ValueInput(Observable<QString>& holder, const QString& start, int maxCharacters, QWidget* parent = nullptr);

  QLineEdit* editor() const { return m_edit; }
  QSize sizeHint() const override { return {100, 25}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Observable<QString>& m_holder;
  QLineEdit* m_edit;
  bool m_putting = false;
};

}  // namespace zelmo
