// The self-closing message window: caption and icon by kind, layout, wrapping, closing by
// timer, Enter and Escape; and the handler that tests install instead of the window.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "dialogs/TimedMessageWindow.h"

using gui::TimedMessageWindow;

class TimedMessageWindowTest : public QObject {
  Q_OBJECT
 private slots:
  // The plain kind's caption is expected to be this display name, so it must be set before any
  // window is built.
  void initTestCase() { QGuiApplication::setApplicationDisplayName("Ovaruz Test"); }

  // Kinds 0 to 3 each have a fixed caption and an icon; kind 4 has no icon and its caption is the
  // application display name set in initTestCase.
  void captionAndIconByKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("icon");
    QTest::newRow("warning") << 0 << "Warning" << true;
    QTest::newRow("error") << 1 << "Error" << true;
    QTest::newRow("information") << 2 << "Information" << true;
    QTest::newRow("confirm") << 3 << "Confirm" << true;
    QTest::newRow("plain") << 4 << "Ovaruz Test" << false;
  }
  void captionAndIconByKind() {
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(bool, icon);
    TimedMessageWindow form("Backup Files Succeeds!", kind);
    QCOMPARE(form.windowTitle(), caption);
    auto* image = form.findChild<QLabel*>("Image");
    // Comparing whether the "Image" label exists with the column checks both ways: it is present
    // for every kind with an icon and absent for the plain kind.
    QCOMPARE(image != nullptr, icon);
    auto* message = form.findChild<QLabel*>("Message");
    auto* ok = form.findChild<QPushButton*>("OK");
    QVERIFY(message && ok);
    QCOMPARE(message->text(), QString("Backup Files Succeeds!"));
    QVERIFY(ok->isDefault());
    QCOMPARE(ok->text(), QString("OK"));
    // Icon and text sit side by side at the same margin; the button is centred below both.
    if (icon) {
      QCOMPARE(image->size(), QSize(32, 32));
      QCOMPARE(image->y(), message->y());
      QVERIFY(message->x() >= image->geometry().right());
    } else {
      // With no icon, the text only has to start inside a small left margin, between 0 and 20
      // pixels.
      QVERIFY(message->x() > 0);
      QVERIFY(message->x() < 20);
    }
    QVERIFY(ok->y() > message->geometry().bottom());
    // One pixel of slack allows for rounding: for a form 301 pixels wide, form.width() / 2 is 150
    // while the centre may be 150 or 151.
    QVERIFY(qAbs(ok->geometry().center().x() - form.width() / 2) <= 1);
    QVERIFY(form.geometry().bottom() > ok->geometry().bottom());
  }

  void wrapsAtHalfTheScreenAndKeepsLineBreaks() {
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    TimedMessageWindow longForm(QString("word ").repeated(400), 2);
    auto* longText = longForm.findChild<QLabel*>("Message");
    QVERIFY(longText->width() <= half);
    // The 2000-character text must wrap at no more than half the screen but still use most of it,
    // within 60 pixels; on a 1920-pixel screen that is a width between 900 and 960.
    QVERIFY(longText->width() > half - 60);
    QVERIFY(longText->height() > 5 * longText->fontMetrics().height());

    TimedMessageWindow lines("Restore Files Succeeds!\rFiles: 3\r\nSize: 1 KB", 2);
    auto* text = lines.findChild<QLabel*>("Message");
    // Both a lone "\r" and "\r\n" become "\n", so the message has three lines and stays narrower
    // than the wrapping limit.
    QCOMPARE(text->text(), QString("Restore Files Succeeds!\nFiles: 3\nSize: 1 KB"));
    QVERIFY(text->height() >= 3 * text->fontMetrics().height());
    QVERIFY(text->width() < half);
  }

  void closesByTimerEnterAndEscape() {
    // The window closes itself with nobody there.
    QElapsedTimer clock;
    clock.start();
    gui::ShowTimedMessage("closing by itself", core::MessageKind::Information, 1);
    // The call returns only once the window has closed itself; 900 ms rather than 1000 ms leaves
    // room for timer coarseness.
    QVERIFY(clock.elapsed() >= 900);
    QVERIFY(clock.elapsed() < 4000);

    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
      TimedMessageWindow form("press a key", 0);
      form.Start(30);
      // The key press is queued on the form's event loop so that it reaches the window after
      // exec() has made it modal.
      QTimer::singleShot(50, &form, [&form, key] { QTest::keyClick(&form, key); });
      clock.restart();
      form.exec();
      QVERIFY(clock.elapsed() < 5000);
      // Return presses the default OK button and accepts; Escape rejects.
      QCOMPARE(form.result(),
               key == Qt::Key_Return ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
  }

  void handlerReplacesTheWindow() {
    std::string seen;
    int seconds = 0;
    gui::SetTimedMessageHandler([&](const std::string& text, core::MessageKind, int s) {
      seen = text;
      seconds = s;
    });
    gui::ShowTimedMessage("Restore files fails!", core::MessageKind::Error, 4);
    // The handler is cleared before the checks because a failing QCOMPARE returns from the slot
    // and would otherwise leave it installed.
    gui::SetTimedMessageHandler({});
    QCOMPARE(seen, std::string("Restore files fails!"));
    QCOMPARE(seconds, 4);
  }
};

QTEST_MAIN(TimedMessageWindowTest)
#include "TimedMessageWindowTest.moc"
