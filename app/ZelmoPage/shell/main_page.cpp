#include "ZelmoPage/shell/main_page.h"

namespace zelmo {

MainPage::MainPage(boost::json::object layouts, int pageNo, QWidget* parent)
    : ZelmoPage(parent), m_layouts(std::move(layouts)), m_pageNo(pageNo) {}

QWidget* MainPage::build() {
  ZelmoPage::build();
  QuickBuild([&] { appBar = createAppBar(titleLabel(), {.leading = leading}); }, {});
  return body;
}

}  // namespace zelmo
