#include "model/PackageFileLog.h"

#include "model/LibraryPackage.h"

namespace {

constexpr int BannerWidth = 52;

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
    m_package.Log(succeeded ? QStringLiteral("Finished successfully.") : QStringLiteral("Finished with errors."), 1);
    m_package.Log(QString(), 0);
    m_package.Log(QStringLiteral("Date/Time: ") + m_package.NowText(), 0);
}
