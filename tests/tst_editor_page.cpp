// The editor page: the example editor of editor_page.h, compiled and run against the demo
// site (a save made, a name another scene has refused unsent), and the rule by which a read
// after a save without answer tells news from what the user already knows.
// Loopback addresses 127.B.229.N: 1 for discovery, 2 and up the demo sites.
#include "support/test_main.h"
#include <QPointer>
#include <QTemporaryDir>
#include <type_traits>

#include "ZelmoLib/api/command_args.h"
#include "ZelmoLib/api/model_reads.h"
#include "ZelmoLib/commands/equipment_commands.h"
#include "ZelmoLib/connection/zelmo_controller.h"
#include "ZelmoLib/json_util.h"
#include "ZelmoPage/global_access.h"
#include "ZelmoWidget/kit/editor_page.h"
#include "ZelmoWidget/schedules/schedule_action_tile.h"
#include "fixtures/simulated_session.h"
#include "frame_support.h"
#include "root_view.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace tst_editor_page {

using namespace zelmo;
using namespace zelmo::test;
namespace bj = boost::json;

namespace {

constexpr int kBlock = 229;
int g_next = 2;

// ---- the example of editor_page.h: an editor of one scene's name --------------------------

class SceneNameEditor : public EditorPage {
 public:
  Observable<QString> name;

  SceneNameEditor(std::shared_ptr<ZelmoController> conn, QString id) : m_conn(std::move(conn)), m_id(std::move(id)) {
    m_known = json::stringOr(m_conn->model().sceneData(m_id), "name");
    name.set(m_known);
  }

  // What is shown against the name last known stored: every way out asks on it.
  bool hasUnsavedChanges() const override { return name.value() != m_known; }

  QCoro::Task<void> save() {  // started with launch(save()) from the save button
    const bj::object scene = m_conn->model().sceneData(m_id);
    const bj::object* actions = json::getObject(scene, "action");
    const SceneChange change{name.value(), json::stringOr(scene, "icon"), json::stringOr(scene, "owner"),
                             actions ? *actions : bj::object()};
    co_await alive(editFlow({
        .validate = [entered = name.value()]() -> QCoro::Task<QString> {
          co_return entered.trimmed().isEmpty() ? QStringLiteral("no_name") : QString();
        },
        // Captured by value: the steps outlive this coroutine's locals.
        .send = [conn = m_conn, id = m_id, change]() -> QCoro::Task<Sent> {
          co_return co_await conn->equipment().modifyScene(id, change);
        },
    }));
  }

 protected:
  // Not the name of another scene, trimmed and without case; the scene's own stored name is
  // its own.
  NameCheck names() const override {
    QPointer<const SceneNameEditor> self = this;
    return NameCheck([self] { return self ? self->name.value() : QString(); },
                     [self] {
                       QStringList others;
                       if (self)
                         for (const QString& id : self->m_conn->model().sceneIdList())
                           if (id != self->m_id) others << json::stringOr(self->m_conn->model().sceneData(id), "name");
                       return others;
                     },
                     [self] { return self ? self->m_known : QString(); });
  }
  // The name as the controller holds it, beside the one entered, which stays.
  QCoro::Task<StoredRead> readStored() override {
    const Outcome<bj::object> held = co_await alive(m_conn->equipment().storedScene(m_id));
    if (!held) co_return std::nullopt;
    const QString stored = json::stringOr(*held, "name");
    co_return differences({HeldField{QStringLiteral("name"), stored, name.value(), std::exchange(m_known, stored)}});
  }

 private:
  std::shared_ptr<ZelmoController> m_conn;  // handed by the page's creator
  QString m_id;
  QString m_known;  // the name the controller held when last read
};

// An editor must say whether it holds changes, what to read and which names to compare:
// neither base is complete, nor an editor that leaves out whether it holds changes (every
// way out would close it without asking).
class ChangesUnsaid : public UnnamedEditorPage {
 protected:
  QCoro::Task<StoredRead> readStored() override { co_return std::nullopt; }
};
static_assert(std::is_abstract_v<EditorPage>);
static_assert(std::is_abstract_v<UnnamedEditorPage>);
static_assert(std::is_abstract_v<ChangesUnsaid>);
static_assert(!std::is_abstract_v<SceneNameEditor>);

}  // namespace

