/*
 * Builds the app's dialogs as rounded panels of text and buttons, and opens them on the window's
 * navigator. The openers pass a panel maker to `openPanel`, which shows the panel and waits; a
 * button pops the panel with a bool, and that bool comes back as the answer. No value at all means
 * that the dialog was not shown or was closed without an answer. Word keys choose more than the
 * text: they also decide which buttons a question gets and which of them answers Enter. Open
 * dialogs can be found again by object name and shown text, which is how `withdraw` closes them.
 */
#include "ZelmoWidget/kit/zelmo_dialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <functional>

#include "ZelmoLib/words/display_locale.h"
#include "ZelmoLib/logging.h"
#include "ZelmoWidget/kit/buttons.h"
#include "ZelmoWidget/kit/navigator.h"
#include "ZelmoLib/page_task.h"
#include "ZelmoWidget/kit/zelmo_colors.h"
#include "ZelmoWidget/kit/zelmo_metrics.h"
#include "ZelmoWidget/kit/zelmo_style.h"

namespace zelmo {

namespace {

constexpr int kMinWidth = 320;
constexpr int kMaxTextWidth = 440;

class DialogPanel : public QWidget {
 public:
  DialogPanel() { setObjectName(QStringLiteral("dialogPanel")); }
  // At least the dialog's minimum width, and as wide as its text on one line up to the
  // widest text line; the height follows the width.
  QSize sizeHint() const override {
    int w = kMinWidth;
    // The 4 spare pixels keep a text that just fits from wrapping. With a side of 10, a text 200
    // wide needs 224 and stays at the 320 minimum, while one 600 wide is capped at 440 and gives
    // 460.
    if (m_text)
      w = qMax(w, qMin(m_text->fontMetrics().horizontalAdvance(m_text->text()) + 4, kMaxTextWidth) + 2 * m_side);
    // Wide buttons or margins may need more than the text does, so the layout's own width can
    // still raise the result.
    w = qMax(w, layout()->sizeHint().width());
    return {w, heightForWidth(w)};
  }
  QSize minimumSizeHint() const override { return {kMinWidth, heightForWidth(kMinWidth)}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override {
    // A wrapping label makes the height depend on the width; a layout without one has a single
    // preferred height.
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : layout()->totalSizeHint().height();
  }
  void setText(QLabel* text, int side) {
    m_text = text;
    m_side = side;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ZelmoColors::background);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }

