/*
 * Checks how LogView indents lines and how ProcessOutputSplitter cuts raw process output into
 * pieces for it. The splitter tests pass byte chunks to feed(), and onRead hands each piece with
 * its startsOnNewLine flag to appendOutput. The view's plain text is then compared with the
 * expected lines.
 */
#include "app/widgets/LogView.h"
#include "app/widgets/ProcessOutputSplitter.h"

#include <QtTest>

class TestLogView : public QObject
{
    Q_OBJECT

private slots:
    void levelIndentsTheLine()
    {
        LogView log;
        log.appendLine(QStringLiteral("a"), 0);
        log.appendLine(QStringLiteral("b"), 2);
        log.appendLine(QStringLiteral("c"), -1);
        // Level 2 indents by four spaces, and a negative level gives no indent, the same as level
        // 0.
        QCOMPARE(log.toPlainText(), QStringLiteral("a\n    b\nc"));
    }

    void splitter_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("plain lines") << QByteArrayList { "one\ntwo\n" } << QStringList { "one", "two" };
        // Each piece that starts with \r replaces the current line, so only the last progress
        // value, " 30%", survives.
        QTest::newRow("progress rewrites its line") << QByteArrayList { "Installing\n", "\r 10%", "\r 20%", "\r 30%\n",
            "done\n" } << QStringList { "Installing", " 30%", "done" };
        QTest::newRow("10 then 20 percent without a new line")
            << QByteArrayList { "copy 10%\rcopy 20%" } << QStringList { "copy 20%" };
        QTest::newRow("line cut across chunks")
            << QByteArrayList { "hel", "lo wor", "ld\r\n", "next" } << QStringList { "hello world", "next" };
        QTest::newRow("CR LF split across chunks") << QByteArrayList { "a\r", "\nb\r\n" } << QStringList { "a", "b" };
        QTest::newRow("empty line kept") << QByteArrayList { "a\n\nb\n" } << QStringList { "a", "", "b" };
    }
    void splitter()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QStringList, log);
        LogView edit;
        ProcessOutputSplitter s;
        // A false startsOnNewLine makes appendOutput rewrite the last line instead of adding one,
        // as firstPieceWithoutNewLineIsKept shows.
        s.onRead = [&](const QString& text, bool startsOnNewLine) { edit.appendOutput(text, startsOnNewLine); };
        for (const QByteArray& c : chunks)
            s.feed(c);
        QCOMPARE(edit.toPlainText(), log.join(QLatin1Char('\n')));
    }

    void firstPieceWithoutNewLineIsKept()
    {
        LogView edit;
        edit.appendOutput(QStringLiteral("50%"), false);
        QCOMPARE(edit.toPlainText(), QStringLiteral("50%"));
        edit.appendOutput(QStringLiteral("60%"), false);
        QCOMPARE(edit.toPlainText(), QStringLiteral("60%"));
    }

    void splitterBoundsALineThatNeverEnds()
    {
        ProcessOutputSplitter s;
        qsizetype longest = 0;
        s.onRead = [&](const QString& text, bool) { longest = qMax(longest, text.size()); };
        const QByteArray block(16 * 1024, 'x');
        for (int i = 0; i < 10; ++i)
            s.feed(block);
        // Ten 16 KiB blocks with no line end give 163840 characters. Even so, no piece passed to
        // onRead is longer than kMaxLineLength, and at least one reaches it.
        QCOMPARE(longest, qsizetype(ProcessOutputSplitter::kMaxLineLength));
    }
};

QTEST_MAIN(TestLogView)
#include "tst_logview.moc"
