/*
 * Tests for the dialog layer: the conversion of pipe-separated file filters into Qt's filter form,
 * the reusable file dialog, the message box calls, the About box and the tip dialog.
 * ScriptedDialogs stands in for the user. Each test queues answers on it before the call that
 * needs one, and the answers are used up in the order the calls come. The script also records
 * every request, so the tests check those records afterwards. A new ScriptedDialogs installs
 * itself as the handler for both message boxes and file dialogs.
 */
#include "ScriptedDialogs.h"
#include "app/AboutBox.h"
#include "app/FileDialogs.h"
#include "app/MessageBox.h"
#include "app/TipOfDayDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a filter written as description|pattern pairs with the form toQtFilter must
    // give. In the second row the pairs are joined with ";;" and the pattern "*.*" becomes "*".
    void qtFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one pair") << "Package files (*.qpkg)|*.qpkg"
                                  << "Package files (*.qpkg)";
        QTest::newRow("all files misses no name") << "Ovrin Package Files (*.qpkg)|*.qpkg|All Files (*.*)|*.*"
                                                  << "Ovrin Package Files (*.qpkg);;All Files (*)";
        // The commas inside the bracket would otherwise become part of the patterns.
        QTest::newRow("bracket rebuilt")
            << "Help Files (*.chm, *.pdf, *.hlp)|*.chm; *.pdf; *.hlp|Text Files(*.txt)|*.txt"
            << "Help Files (*.chm *.pdf *.hlp);;Text Files (*.txt)";
        // A description without a bracket gets one built from its patterns, with the semicolons
        // turned into blanks: "Sources|*.c;*.h" gives "Sources (*.c *.h)".
        QTest::newRow("description without bracket") << "Sources|*.c;*.h"
                                                     << "Sources (*.c *.h)";
        // Three parts make one whole pair plus a description with no pattern after it, and that
        // last description is dropped.
        QTest::newRow("odd part ignored") << "Sources|*.c|Dangling"
                                          << "Sources (*.c)";
        // Empty input must give empty output, not a lone separator.
        QTest::newRow("empty") << ""
                               << "";
    }
    void qtFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(FileDialogs::toQtFilter(filter), expected);
    }

    // One dialog object is executed twice to show that it keeps its settings and its last answer
    // between runs.
    void fileDialogKeepsItsStateBetweenUses()
    {
        ScriptedDialogs script;
        FileDialog dialog(FileDialogs::Mode::OpenFiles);
        dialog.setFilter(QStringLiteral("Package files (*.qpkg)|*.qpkg"));
        dialog.setInitialDir(QStringLiteral("/data"));
        // Answers are queued before execute() runs. The first chosen file becomes fileName() and
        // all chosen files go to files().
        script.chooseFiles({ QStringLiteral("/data/a.qpkg"), QStringLiteral("/data/b.qpkg") });
        QVERIFY(dialog.execute());
        QCOMPARE(dialog.fileName(), QStringLiteral("/data/a.qpkg"));
        QCOMPARE(dialog.files().size(), 2);

        // A cancel makes execute() return false and leaves fileName() at the result of the earlier
        // run.
        script.cancelFileDialog();
        QVERIFY(!dialog.execute());
        QCOMPARE(dialog.fileName(), QStringLiteral("/data/a.qpkg"));

        // The script keeps one Request per execute() in call order, so index 1 is the cancelled
        // run. It starts from the earlier file and has the same folder and the filter in its
        // original pipe form.
        QCOMPARE(script.fileDialogs().size(), 2);
        const FileDialogs::Request& second = script.fileDialogs().at(1);
        QCOMPARE(second.mode, FileDialogs::Mode::OpenFiles);
        QCOMPARE(second.fileName, QStringLiteral("/data/a.qpkg"));
        QCOMPARE(second.initialDir, QStringLiteral("/data"));
        QCOMPARE(second.filter, QStringLiteral("Package files (*.qpkg)|*.qpkg"));
        // allAnswered() confirms that no queued answer was left unused.
        QVERIFY(script.allAnswered());
    }

    void messageBoxesReachTheScriptInOrder()
    {
        ScriptedDialogs script;
        // Answers are taken in queue order, not matched by box kind, so the confirmation gets No
        // and the error gets Ok.
        script.answerBox(MessageBox::Answer::No);
        script.answerBox(MessageBox::Answer::Ok);
        QCOMPARE(MessageBox::confirmation(QStringLiteral("Save?"), MessageBox::Buttons::YesNoCancel),
            MessageBox::Answer::No);
        QCOMPARE(MessageBox::error(QStringLiteral("Line 1\r\nLine 2")), MessageBox::Answer::Ok);
        QCOMPARE(script.boxes().size(), 2);
        QCOMPARE(script.boxes().at(0).kind, MessageBox::Kind::Confirmation);
        QCOMPARE(script.boxes().at(0).buttons, MessageBox::Buttons::YesNoCancel);
        QCOMPARE(script.boxes().at(1).kind, MessageBox::Kind::Error);
        // The text reaches the handler unchanged, CRLF line break included.
        QCOMPARE(script.boxes().at(1).text, QStringLiteral("Line 1\r\nLine 2"));
    }

    // The About box has its OK button and centred text; the tips close with their default button.
    void aboutBoxAndTipButtons()
    {
        AboutBox about;
        about.setLine(AboutBox::VersionLine, QStringLiteral("v.1.2.3"));
        // The label shows lines() joined with '\n', and setLine replaces one of them in place.
        QVERIFY(about.textLabel()->alignment() & Qt::AlignHCenter);
        QCOMPARE(about.textLabel()->text().split(QLatin1Char('\n')), about.lines());
        QCOMPARE(about.okButton()->text(), QStringLiteral("&OK"));
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // The text sits in the middle of the box and every line is shown whole, also a long address
        // from the settings file.
        const auto centred = [&about] {
            const QRect text = about.textLabel()->geometry();
            return qAbs((text.left() + text.right()) - (about.rect().left() + about.rect().right())) <= 1;
        };
        // centred compares doubled centres, left plus right of the label against left plus right
        // of the dialog, so no halving is needed and one pixel of rounding is allowed. For
        // example, a dialog spanning 0..399 and a label spanning 50..349 both sum to 399.
        QVERIFY(centred());
        const QString address = QStringLiteral("www.a-rather-long-address-for-the-makers-web-site.example/about");
        about.setLine(AboutBox::WebAddressLine, address);
        // Setting a longer line can resize the label after the call returns, so the check is
        // retried until it holds.
        QTRY_VERIFY(centred());
        // The label must be wider than the address's pixel width so the line is not clipped, and
        // the box must be wider than the label.
        QVERIFY(about.textLabel()->width() > about.textLabel()->fontMetrics().horizontalAdvance(address));
        QVERIFY(about.width() > about.textLabel()->width());
        about.okButton()->click();
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));

        TipOfDayDialog tips;
        tips.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tips));
        // Next moves to tip 1 and leaves the dialog open.
        tips.nextButton()->click();
        QCOMPARE(tips.currentTip(), 1);
        QVERIFY(tips.isVisible());
        // Return triggers the default button, so the dialog closes only if Close is that default.
        QVERIFY(tips.closeButton()->isDefault());
        QTest::keyClick(&tips, Qt::Key_Return);
        QVERIFY(!tips.isVisible());
    }

    // Creating a second script replaces the first as handler. Destroying it puts the outer one
    // back for both message boxes and file dialogs.
    void scriptsNestAndRestore()
    {
        ScriptedDialogs outer;
        {
            ScriptedDialogs inner;
            QCOMPARE(MessageBox::handler(), static_cast<MessageBox::Handler*>(&inner));
        }
        QCOMPARE(MessageBox::handler(), static_cast<MessageBox::Handler*>(&outer));
        QCOMPARE(FileDialogs::handler(), static_cast<FileDialogs::Handler*>(&outer));
    }
};

// QTEST_MAIN supplies main() with an application object. The moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