 private:
  QLabel* m_text = nullptr;
  int m_side = 0;
};

// `isDefault`: the button that has the focus when the dialog opens and answers Enter.
ZelmoButton* dialogButton(QWidget* panel, const QString& key, bool answer, std::optional<TextStyle> style,
                          bool isDefault) {
  // The bool given here is what `openPanel` reads back with `toBool`, so `answer` must be true for
  // the yes side of a question.
  auto* b = new ZelmoButton(key, {.callback = [panel, answer] { Navigator::pop(panel, answer); },
                                  .width = 100,
                                  .height = ZelmoMetrics::buttonHeight,
                                  .labelStyle = style,
                                  .padding = ZelmoMetrics::buttonPadding});
  // The word key doubles as the object name, so a button can be found by its key whatever the
  // language.
  b->setObjectName(key);
  b->setProperty(kDefaultButtonProperty, isDefault);
  return b;
}

QCoro::Task<std::optional<bool>> openPanel(QWidget* context, QString what, std::function<QWidget*()> makePanel) {
  Navigator* nav = context ? Navigator::of(context) : nullptr;
  // The panel is made only after a navigator is found, so a refusal leaves no widget to free. A
  // null context is refused silently; a context that is not on a navigator is logged.
  if (!nav) {
    if (context) qCWarning(lcUi) << "dialog" << what << "not shown: the context is not on a navigator";
    co_return std::nullopt;
  }
  const RouteResult r = co_await nav->showModal(makePanel(), {});
  // Closing without an answer stays distinct from `false`, which the cancel button gives. A caller
  // that needs a yes has to check for a value that is true.
  if (!r) co_return std::nullopt;
  co_return r->toBool();
}

QCoro::Task<std::optional<bool>> open(QWidget* context, ZelmoDialog::Kind kind, QString key, QString item = QString()) {
  return openPanel(context, key, [kind, key, item] { return ZelmoDialog::makePanel(kind, key, item); });
}

// At most this many file names are listed; the rest are counted.
constexpr int kListedFiles = 6;

// A path shown so that it wraps at its separators rather than running out of the panel.
QString wrappablePath(const QString& path) {
  QString shown = QDir::toNativeSeparators(path);
  // A zero-width space after each separator gives the line a place to break: "/data/show" may wrap
  // after either slash. The result is for display only, since the added characters make it a
  // different path.
  shown.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
  return shown;
}

}  // namespace

// The underscore in the prefix matters: "conf_del_scene" counts as deleting, while a key such as
// "conf_delay" does not. A new deleting question has to match here to get the delete button and
// the cancel default.
bool ZelmoDialog::deletes(const QString& key) {
  // The word keys of the questions whose yes deletes something: "conf_del", the questions that
  // name what they delete ("conf_del_scene", ...), and the removal of a limit.
  return key == QLatin1String("conf_del") || key.startsWith(QLatin1String("conf_del_")) ||
         key == QLatin1String("conf_remove_limit");
}

bool ZelmoDialog::discards(const QString& key) { return key == QLatin1String("discard_changes"); }

// Wider than the test that picks the button's wording: "relay_confirm" makes cancel the default
// but keeps "ok" as its yes.
bool ZelmoDialog::cancelsOnEnter(const QString& key) {
  // Besides deleting: throwing edits away, and sending the account name and password through
  // a relay address that the user has not allowed yet.
  return deletes(key) || discards(key) || key == QLatin1String("relay_confirm");
}

QString ZelmoDialog::questionText(const QString& key, const QString& item) {
  const QString word = displayLocale().getWord(key);
  // A word without a placeholder is returned as it stands and `item` is ignored.
  if (!word.contains(QLatin1String("%1"))) return word;
  // A nameless item would read as empty quotes: the plain question is clearer.
  if (item.trimmed().isEmpty() && deletes(key)) return displayLocale().getWord(QStringLiteral("conf_del"));
  return word.arg(item);
}

// Returns a panel without a parent, so the caller has to give it an owner; the openers here pass
// it to the navigator.
QWidget* ZelmoDialog::makePanel(Kind kind, const QString& key, const QString& item) {
  auto* panel = new DialogPanel;
  panel->setMinimumWidth(kMinWidth);
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(0, ZelmoMetrics::dialogInsetV, 0, ZelmoMetrics::dialogInsetV);
  col->setSpacing(0);

  QString text;
  QColor color = ZelmoColors::fontBlack;
  switch (kind) {
    case Kind::Message:
      text = displayLocale().getWord(key);
      break;
    case Kind::Confirm:
      text = questionText(key, item);
      break;
    case Kind::Error:
      // A given `item` replaces the key's word instead of being put into it: with "timeout" the
      // text is the word for "error", then ": timeout". An empty item falls back to the word of
      // `key`.
      text = displayLocale().getWord(QStringLiteral("error")) + QStringLiteral(": ") +
             (item.isEmpty() ? displayLocale().getWord(key) : item);
      color = ZelmoColors::alert;
      break;
    case Kind::Delete:
      // A key that is not a deleting question falls back to "conf_del", so the text always fits
      // the delete button below.
      text = questionText(deletes(key) ? key : QStringLiteral("conf_del"), item);
      break;
  }
  // A dialog has no title: screen readers know it by its text.
  panel->setAccessibleName(text);
  auto* label = ZelmoStyle::text(text, ZelmoStyle::std, color, Qt::AlignCenter);
  label->setObjectName(QStringLiteral("dialogText"));
  label->setWordWrap(true);
  label->setMaximumWidth(kMaxTextWidth);
  auto* textBox = new QHBoxLayout;
  // The delete question keeps only the space under its text.
  const int side = kind == Kind::Delete ? 0 : 10;
  textBox->setContentsMargins(side, 0, side, 10);
  textBox->addWidget(label);
  col->addLayout(textBox);
  panel->setText(label, side);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // Stretches before, between and after the buttons share the spare width equally: two buttons get
  // three equal gaps, and one button is centred.
  auto spread = [row](const QList<QWidget*>& buttons) {
    row->addStretch(1);
    for (QWidget* b : buttons) {
      row->addWidget(b);
      row->addStretch(1);
    }
  };
  const TextStyle bold = ZelmoStyle::std.withWeight(700);
  switch (kind) {
    case Kind::Message:
    case Kind::Error:
      spread({dialogButton(panel, QStringLiteral("ok"), true, std::nullopt, true)});
      break;
    case Kind::Confirm: {
      // Enter never deletes, throws edits away or sends credentials somewhere new: such a
      // question answers Enter with "cancel", and a yes that deletes or discards says so.
      const bool safe = deletes(key) || discards(key);
      const bool cautious = cancelsOnEnter(key);
      const QString yes = discards(key) ? QStringLiteral("discard") : QStringLiteral("delete");
      spread({dialogButton(panel, QStringLiteral("cancel"), false, std::nullopt, cautious),
              safe ? dialogButton(panel, yes, true, bold.withColor(ZelmoColors::alert), false)
                   : dialogButton(panel, QStringLiteral("ok"), true, bold.withColor(ZelmoColors::active), !cautious)});
      break;
    }
    case Kind::Delete:
      // Enter never deletes: the safe answer is the default.
      spread({dialogButton(panel, QStringLiteral("cancel"), false, std::nullopt, true),
              dialogButton(panel, QStringLiteral("delete"), true, bold.withColor(ZelmoColors::alert), false)});
      break;
  }
  col->addLayout(row);
  return panel;
}

// Eight paths give the count line, six names and a "more_files" line with 2. An empty list reports
// 0 files and has no folder line.
QString ZelmoDialog::savedText(const QStringList& paths, const QString& extra) {
  QStringList lines;
  if (paths.size() == 1) {
    lines << displayLocale().getWord(QStringLiteral("file_saved")).arg(QFileInfo(paths.front()).fileName());
  } else {
    lines << displayLocale().getWord(QStringLiteral("files_saved")).arg(paths.size());
    for (qsizetype i = 0; i < paths.size() && i < kListedFiles; ++i) lines << QFileInfo(paths[i]).fileName();
    if (paths.size() > kListedFiles)
      lines << displayLocale().getWord(QStringLiteral("more_files")).arg(paths.size() - kListedFiles);
  }
  if (!paths.isEmpty()) {
    // Only the first path's folder is named, so the paths are expected to share one folder.
    const QString folder = QDir::toNativeSeparators(QFileInfo(paths.front()).absolutePath());
    lines << displayLocale().getWord(QStringLiteral("in_folder")).arg(folder);
  }
  if (!extra.isEmpty()) lines << extra;
  return lines.join(u'\n');
}

QWidget* ZelmoDialog::makeSavedPanel(const QStringList& paths, const QString& extra) {
  auto* panel = new DialogPanel;
  panel->setMinimumWidth(kMinWidth);
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(0, ZelmoMetrics::dialogInsetV, 0, ZelmoMetrics::dialogInsetV);
  col->setSpacing(0);
  const QString text = savedText(paths, extra);
  panel->setAccessibleName(text);
  const QString folder = paths.isEmpty() ? QString() : QFileInfo(paths.front()).absolutePath();
  auto* label = ZelmoStyle::text(text, ZelmoStyle::std, ZelmoColors::fontBlack, Qt::AlignCenter);
  label->setObjectName(QStringLiteral("dialogText"));
  label->setAccessibleName(text);
  // Plain text shows a file name holding "<" or "&" as it is written, and keeps the line breaks
  // that `savedText` joins with.
  label->setTextFormat(Qt::PlainText);
  // A folder too long for a line may wrap at its separators; it is read as written.
  const QString native = QDir::toNativeSeparators(folder);
  if (!folder.isEmpty() && label->fontMetrics().horizontalAdvance(native) > kMaxTextWidth) {
    // The replacement works on a copy, so the accessible names keep the text without the added
    // break characters. It finds the folder because `savedText` wrote the same native form of the
    // same first path.
    QString shown = text;
    label->setText(shown.replace(native, wrappablePath(folder)));
  }
  label->setWordWrap(true);
  label->setMaximumWidth(kMaxTextWidth);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* textBox = new QHBoxLayout;
  textBox->setContentsMargins(ZelmoMetrics::textInset, 0, ZelmoMetrics::textInset, ZelmoMetrics::textInset);
  textBox->addWidget(label);
  col->addLayout(textBox);
  panel->setText(label, 10);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addStretch(1);
  if (!folder.isEmpty()) {
    // Without a file manager nothing opens: the dialog stays and says where the file is.
    auto* notOpened = ZelmoStyle::text(
        displayLocale().getWord(QStringLiteral("open_folder_failed")).arg(QDir::toNativeSeparators(folder)),
        ZelmoStyle::std, ZelmoColors::alert);
    notOpened->setObjectName(QStringLiteral("openFolderFailed"));
    notOpened->setTextFormat(Qt::PlainText);
    notOpened->setWordWrap(true);
    notOpened->setMaximumWidth(kMaxTextWidth);
    notOpened->setContentsMargins(ZelmoMetrics::textInset, 0, ZelmoMetrics::textInset, ZelmoMetrics::textInset);
    notOpened->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A hidden widget takes no room in the layout. Being added before the button row, the notice
    // appears between the text and the buttons once it is shown.
    notOpened->hide();
    col->addWidget(notOpened, 0, Qt::AlignHCenter);
    auto* openFolder = new ZelmoButton(QStringLiteral("open_folder"),
                                       {.callback =
                                            [panel, folder, notOpened] {
                                              // Opening the folder also closes the dialog, with
                                              // the same `true` as "ok", so the caller cannot tell
                                              // the two apart.
                                              if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
                                                Navigator::pop(panel, true);
                                                return;
                                              }
                                              qCWarning(lcUi) << "the folder could not be opened:" << folder;
                                              notOpened->show();
                                            },
                                        .width = 100,
                                        .height = ZelmoMetrics::buttonHeight,
                                        .labelStyle = ZelmoStyle::std.withWeight(700).withColor(ZelmoColors::active),
                                        .padding = ZelmoMetrics::buttonPadding});
    openFolder->setObjectName(QStringLiteral("open_folder"));
    row->addWidget(openFolder);
    row->addStretch(1);
  }
  // "ok" stays the default beside the folder button, so Enter closes the dialog without opening
  // anything.
  row->addWidget(dialogButton(panel, QStringLiteral("ok"), true, std::nullopt, true));
  row->addStretch(1);
  col->addLayout(row);
  return panel;
}

