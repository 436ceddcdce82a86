/*
 * Writes the opening and closing log lines of a package load or save through the package's Log
 * callback. The banner puts the title between two rows of 52 stars. The closing gives the result
 * one level in, then a date and time from NowText when it is set, else from the system clock.
 */
#include "model/PackageFileLog.h"

#include "model/LibraryPackage.h"

#include <QDateTime>
#include <QLocale>

namespace {

constexpr int BannerWidth = 52;

// The system's short date and long time, without the time zone a long time format may name.
QString currentDateTimeText()
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // 't' is the time-zone token of Qt time formats; removing it and trimming drops the zone and
    // the space before it.
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + now.time().toString(timeFormat.trimmed());
}

} // namespace

void PackageFileLog::banner(const QString& title)
{
    const QString stars(BannerWidth, QLatin1Char('*'));
    m_package.Log(stars, 0);
    m_package.Log(title, 0);
    m_package.Log(stars, 0);
    m_package.Log(QString(), 0);
}

void PackageFileLog::closing(bool succeeded)
{
    m_package.Log(QString(), 0);
    m_package.Log(QLatin1String(succeeded ? FinishedSuccessfullyMessage : FinishedWithErrorsMessage), 1);
    m_package.Log(QString(), 0);
    m_package.Log(QStringLiteral("Date/Time: ") + (m_package.NowText ? m_package.NowText() : currentDateTimeText()), 0);
}
