#pragma once
// The page a logged-in user works in: the main tabs above the navigation bar.
#include <boost/json.hpp>

#include "ZelmoWidget/kit/zelmo_page.h"
#include "app_export.h"

namespace zelmo {

class ZELMO_EXPORT MainPage : public ZelmoPage {
  Q_OBJECT
 public:
  // `layouts`: layout screen identifier -> layout document; `pageNo`: the tab shown first
  // (-1: the first tab).
  explicit MainPage(boost::json::object layouts, int pageNo = -1, QWidget* parent = nullptr);

  const boost::json::object& layouts() const { return m_layouts; }

 protected:
  QWidget* build() override;

 private:
  boost::json::object m_layouts;
  int m_pageNo;
};

}  // namespace zelmo