QCoro::Task<std::optional<bool>> ZelmoDialog::saved(QWidget* context, QStringList paths, QString extra) {
  // "saved" serves only as the name in the log line. The maker owns the paths and the extra text,
  // so they last until `openPanel` calls it.
  return openPanel(context, QStringLiteral("saved"),
                   [paths = std::move(paths), extra = std::move(extra)] { return makeSavedPanel(paths, extra); });
}

QCoro::Task<std::optional<bool>> ZelmoDialog::message(QWidget* context, QString key) {
  return open(context, Kind::Message, std::move(key));
}
// The task is handed to the lambda as a parameter, not captured: a coroutine keeps its parameters
// in its own frame, while captures would go with the temporary lambda as the dialog still waits.
void ZelmoDialog::tell(QWidget* context, QString key) {
  // The dialog is open once `message` returns; its answer concerns nobody.
  launch([](QCoro::Task<std::optional<bool>> shown) -> QCoro::Task<void> {
    co_await std::move(shown);
  }(message(context, std::move(key))));
}
bool ZelmoDialog::withdraw(QWidget* context, const QString& was) {
  Navigator* nav = context ? Navigator::of(context) : nullptr;
  bool closed = false;
  if (nav && nav->host()) {
    const QString said = displayLocale().getWord(was);
    // The list is a copy taken before the loop, so popping a panel does not disturb the iteration.
    for (QWidget* panel : nav->host()->findChildren<QWidget*>(QStringLiteral("dialogPanel"))) {
      const auto* text = panel->findChild<QLabel*>(QStringLiteral("dialogText"));
      // Matching goes by the shown text, not by the kind of dialog. The word must be the whole
      // text or its whole first line, so "Saved" does not match "Saved as". An error dialog begins
      // with the word for "error" and a colon, so the word of its key alone does not find it.
      if (!text || (text->text() != said && !text->text().startsWith(said + QLatin1Char('\n')))) continue;
      // Whoever awaits the closed dialog gets `true`, as if "ok" had been pressed.
      Navigator::pop(panel, true);
      closed = true;
    }
  }
  return closed;
}

