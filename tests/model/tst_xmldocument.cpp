/*
 * Checks XmlDocument loading and XmlNode navigation. childCount includes comment nodes. child and
 * childAt throw XmlError when nothing matches, while childOptional returns a null node instead.
 * Malformed input makes loadData return false with an error text and a null document element.
 */
#include "model/XmlDocument.h"

#include <QtTest>

class TestXmlDocument : public QObject
{
    Q_OBJECT

private slots:
    void walksChildrenWithComments()
    {
        XmlDocument doc;
        QVERIFY(doc.loadData("<MCU><!-- c --><A>1</A><B> x </B><B/></MCU>"));
        XmlNode root = doc.documentElement();
        QCOMPARE(root.name(), QStringLiteral("MCU"));
        // The comment counts as a child: comment, A, B and the empty B make four.
        QCOMPARE(root.childCount(), 4);
        QVERIFY(!root.childAt(0).isElement());
        // Text keeps its surrounding blanks.
        QCOMPARE(root.child("B").text(), QStringLiteral(" x "));
        QVERIFY(root.child("B").nextSibling().isElement());
        // Element names match case-sensitively, so "b" finds nothing.
        QVERIFY(root.childOptional("b").isNull());
        QVERIFY_THROWS_EXCEPTION(XmlError, root.child("C"));
        // Index 4 is one past the last child.
        QVERIFY_THROWS_EXCEPTION(XmlError, root.childAt(4));
    }

    void refusesMalformedXml_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unclosed") << QByteArray("<A><B></A>");
        QTest::newRow("text only") << QByteArray("hello");
    }

    void refusesMalformedXml()
    {
        QFETCH(QByteArray, data);
        XmlDocument doc;
        QVERIFY(!doc.loadData(data));
        QVERIFY(!doc.errorString().isEmpty());
        QVERIFY(doc.documentElement().isNull());
    }
};

QTEST_GUILESS_MAIN(TestXmlDocument)
#include "tst_xmldocument.moc"
