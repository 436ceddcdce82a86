#include "app/widgets/AppIcons.h"

#include "app/ActionRules.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QStyle>
#include <functional>
#include <initializer_list>

namespace AppIcons {

namespace {

// An icon engine whose picture is made when first asked for, not when the icon is made: most icons
// are not drawn at start (menus, hidden pages, the toolbar). It never counts as null, as widgets ask
// while laying out, and asking must not make the picture.
class OnDemandIconEngine : public QIconEngine
{
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        icon(rect.size() * ratio).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon(size).pixmap(size, mode, state);
    }
    bool isNull() override { return false; }

protected:
    // The picture for drawing at size (in device pixels).
    virtual const QIcon& icon(const QSize& size) = 0;
};

// Makes its icon when it is first drawn: a style's standard icon decodes every size it has at once.
// Every icon made here has a picture (the style's standard pictures are always there).
class LazyIconEngine : public OnDemandIconEngine
{
public:
    explicit LazyIconEngine(std::function<QIcon()> make)
        : m_make(std::move(make))
    { }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon(size).actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon({}).availableSizes(mode, state);
    }
    QString iconName() override { return icon({}).name(); }
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

protected:
    const QIcon& icon(const QSize&) override
    {
        if (m_make) {
            m_icon = m_make();
            m_make = nullptr;
        }
        return m_icon;
    }

private:
    std::function<QIcon()> m_make;
    QIcon m_icon;
};

// Draws its picture at each size when that size is first asked for; the modes (disabled, selected)
// are derived from the drawn pixmaps as for any pixmap icon.
class DrawnIconEngine : public OnDemandIconEngine
{
public:
    using Draw = std::function<void(QPainter&, qreal side)>;

    explicit DrawnIconEngine(Draw draw)
        : m_draw(std::move(draw))
    { }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return { side, side };
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_icon.availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }

protected:
    const QIcon& icon(const QSize& size) override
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

private:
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

QIcon deferred(std::function<QIcon()> make)
{
    return QIcon(new LazyIconEngine(std::move(make)));
}

QIcon themed(const char* themeName, int fallbackStandardPixmap)
{
    const QString key = QString::fromLatin1(themeName) + QLatin1Char('|') + QString::number(fallbackStandardPixmap);
    return shared(key, [&] {
        return deferred([name = QString::fromLatin1(themeName), fallbackStandardPixmap] {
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

// A closed outline through corners given in fractions of the picture's size s.
QPolygonF outline(qreal s, std::initializer_list<QPointF> corners)
{
    QPolygonF polygon;
    for (const QPointF& corner : corners)
        polygon << corner * s;
    return polygon;
}

// A closed box in the program's colours: the picture of a package.
void drawPackage(QPainter& p, const QColor& body, qreal s)
{
    const QRectF front(s * 0.12, s * 0.38, s * 0.56, s * 0.5);
    const QPolygonF top = outline(s, { { 0.12, 0.38 }, { 0.36, 0.14 }, { 0.9, 0.14 }, { 0.68, 0.38 } });
    const QPolygonF side = outline(s, { { 0.68, 0.38 }, { 0.9, 0.14 }, { 0.9, 0.64 }, { 0.68, 0.88 } });
    const QPen pen(body.darker(170), qMax(1.0, s / 24));
    p.setPen(pen);
    p.setBrush(body);
    p.drawRect(front);
    p.setBrush(body.lighter(125));
    p.drawPolygon(top);
    p.setBrush(body.darker(120));
    p.drawPolygon(side);
    p.setPen(QPen(QColor(250, 240, 200), qMax(1.0, s / 16)));
    p.drawLine(QPointF(s * 0.40, s * 0.38), QPointF(s * 0.40, s * 0.6));
}

QIcon drawn(const QString& key, DrawnIconEngine::Draw draw)
{
    return shared(key, [&] { return QIcon(new DrawnIconEngine(std::move(draw))); });
}

QIcon drawnPackage(const QColor& body)
{
    return drawn(QStringLiteral("package|") + body.name(), [body](QPainter& p, qreal s) { drawPackage(p, body, s); });
}

const QColor ProgramBlue(0x3a, 0x78, 0xc2);

// A round badge in the lower right corner of a picture.
void drawBadge(QPainter& p, qreal s, const QColor& colour)
{
    p.setPen(QPen(colour.darker(150), qMax(1.0, s / 32)));
    p.setBrush(colour);
    p.drawEllipse(QRectF(s * 0.52, s * 0.52, s * 0.46, s * 0.46));
}

} // namespace

QIcon newPackagePicture()
{
    return drawn(QStringLiteral("start|new"), [](QPainter& p, qreal s) {
        drawPackage(p, ProgramBlue, s * 0.85);
        drawBadge(p, s, QColor(0x4c, 0xa0, 0x3c));
        p.setPen(QPen(Qt::white, qMax(1.5, s / 10), Qt::SolidLine, Qt::RoundCap));
        const QPointF c(s * 0.75, s * 0.75);
        p.drawLine(c - QPointF(s * 0.12, 0), c + QPointF(s * 0.12, 0));
        p.drawLine(c - QPointF(0, s * 0.12), c + QPointF(0, s * 0.12));
    });
}

QIcon openPackagePicture()
{
    return drawn(QStringLiteral("start|open"), [](QPainter& p, qreal s) {
        const QColor folder(0xe8, 0xb0, 0x4a);
        p.setPen(QPen(folder.darker(150), qMax(1.0, s / 32)));
        p.setBrush(folder.darker(110));
        p.drawPolygon(
            outline(s, { { 0.06, 0.9 }, { 0.06, 0.2 }, { 0.36, 0.2 }, { 0.44, 0.3 }, { 0.88, 0.3 }, { 0.88, 0.9 } }));
        p.save();
        p.translate(s * 0.22, s * 0.08);
        drawPackage(p, ProgramBlue, s * 0.6);
        p.restore();
        p.setPen(QPen(folder.darker(150), qMax(1.0, s / 32)));
        p.setBrush(folder);
        p.drawPolygon(outline(s, { { 0.06, 0.9 }, { 0.18, 0.5 }, { 0.98, 0.5 }, { 0.88, 0.9 } }));
    });
}

QIcon helpPicture()
{
    return drawn(QStringLiteral("start|help"), [](QPainter& p, qreal s) {
        p.setPen(QPen(ProgramBlue.darker(150), qMax(1.0, s / 32)));
        p.setBrush(ProgramBlue);
        p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
        // The question mark as strokes: no font is needed to draw it.
        p.setPen(QPen(Qt::white, qMax(1.5, s / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath mark;
        mark.arcMoveTo(QRectF(s * 0.34, s * 0.22, s * 0.32, s * 0.28), 160);
        mark.arcTo(QRectF(s * 0.34, s * 0.22, s * 0.32, s * 0.28), 160, -250);
        mark.quadTo(QPointF(s * 0.5, s * 0.52), QPointF(s * 0.5, s * 0.6));
        p.drawPath(mark);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(s * 0.5, s * 0.76), s * 0.065, s * 0.065);
    });
}

QIcon programIcon()
{
    return drawnPackage(ProgramBlue);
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