void ZelmoDialog::retell(QWidget* context, const QString& was, QString key, bool always) {
  // `withdraw` has to stand first: with `always` in front, the short circuit would leave the old
  // dialog open under the new one. Without `always`, the new message appears only if the old one
  // was still open.
  if (withdraw(context, was) || always) tell(context, std::move(key));
}
QCoro::Task<std::optional<bool>> ZelmoDialog::error(QWidget* context, QString key) {
  return open(context, Kind::Error, std::move(key));
}
QCoro::Task<std::optional<bool>> ZelmoDialog::errorText(QWidget* context, QString key, QString text) {
  // The text travels as the item and is shown in place of the key's word; the key then serves the
  // log, and is shown only if the text is empty.
  return open(context, Kind::Error, std::move(key), std::move(text));
}
QCoro::Task<std::optional<bool>> ZelmoDialog::confirm(QWidget* context, QString key, QString item) {
  return open(context, Kind::Confirm, std::move(key), std::move(item));
}
QCoro::Task<std::optional<bool>> ZelmoDialog::confirmDelete(QWidget* context, QString key, QString item) {
  // Unlike `confirm`, this kind offers "delete" and defaults to cancel whatever the key is.
  return open(context, Kind::Delete, std::move(key), std::move(item));
}

}  // namespace zelmo
