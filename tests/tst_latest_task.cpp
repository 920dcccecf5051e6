// Loads of which the latest wins (LatestTask): a load that a later one superseded, or whose
// page went, writes nothing when its answer comes, in whichever order the answers come.
#include "support/test_main.h"
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <memory>
#include <vector>

#include "ZelmoLib/connection/completion.h"
#include "ZelmoLib/latest_task.h"
#include "ZelmoLib/page_task.h"

namespace tst_latest_task {

using namespace zelmo;

namespace {

using Answer = std::shared_ptr<Completion<QString>>;

QCoro::Task<QString> awaitAnswer(Answer answer) { co_return co_await *answer; }

// A page whose load shows what its answer says: the shape of the pages' loads.
class LoadPage : public QLabel {
 public:
  QCoro::Task<void> load(Answer answer) {
    const LatestTask::Turn turn = m_loads.next();
    const QString text = co_await turn(awaitAnswer(std::move(answer)));
    setText(text);
    ++writes;
  }
  void supersede() { m_loads.supersede(); }
  int writes = 0;

 private:
  LatestTask m_loads;
};

}  // namespace

class TstLatestTask : public QObject {
  Q_OBJECT
 private slots:
  void supersededLoadWritesNothing_data();
  void supersededLoadWritesNothing();
  void loadOfAGonePageStops();
  void settledLoadEndsQuietly();
};

void TstLatestTask::supersededLoadWritesNothing_data() {
  QTest::addColumn<QList<int>>("answerOrder");  // the loads, by when they started, as answered
  QTest::addColumn<bool>("reset");              // all superseded before any answer
  QTest::addColumn<QString>("shown");
  QTest::addColumn<int>("writes");
  QTest::newRow("older answers last") << QList<int>{1, 0} << false << "answer 1" << 1;
  QTest::newRow("older answers first") << QList<int>{0, 1} << false << "answer 1" << 1;
  QTest::newRow("three, the middle one last") << QList<int>{2, 0, 1} << false << "answer 2" << 1;
  QTest::newRow("all superseded by a reset") << QList<int>{1, 0} << true << "" << 0;
}

void TstLatestTask::supersededLoadWritesNothing() {
  QFETCH(QList<int>, answerOrder);
  QFETCH(bool, reset);
  QFETCH(QString, shown);
  QFETCH(int, writes);
  LoadPage page;
  std::vector<Answer> answers;
  for (int i = 0; i < answerOrder.size(); ++i) {
    answers.push_back(std::make_shared<Completion<QString>>());
    launch(page.load(answers.back()));
  }
  if (reset) page.supersede();
  for (int i : answerOrder) {
    answers[std::size_t(i)]->complete(QStringLiteral("answer %1").arg(i));
    // (each answer resumes its load on a later turn)
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  QCOMPARE(page.text(), shown);
  QCOMPARE(page.writes, writes);
}

void TstLatestTask::loadOfAGonePageStops() {
  auto page = std::make_unique<LoadPage>();
  auto answer = std::make_shared<Completion<QString>>();
  bool ended = false;
  bool superseded = false;
  launch([](LoadPage* page, Answer answer, bool& ended, bool& superseded) -> QCoro::Task<void> {
    try {
      co_await page->load(std::move(answer));
    } catch (const Superseded&) {
      superseded = true;
    } catch (const PageGone&) {
      ended = true;
    }
  }(page.get(), answer, ended, superseded));
  page.reset();
  answer->complete(QStringLiteral("late"));
  QTRY_VERIFY(ended);
  QVERIFY(!superseded);
}

void TstLatestTask::settledLoadEndsQuietly() {
  LoadPage page;
  auto first = std::make_shared<Completion<QString>>();
  bool settled = false;
  launch([](LoadPage& page, Answer answer, bool& settled) -> QCoro::Task<void> {
    co_await LatestTask::settled(page.load(std::move(answer)));
    settled = true;
  }(page, first, settled));
  auto second = std::make_shared<Completion<QString>>();
  launch(page.load(second));
  first->complete(QStringLiteral("old"));
  QTRY_VERIFY(settled);
  QCOMPARE(page.writes, 0);
  second->complete(QStringLiteral("new"));
  QTRY_COMPARE(page.text(), QStringLiteral("new"));
}

ZELMO_TEST_MAIN(TstLatestTask)

}  // namespace tst_latest_task

#include "tst_latest_task.moc"