class TstEditorPage : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void cleanup() {
    rsys().clearPages();
    settle();
  }

  void exampleEditorSaves_data();
  void exampleEditorSaves();
  void newsAfterUnknownSave_data();
  void newsAfterUnknownSave();
  void newsInWords_data();
  void newsInWords();

 private:
  std::unique_ptr<QTemporaryDir> m_env;
};

void TstEditorPage::initTestCase() {
  m_env = fixtures::SimulatedSite::prepareProcess("editor-page", loopbackAddress(kBlock, 1));
  QVERIFY(test::await(rsys().load()));
}

void TstEditorPage::exampleEditorSaves_data() {
  QTest::addColumn<QString>("entered");  // "%1": the name of another scene
  QTest::addColumn<QString>("said");
  QTest::addColumn<bool>("sent");
  QTest::newRow("a new name") << "Evening calm"
                              << "succeed" << true;
  QTest::newRow("another scene's name, in other case and blanks") << " %1 "
                                                                  << "same_name" << false;
  QTest::newRow("blanks only") << "   "
                               << "no_name" << false;
}

// The example editor saves a new name; one that another scene has, read as the user reads
// names, is refused before anything goes out, and so is no name.
void TstEditorPage::exampleEditorSaves() {
  QFETCH(QString, entered);
  QFETCH(QString, said);
  QFETCH(bool, sent);
  fixtures::SimulatedSession s(loopbackAddress(kBlock, g_next++));
  QVERIFY(s.start());
  const QStringList scenes = s.conn->model().sceneIdList();
  QVERIFY(scenes.size() >= 2);
  const QString id = scenes.first();
  const QString other = json::stringOr(s.conn->model().sceneData(scenes.last()), "name");
  const QString before = json::stringOr(s.conn->model().sceneData(id), "name");
  // Below a page of its own, so that a made save closes it as it would in the application.
  s.root->navigator()->pushRoute(new QWidget);
  auto* editor = new SceneNameEditor(s.conn, id);
  s.root->navigator()->pushRoute(editor);
  settle();
  const int modifies = s.count(QStringLiteral("scene"));
  editor->name.set(entered.contains("%1") ? entered.arg(other.toUpper()) : entered);
  launch(editor->save());
  QTRY_VERIFY(dialogShows(s.root.get(), said));
  const QString held = json::stringOr(s.model().section("scenes")[json::toStd(id)].as_object(), "name");
  QCOMPARE(held, sent ? entered : before);
  if (!sent) QCOMPARE(s.count(QStringLiteral("scene")), modifies);
  QVERIFY(answerDialog(s.root.get()));
}

void TstEditorPage::newsAfterUnknownSave_data() {
  QTest::addColumn<QString>("held");
  QTest::addColumn<QString>("entered");
  QTest::addColumn<QString>("known");
  QTest::addColumn<bool>("told");
  QTest::newRow("made as entered") << "Lobby"
                                   << "Lobby"
                                   << "Hall" << false;
  QTest::newRow("not made, held as it was") << "Hall"
                                            << "Lobby"
                                            << "Hall" << false;
  QTest::newRow("changed by another client") << "Lobby peer"
                                             << "Lobby"
                                             << "Hall" << true;
  QTest::newRow("another client's change matches the entry") << "Lobby"
                                                             << "Lobby"
                                                             << "Lobby peer" << false;
  QTest::newRow("changed on a field the user left") << "Hall 2"
                                                    << "Hall"
                                                    << "Hall" << true;
}

