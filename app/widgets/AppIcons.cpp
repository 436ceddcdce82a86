#include "app/widgets/AppIcons.h"

#include "app/ActionRules.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <functional>

namespace AppIcons {

namespace {

// Makes its icon when it is first drawn. Most icons are not drawn at start (menus, hidden pages), and
// a style's standard icon decodes every size it has at once.
class LazyIconEngine : public QIconEngine
{
public:
    explicit LazyIconEngine(std::function<QIcon()> make)
        : m_make(std::move(make))
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Every icon made here has a picture (the style's standard pictures are always there); asking
    // must not make it, as widgets ask while laying out.
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

private:
    const QIcon& icon()
    {
        if (m_make) {
            m_icon = m_make();
            m_make = nullptr;
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
};

QIcon lazy(std::function<QIcon()> make)
{
    return QIcon(new LazyIconEngine(std::move(make)));
}

// Draws its picture at each size when that size is first asked for; the modes (disabled, selected)
// are derived from the drawn pixmaps as for any pixmap icon.
class DrawnIconEngine : public QIconEngine
{
public:
    using Draw = std::function<void(QPainter&, qreal side)>;

    explicit DrawnIconEngine(Draw draw)
        : m_draw(std::move(draw))
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        icon(rect.size() * ratio).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon(size).pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return { side, side };
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }

private:
    const QIcon& icon(const QSize& size)
    {
        const int side = qBound(1, qMin(size.width(), size.height()), 1024);
        if (!m_drawnSides.contains(side)) {
            m_drawnSides.append(side);
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            m_draw(painter, side);
            painter.end();
            m_icon.addPixmap(pixmap);
        }
        return m_icon;
    }

    Draw m_draw;
    QList<int> m_drawnSides;
    QIcon m_icon;
};

// One icon per picture for the program's life: copies share it, so each is made once however many
// actions, nodes and pages show it (the tree asks for its icons on every paint). Never freed, so
// it is not torn down after the application.
QIcon shared(const QString& key, const std::function<QIcon()>& make)
{
    static auto* icons = new QHash<QString, QIcon>;
    auto it = icons->constFind(key);
    if (it == icons->constEnd())
        it = icons->insert(key, make());
    return *it;
}

} // namespace

QIcon themed(const char* themeName, int fallbackStandardPixmap)
{
    const QString key = QString::fromLatin1(themeName) + QLatin1Char('|') + QString::number(fallbackStandardPixmap);
    return shared(key, [&] {
        return lazy([name = QString::fromLatin1(themeName), fallbackStandardPixmap] {
            // The style's picture only when the theme has none: making it decodes all of its sizes.
            QIcon icon = QIcon::fromTheme(name);
            if (icon.isNull()) {
                icon = shared(QStringLiteral("style|") + QString::number(fallbackStandardPixmap), [&] {
                    return QApplication::style()->standardIcon(QStyle::StandardPixmap(fallbackStandardPixmap));
                });
            }
            return icon;
        });
    });
}

namespace {

// A closed box in the program's colours: the picture of a package.
void drawPackage(QPainter& p, const QColor& body, qreal s)
{
    QPainterPath front;
    front.addRect(QRectF(s * 0.12, s * 0.38, s * 0.56, s * 0.5));
    QPainterPath top;
    top.moveTo(s * 0.12, s * 0.38);
    top.lineTo(s * 0.36, s * 0.14);
    top.lineTo(s * 0.9, s * 0.14);
    top.lineTo(s * 0.68, s * 0.38);
    top.closeSubpath();
    QPainterPath side;
    side.moveTo(s * 0.68, s * 0.38);
    side.lineTo(s * 0.9, s * 0.14);
    side.lineTo(s * 0.9, s * 0.64);
    side.lineTo(s * 0.68, s * 0.88);
    side.closeSubpath();
    const QPen pen(body.darker(170), qMax(1.0, s / 24));
    p.setPen(pen);
    p.setBrush(body);
    p.drawPath(front);
    p.setBrush(body.lighter(125));
    p.drawPath(top);
    p.setBrush(body.darker(120));
    p.drawPath(side);
    p.setPen(QPen(QColor(250, 240, 200), qMax(1.0, s / 16)));
    p.drawLine(QPointF(s * 0.40, s * 0.38), QPointF(s * 0.40, s * 0.6));
}

QIcon drawnPackage(const QColor& body)
{
    return shared(QStringLiteral("package|") + body.name(),
        [&] { return QIcon(new DrawnIconEngine([body](QPainter& p, qreal side) { drawPackage(p, body, side); })); });
}

} // namespace

QIcon programIcon()
{
    return drawnPackage(QColor(0x3a, 0x78, 0xc2));
}

QIcon forAction(int id)
{
    switch (ActionId(id)) {
    case ActionId::NewPackage:
        return themed("document-new", QStyle::SP_FileIcon);
    case ActionId::NewPackageWizard:
        return themed("tools-wizard", QStyle::SP_FileDialogContentsView);
    case ActionId::OpenPackage:
        return themed("document-open", QStyle::SP_DialogOpenButton);
    case ActionId::ClosePackage:
        return themed("document-close", QStyle::SP_DialogCloseButton);
    case ActionId::SavePackage:
        return themed("document-save", QStyle::SP_DialogSaveButton);
    case ActionId::SaveAs:
        return themed("document-save-as", QStyle::SP_DialogSaveButton);
    case ActionId::NewLibrary:
        return drawnPackage(QColor(0x6a, 0xa8, 0x4f));
    case ActionId::NewFolder:
        return themed("folder-new", QStyle::SP_FileDialogNewFolder);
    case ActionId::AddFolder:
        return themed("folder-open", QStyle::SP_DirOpenIcon);
    case ActionId::AddFiles:
        return themed("list-add", QStyle::SP_FileDialogDetailedView);
    case ActionId::AddLibDependency:
        return themed("insert-link", QStyle::SP_FileLinkIcon);
    case ActionId::Remove:
        return themed("edit-delete", QStyle::SP_TrashIcon);
    case ActionId::InstallPackage:
        return themed("go-down", QStyle::SP_ArrowDown);
    case ActionId::UninstallPackage:
        return themed("go-up", QStyle::SP_ArrowUp);
    case ActionId::BackupPackages:
        return themed("drive-harddisk", QStyle::SP_DriveHDIcon);
    case ActionId::RestoreBackup:
        return themed("view-refresh", QStyle::SP_BrowserReload);
    case ActionId::ExtractPackage:
        return themed("archive-extract", QStyle::SP_DirLinkIcon);
    case ActionId::OpenItem:
        return themed("document-open", QStyle::SP_FileIcon);
    case ActionId::Help:
        return themed("help-contents", QStyle::SP_DialogHelpButton);
    default:
        return {};
    }
}

QIcon forNodeImage(int imageIndex)
{
    switch (imageIndex) {
    case 12:
        return programIcon();
    case 21:
        return drawnPackage(QColor(0x6a, 0xa8, 0x4f));
    case 1:
    case 13:
    case 14:
    case 19:
    case 20:
    case 22:
    case 16:
        return themed("folder", QStyle::SP_DirClosedIcon);
    case 15:
        return themed("folder-open", QStyle::SP_DirOpenIcon);
    case 8:
        return themed("help-contents", QStyle::SP_MessageBoxQuestion);
    case 11:
        return themed("insert-link", QStyle::SP_FileLinkIcon);
    case 10:
        return themed("application-x-object", QStyle::SP_DriveFDIcon);
    case 7:
    case 9:
    default:
        return themed("text-x-generic", QStyle::SP_FileIcon);
    }
}

} // namespace AppIcons
