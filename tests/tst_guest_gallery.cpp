// Gallery of the guest-room pages, grabbed to PNG for a look by eye (build/tests/gallery):
// the overview with tiles in every state, the management menu, the room list with its icon
// sheet, the locations with the editor, and the control parameters in °C and °F, each in a
// wide (1280x720) and a narrow (600x720) window (addresses 127.B.34.200 and up).
#include "support/test_main.h"
#include "support/timing_scope.h"
#include <QDir>
#include <QTemporaryDir>

#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoPage/guest/guest_room_control_settings_page.h"
#include "ZelmoPage/guest/guest_room_location_pages.h"
#include "ZelmoPage/guest/guest_room_management_page.h"
#include "ZelmoPage/guest/guest_room_page.h"
#include "ZelmoPage/guest/guest_room_settings_page.h"
#include "settings_support.h"
#include "a11y_audit.h"
#include "support/loopback.h"
#include "support/test_paths.h"
#include "support/gallery.h"

namespace tst_guest_gallery {

using namespace zelmo;
using namespace zelmo::test;
using fixtures::SimulatedSite;

namespace {

// The guest pages test counts up from 1 in the same block 34, so the numbers here start at 199 to
// stay clear of it.
QHostAddress galleryAddress(int n) { return zelmo::test::loopbackAddress(34, n); }

}  // namespace

// Each row takes one window size through all the pages on its own simulated site. The pictures are
// not compared with anything: a row fails on site start, log-in or the link's return, not on how a
// page looks. Rows share rsys(), so each ends with the unit, the page stack and the current
// connection put back.
class TstGuestGallery : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    m_env = SimulatedSite::prepareProcess("guest-gallery", galleryAddress(199));
    QVERIFY(test::await(rsys().load()));
  }
  void pages_data() { test::addWindowRows(); }
  void pages() {
    QFETCH(QSize, size);
    const QString tag = ZelmoMetrics::isWide(size.width()) ? "wide" : "narrow";
    fixtures::SimulatedSite site(galleryAddress(ZelmoMetrics::isWide(size.width()) ? 200 : 201));
    QVERIFY(site.start());
    // Ownership moves from the site to this shared pointer. Being declared after the site, it is
    // let go before the site is destroyed.
    std::shared_ptr<ZelmoController> conn(site.connection().release());
    QVERIFY(SimulatedSite::logIn(*conn));
    rsys().setCurrent(conn);
    auto root = shownRoot(size);

    auto* overview = new GuestRoomPage;
    root->setScreen(overview);
    // The result is ignored, so a load that ends in failure is still pictured.
    loadEnded(overview->load);
    shoot(root.get(), "guest_overview_" + tag);

    // Without locations: the room order, one group of tiles.
    site.sim().model().section("documents")["guest_room_settings.json"] =
        boost::json::object{{"locations", boost::json::array{}}, {"roomOrder", boost::json::array{"304", "303"}}};
    // A new page is needed to read the replaced document. That document stays for the rest of the
    // row, so the room list and the locations further down start from it too.
    auto* ordered = new GuestRoomPage;
    root->setScreen(ordered);
    loadEnded(ordered->load);
    shoot(root.get(), "guest_overview_room_order_" + tag);
    // A read without answer (a refused one would be a document not made yet).
    {
      test::TimingScope shorter;
      shorter->replyTimeout = std::chrono::milliseconds(1500);
      // Set before the page is shown, because it applies to a single read, which has to be this
      // page's.
      site.sim().model().failOnce("read_json", sim::SiteModel::Failure::Silent);
      auto* failed = new GuestRoomPage;
      root->setScreen(failed);
      loadEnded(failed->load);
      shoot(root.get(), "guest_overview_failed_" + tag);
    }
    // An unanswered request can cost the link, and the pages below need a logged-in one.
    QVERIFY(waitUntil([&] { return conn->loginStatus().value() == QLatin1String("login"); }));

    root->setScreen(new GuestRoomManagementPage);
    shoot(root.get(), "guest_menu_" + tag);
    auto* rooms = new GuestRoomSettingsPage;
    rsys().pushPage(rooms);
    loadEnded(rooms->load);
    shoot(root.get(), "guest_rooms_" + tag);
    rooms->chooseIcon("304");
    shoot(root.get(), "guest_rooms_icon_sheet_" + tag);
    Navigator::pop(visibleChild<settings::IconChooser>(root.get()));
    settle();

    rsys().popPage();
    auto* locations = new GuestRoomLocationSettingsPage;
    rsys().pushPage(locations);
    loadEnded(locations->load);
    shoot(root.get(), "guest_locations_" + tag);
    locations->openEditor(std::nullopt);
    settle();
    if (auto* editor = visibleChild<ModifyGuestRoomLocationPage>(root.get())) {
      editor->name.set("Annex");
      // With no locations stored, 101 is as free as 304; in the site's first document it belongs
      // to "1F".
      editor->selection.set(SelectionMap{{"101", true}, {"304", true}});
    }
    shoot(root.get(), "guest_location_editor_" + tag);
    if (auto* editor = visibleChild<ModifyGuestRoomLocationPage>(root.get())) {
      editor->openRoomSelection();
      shoot(root.get(), "guest_location_rooms_sheet_" + tag);
    }
    // Dropping the window takes the editor and its sheet along, so the parameters start on a fresh
    // one.
    root.reset();
    settle();
    rsys().clearPages();
    root = shownRoot(size);
    root->setScreen(new GuestRoomManagementPage);
    settle();

    for (const QString unit : {"C", "F"}) {
      test::await(rsys().setTempUnit(unit));
      // On the second pass this removes the page made for °C; the °F one is built after the unit
      // has changed.
      rsys().popPage();
      auto* params = new GuestRoomControlSettingsPage;
      rsys().pushPage(params);
      loadEnded(params->load);
      shoot(root.get(), "guest_control_" + unit + "_" + tag);
    }
    test::await(rsys().setTempUnit("C"));
    rsys().clearPages();
    root.reset();
    settle();
    // Comes last, once no page is left that could use the connection.
    rsys().setCurrent(nullptr);
  }

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

ZELMO_TEST_MAIN(TstGuestGallery)

}  // namespace tst_guest_gallery

#include "tst_guest_gallery.moc"
#include "ZelmoWidget/kit/zelmo_metrics.h"