// What a read after a save without answer tells the user: only what changed on the
// controller meanwhile to other than entered, beside what was entered.
void TstEditorPage::newsAfterUnknownSave() {
  QFETCH(QString, held);
  QFETCH(QString, entered);
  QFETCH(QString, known);
  QFETCH(bool, told);
  const QList<HeldDifference> news = differences({HeldField{QStringLiteral("name"), held, entered, known}});
  QCOMPARE(news.isEmpty(), !told);
  if (told) QCOMPARE(news.first(), (HeldDifference{QStringLiteral("name"), held, entered}));
  const bj::object a{{"name", json::fromQ(held)}}, b{{"name", json::fromQ(entered)}}, c{{"name", json::fromQ(known)}};
  QCOMPARE(jsonDifferences(a, b, c, {{"name", QStringLiteral("name")}}), news);
}

void TstEditorPage::newsInWords_data() {
  QTest::addColumn<QString>("held");  // the member's value in JSON, as held, entered and known
  QTest::addColumn<QString>("entered");
  QTest::addColumn<QString>("known");
  QTest::addColumn<bool>("inWords");  // read through the field's words
  QTest::addColumn<QString>("heldShown");
  QTest::addColumn<QString>("enteredShown");
  QTest::newRow("a text") << R"("Lobby peer")"
                          << R"("Lobby 2")"
                          << R"("Lobby")" << false << "Lobby peer"
                          << "Lobby 2";
  QTest::newRow("a number") << "24.5"
                            << "22"
                            << "21" << false << "24.5"
                            << "22";
  QTest::newRow("a flag") << "true"
                          << "false"
                          << "false" << false << "On"
                          << "Off";
  QTest::newRow("an object: named alone") << R"({"08:00":{"stat":"on"}})"
                                          << R"({"08:00":{"stat":"off"}})"
                                          << R"({})" << false << QString() << QString();
  QTest::newRow("a list: named alone") << R"(["p1","p2"])"
                                       << R"(["p1"])"
                                       << R"([])" << false << QString() << QString();
  QTest::newRow("an object in words") << R"({"08:00":{"stat":"on"}})"
                                      << R"({"08:00":{"stat":"off"}})"
                                      << R"({})" << true << "08:00 On/Off: On"
                                      << "08:00 On/Off: Off";
  QTest::newRow("the same as entered: no news") << R"({"08:00":{"stat":"on"}})"
                                                << R"({"08:00":{"stat":"on"}})"
                                                << R"({})" << true << QString() << QString();
}

// What a read after a save without answer shows of a member: a text, a number, a flag in
// words, anything larger in the words the field gives or named alone, never its JSON.
void TstEditorPage::newsInWords() {
  QFETCH(QString, held);
  QFETCH(QString, entered);
  QFETCH(QString, known);
  QFETCH(bool, inWords);
  QFETCH(QString, heldShown);
  QFETCH(QString, enteredShown);
  const auto object = [](const QString& v) { return bj::object{{"action", json::parse(v.toStdString()).value()}}; };
  // The words of a day pattern's actions, as its tiles say them.
  const auto words = [](const bj::value& v) {
    QStringList times;
    for (const auto& [time, entry] : v.as_object())
      times << json::toQ(time) + ' ' +
                   ScheduleActionTile::spokenOf(ScheduleActionTile::itemsOf(entry.as_object())).join(", ");
    return times.join("; ");
  };
  const QList<HeldDifference> news =
      jsonDifferences(object(held), object(entered), object(known),
                      {{"action", QStringLiteral("action"), inWords ? std::function(words) : nullptr}});
  if (heldShown.isEmpty() && enteredShown.isEmpty() && held == entered) {
    QVERIFY(news.isEmpty());
    return;
  }
  QCOMPARE(news.size(), 1);
  QCOMPARE(news.first(), (HeldDifference{QStringLiteral("action"), heldShown, enteredShown}));
}

ZELMO_TEST_MAIN(TstEditorPage)

}  // namespace tst_editor_page

#include "tst_editor_page.moc"
