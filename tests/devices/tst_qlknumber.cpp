/*
 * Checks parseQlkInt32 and parseQlkInt64 on the same text. Each row gives the validity and value
 * at both widths. The rows fix the grammar: leading spaces, one sign, then either decimal digits
 * or a hex prefix (0x, 0X, x, X or $) with hex digits, and nothing after them. At 32 bits, hex
 * keeps any 32-bit pattern and wraps to signed, while decimal must fit in int32.
 */
#include "readers/devices/QlkNumber.h"

#include <QtTest>

class TestQlkNumber : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid32");
        QTest::addColumn<qint64>("value32");
        QTest::addColumn<bool>("valid64");
        QTest::addColumn<qint64>("value64");

        // For rows the two widths agree on, the same value is expected from both.
        auto both = [](const char* tag, const QString& text, qint64 value) {
            QTest::newRow(tag) << text << true << value << true << value;
        };
        // Both widths must reject; the zero values are never compared.
        auto neither = [](const char* tag, const QString& text) {
            QTest::newRow(tag) << text << false << qint64(0) << false << qint64(0);
        };
        both("decimal", "123", 123);
        // Leading spaces are allowed, but a leading tab and any trailing blank are not.
        both("leading blanks", "  0x1F", 31);
        both("dollar", "$1f", 31);
        both("x prefix", "x1F", 31);
        both("X prefix", "X1f", 31);
        both("0X prefix", "0X1F", 31);
        both("negative hex", "-$10", -16);
        both("plus", "+42", 42);
        // A leading zero does not mean octal: "010" is ten.
        both("leading zero is decimal", "010", 10);
        both("minus zero", "-0", 0);
        both("leading zeros do not count", "0x000000001", 1);
        both("int32 min", "-2147483648", -2147483648LL);
        both("int32 max", "2147483647", 2147483647LL);
        neither("trailing blank", "12 ");
        neither("empty", "");
        neither("blanks only", "   ");
        neither("sign only", "-");
        neither("0x alone", "0x");
        neither("dollar alone", "$");
        neither("x alone", "x");
        neither("hex digit in decimal", "1A");
        neither("blank after sign", "- 5");
        neither("two signs", "+-5");
        neither("sign after prefix", "0x-5");
        // $ is only valid as the very first prefix, not after a digit.
        neither("dollar after zero", "0$1F");
        neither("exponent", "1e3");
        neither("underscore", "1_000");
        neither("tab", "\t5");
        neither("newline", "5\n");
        neither("non-ASCII digit", QString::fromUtf8("\xd9\xa3"));
        // The width decides the rest.
        QTest::newRow("2^31") << "2147483648" << false << qint64(0) << true << qint64(2147483648LL);
        QTest::newRow("+2^31") << "+2147483648" << false << qint64(0) << true << qint64(2147483648LL);
        QTest::newRow("-2^31-1") << "-2147483649" << false << qint64(0) << true << qint64(-2147483649LL);
        // Hex keeps the bit pattern: 0xFFFFFFFF is -1 at 32 bits and 4294967295 at 64. The decimal
        // 2147483648 above is refused at 32 bits instead.
        QTest::newRow("all ones") << "0xFFFFFFFF" << true << qint64(-1) << true << qint64(0xFFFFFFFFLL);
        QTest::newRow("top bit") << "0x80000000" << true << qint64(-2147483648LL) << true << qint64(0x80000000LL);
        QTest::newRow("negated top bit") << "-0x80000000" << true << qint64(-2147483648LL) << true
                                         << qint64(-2147483648LL);
        // The sign applies after the wrap: -(0xFFFFFFFF read as -1) is 1 at 32 bits.
        QTest::newRow("negated all ones") << "-0xFFFFFFFF" << true << qint64(1) << true << qint64(-0xFFFFFFFFLL);
        QTest::newRow("9 hex digits") << "0x100000000" << false << qint64(0) << true << qint64(0x100000000LL);
        // Sixteen significant hex digits fill 64 bits, and all ones reads as -1. A seventeenth is
        // refused, while leading zeros, as in "0x000000001", do not count toward the width.
        QTest::newRow("16 hex digits") << "0xFFFFFFFFFFFFFFFF" << false << qint64(0) << true << qint64(-1);
        QTest::newRow("17 hex digits") << "0x10000000000000000" << false << qint64(0) << false << qint64(0);
        QTest::newRow("int64 max") << "9223372036854775807" << false << qint64(0) << true
                                   << std::numeric_limits<qint64>::max();
        QTest::newRow("int64 min") << "-9223372036854775808" << false << qint64(0) << true
                                   << std::numeric_limits<qint64>::min();
        // 2^63 does not fit in int64, although -2^63 does.
        QTest::newRow("2^63") << "9223372036854775808" << false << qint64(0) << false << qint64(0);
        QTest::newRow("huge decimal") << "99999999999999999999999" << false << qint64(0) << false << qint64(0);
    }

    void parses()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid32);
        QFETCH(qint64, value32);
        QFETCH(bool, valid64);
        QFETCH(qint64, value64);

        const std::optional<int32_t> v32 = parseQlkInt32(text);
        QCOMPARE(v32.has_value(), valid32);
        // The value is compared only when the row expects a successful parse.
        if (valid32)
            QCOMPARE(qint64(*v32), value32);
        const std::optional<int64_t> v64 = parseQlkInt64(text);
        QCOMPARE(v64.has_value(), valid64);
        if (valid64)
            QCOMPARE(qint64(*v64), value64);
    }
};

QTEST_GUILESS_MAIN(TestQlkNumber)
#include "tst_qlknumber.moc"
