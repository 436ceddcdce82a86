/*
 * Replaces each size attribute, together with the blanks before it, by a point-size style, one
 * match at a time.
 */
#include "app/widgets/RichText.h"

#include <QRegularExpression>

QString toRichText(const QString& Html)
{
    static const QRegularExpression sizeAttr(QStringLiteral("\\s*size\\s*=\\s*\"?(\\d+)\"?"));
    QString result = Html;
    QRegularExpressionMatch m = sizeAttr.match(result);
    while (m.hasMatch()) {
        const QString style = QStringLiteral(" style=\"font-size:%1pt\"").arg(m.captured(1));
        result.replace(m.capturedStart(), m.capturedLength(), style);
        // The search resumes after the inserted style; for example, size = 12 becomes
        // style="font-size:12pt".
        m = sizeAttr.match(result, m.capturedStart() + style.size());
    }
    return result;
}
