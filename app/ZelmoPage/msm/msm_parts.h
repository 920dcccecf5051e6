#pragma once
// Pieces the multi-site manager's pages share: the thin divider and a plain vertical scroll
// view.
class QFrame;
class QScrollArea;
class QWidget;

namespace zelmo::msmparts {

QFrame* divider();
QScrollArea* verticalScroll(QWidget* content);

}  // namespace zelmo::msmparts
