#pragma once
// What a list or report shows in place of its content when its read failed: the words
// "read_failed" and a "retry" button that reads again. Never the list's own "No ..." words,
// which would claim that the controller holds nothing.
#include <functional>
#include <optional>

#include "ZelmoWidget/kit/panels.h"
#include "app_export.h"

namespace zelmo {

class KeyedRegion;
class ZelmoButton;

class ZELMO_KIT_EXPORT ReadFailedScreen : public WindowWidthShare {
  Q_OBJECT
 public:
  // Named "readFailed", its words "loadFailed"; its button "retryRead" runs `retry`.
  // Known to screen readers as an alert named by its words.
  explicit ReadFailedScreen(std::function<void()> retry, std::optional<int> width = std::nullopt,
                            QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  ZelmoButton* retryButton() const { return m_retry; }
  // The screen centred in a column, `top` pixels under its top.
  static QWidget* placed(std::function<void()> retry, int top);
  // `retry` for a screen shown in `region`: once the region shows what the new read gave
  // (its spinner gone), the keyboard goes into it, to the first row, or to this screen's
  // Retry again when the read failed once more; never to whatever followed the old button.
  static std::function<void()> retryInto(KeyedRegion* region, std::function<void()> retry);

 protected:
  // Screen readers are told as soon as it shows, as of an alert.
  void showEvent(QShowEvent* e) override;

 private:
  ZelmoButton* m_retry;
};

}  // namespace zelmo
