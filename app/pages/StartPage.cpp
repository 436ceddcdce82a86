/*
 * Builds the start page's widgets and passes their clicks on. Three link rows (image and caption)
 * sit in one grid, the recent group's grid holds a rule, a caption and three slots of six
 * controls, and a strip of badges and a site link runs along the bottom. The page itself opens
 * nothing: the labels run the OnClick handlers others give them, and the page runs
 * OnBackgroundClick on a left click that no label took and OnResize after each resize. ClickLabel
 * accepts its press and release, so a click on a label never reaches the page's own handler.
 */
#include "app/pages/StartPage.h"

#include "app/pages/StartPageTexts.h"
#include "app/widgets/AppIcons.h"
#include "app/widgets/EventHook.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The page's fixed captions are plain text in a font of their own: a rich-text label lays out a
// document, which costs more at start than everything else on the page.
void setCaption(QLabel* label, const QString& Text, int PointSize, QFont::Weight Weight = QFont::Normal,
    const QColor& Colour = QColor(), bool Underline = false)
{
    // A default QColor is invalid, so the label keeps its inherited text colour unless one is
    // given.
    label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(PointSize);
    font.setWeight(Weight);
    font.setUnderline(Underline);
    label->setFont(font);
    if (Colour.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Colour);
        label->setPalette(pal);
    }
    label->setText(Text);
}

// The bold 10-point caption of the recent group and of the slots' "Location:" and "Last
// modified:".
QLabel* captionLabel(const QString& Name, const QString& Text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(Name);
    setCaption(label, Text, 10, QFont::Bold);
    return label;
}

// Left empty; FillStartPageRecent sets the markup StartPageTexts builds.
QLabel* richLabel(const QString& Name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(Name);
    label->setTextFormat(Qt::RichText);
    return label;
}

// A small badge drawn here, standing for a web site's logo.
QPixmap badge(const QString& Text, const QColor& Colour, int Width)
{
    // 40 pixels tall with a transparent background, so only the rounded shape shows.
    QPixmap pixmap(Width, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Colour);
    painter.setPen(Qt::NoPen);
    // The half-pixel offset and the size one pixel smaller keep the antialiased edge inside the
    // pixmap.
    painter.drawRoundedRect(QRectF(0.5, 0.5, Width - 1, 39), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(15);
    painter.setFont(font);
    // White bold 15-pixel text centred over the whole pixmap.
    painter.drawText(QRect(0, 0, Width, 40), Qt::AlignCenter, Text);
    return pixmap;
}

} // namespace

ClickLabel::ClickLabel(QWidget* parent)
    : QLabel(parent)
{
    // Rich text by default; setCaption switches the link captions to plain text.
    setTextFormat(Qt::RichText);
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so the click does not reach the page behind the label.
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Only the left button, and only when released inside the label: a press that is dragged off
    // the label runs nothing. The label passes itself, so recentNameClicked can match the sender
    // against the slots.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
}

StartPage::StartPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startPage"));
    setToolTip(QStringLiteral("Open existing package"));
    // A white page; without automatic fill the palette colour would not be painted.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 0);

    // Plain containers: a style sheet here would put every control of the page under the slower
    // style-sheet style.
    auto* links = new QWidget(this);
    links->setObjectName(QStringLiteral("linkGroup"));
    // linkRow finds this grid through links->layout() and casts it, so the group has to have it
    // before the first linkRow.
    new QGridLayout(links);
    m_newPackageLabel = linkRow(links, QStringLiteral("newPackageImage"), QStringLiteral("newPackageLabel"),
        QStringLiteral("Create new package"), AppIcons::newPackagePicture());
    m_newPackageLabel->setToolTip(QStringLiteral("Create a new package"));
    m_openPackageLabel = linkRow(links, QStringLiteral("openPackageImage"), QStringLiteral("openPackageLabel"),
        QStringLiteral("Open existing package"), AppIcons::openPackagePicture());
    m_helpLabel = linkRow(links, QStringLiteral("helpImage"), QStringLiteral("helpLabel"), QStringLiteral("Help"),
        AppIcons::helpPicture());
    layout->addWidget(links);

    auto* recent = new QWidget(this);
    recent->setObjectName(QStringLiteral("recentGroup"));
    auto* recentLayout = new QGridLayout(recent);
    // Column 2 holds the location and date texts and takes the spare width; the captions in column
    // 1 keep their own width.
    recentLayout->setColumnStretch(2, 1);
    auto* line = new QLabel(recent);
    line->setObjectName(QStringLiteral("recentRule"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette rulePalette = line->palette();
    rulePalette.setColor(QPalette::Window, QColor(0xA0, 0xA0, 0xA0));
    line->setPalette(rulePalette);
    // The rule is row 0 and the caption row 1, across all three columns; the slots start at row 2.
    recentLayout->addWidget(line, 0, 0, 1, 3);
    recentLayout->addWidget(
        captionLabel(QStringLiteral("recentCaption"), QStringLiteral("Open recent packages:"), recent), 1, 0, 1, 3);

    // In the order of the indexes controlName takes: 0 is the name and 5 the date. The suffix
    // counts from 1, so slot 0 gives "recentName1" to "recentDate1".
    const char* const names[6]
        = { "recentName", "recentImage", "recentLocationCaption", "recentLocation", "recentDateCaption", "recentDate" };
    const QIcon packageIcon = AppIcons::programIcon();
    for (int i = 0; i < SlotCount; ++i) {
        const auto controlName
            = [&names, i](int control) { return QString::fromLatin1(names[control]) + QString::number(i + 1); };
        Slot& s = m_slots[size_t(i)];
        // Three grid rows per slot: slot 0 takes rows 2 to 4, slot 1 rows 5 to 7, slot 2 rows 8 to
        // 10.
        const int row = 2 + i * 3;
        s.name = new ClickLabel(recent);
        s.name->setObjectName(controlName(0));
        s.name->setCursor(Qt::PointingHandCursor);
        // An ignored width keeps a long name from widening the page; the layout decides the width
        // and the text is shortened to it.
        s.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        s.image = new QLabel(recent);
        s.image->setObjectName(controlName(1));
        s.image->setFixedSize(24, 24);
        // Drawn when the slot first shows: most starts show fewer recent packages than there are slots.
        new EventHook(
            s.image, QEvent::Show, [image = s.image, packageIcon] { image->setPixmap(packageIcon.pixmap(24, 24)); },
            EventHook::Repeat::Once);
        s.locationCaption = captionLabel(controlName(2), QStringLiteral("Location:"), recent);
        s.location = richLabel(controlName(3), recent);
        s.location->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        s.dateCaption = captionLabel(controlName(4), QStringLiteral("Last modified:"), recent);
        s.date = richLabel(controlName(5), recent);
        s.date->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        recentLayout->addWidget(s.image, row, 0);
        recentLayout->addWidget(s.name, row, 1, 1, 2);
        recentLayout->addWidget(s.locationCaption, row + 1, 1);
        recentLayout->addWidget(s.location, row + 1, 2);
        recentLayout->addWidget(s.dateCaption, row + 2, 1);
        recentLayout->addWidget(s.date, row + 2, 2);
        // Every slot is hidden until it is filled.
        for (QWidget* w : s.controls())
            w->hide();
    }
    layout->addWidget(recent);
    // The stretch pushes the bottom strip to the bottom of the page.
    layout->addStretch(1);

    m_bottomStrip = new QWidget(this);
    m_bottomStrip->setObjectName(QStringLiteral("bottomStrip"));
    // Room for the 40-pixel badges and icon plus the strip's 8-pixel margins above and below.
    m_bottomStrip->setFixedHeight(65);
    // Every link stays whatever the width: a page narrower than the strip's links scrolls.
    auto* strip = new QHBoxLayout(m_bottomStrip);
    strip->setContentsMargins(0, 8, 0, 8);
    m_homePageImage = new ClickLabel(m_bottomStrip);
    m_homePageImage->setObjectName(QStringLiteral("homePageImage"));
    m_homePageImage->setToolTip(QStringLiteral("Tessmark official site"));
    // A drawn badge, 120 pixels wide, with the site's name on a coloured ground.
    m_homePageImage->setPixmap(badge(QStringLiteral("Tessmark"), QColor(0x1f, 0x4e, 0x8c), 120));
    m_homePageImage->setCursor(Qt::PointingHandCursor);
    m_libraryExchangeImage = new ClickLabel(m_bottomStrip);
    m_libraryExchangeImage->setObjectName(QStringLiteral("libraryExchangeImage"));
    m_libraryExchangeImage->setToolTip(QStringLiteral("Cratebay main site"));
    m_libraryExchangeImage->setPixmap(badge(QStringLiteral("Cratebay"), QColor(0x2e, 0x7d, 0x32), 120));
    m_libraryExchangeImage->setCursor(Qt::PointingHandCursor);
    auto* programImage = new QLabel(m_bottomStrip);
    programImage->setObjectName(QStringLiteral("programImage"));
    programImage->setPixmap(AppIcons::programIcon().pixmap(40, 40));
    auto* siteGroup = new QWidget(m_bottomStrip);
    siteGroup->setObjectName(QStringLiteral("siteGroup"));
    auto* siteLayout = new QVBoxLayout(siteGroup);
    siteLayout->setContentsMargins(0, 0, 0, 0);
    m_productPageLabel = new ClickLabel(siteGroup);
    m_productPageLabel->setObjectName(QStringLiteral("productPageLabel"));
    // Blue and underlined so it looks like a link, though it is plain text.
    setCaption(m_productPageLabel, QStringLiteral("Package manager web site"), 10, QFont::Normal, Qt::blue, true);
    m_productPageLabel->setToolTip(QStringLiteral("Package manager official site"));
    m_productPageLabel->setCursor(Qt::PointingHandCursor);
    siteLayout->addWidget(m_productPageLabel);
    auto* note = new QLabel(siteGroup);
    note->setObjectName(QStringLiteral("productPageNote"));
    setCaption(note, QStringLiteral("Search for updates and latest news"), 8);
    siteLayout->addWidget(note);
    strip->addWidget(m_homePageImage);
    // The stretches spread the two badges; the program icon and the site text stay together at the
    // right end.
    strip->addStretch(1);
    strip->addWidget(m_libraryExchangeImage);
    strip->addStretch(1);
    strip->addWidget(programImage);
    strip->addWidget(siteGroup);
    layout->addWidget(m_bottomStrip);
}

// Appends an image and a caption below the grid's existing rows and returns the caption, whose
// OnClick the caller sets later.
ClickLabel* StartPage::linkRow(
    QWidget* Group, const QString& ImageName, const QString& LabelName, const QString& Text, const QIcon& Icon)
{
    auto* grid = static_cast<QGridLayout*>(Group->layout());
    const int row = grid->rowCount();
    auto* image = new ClickLabel(Group);
    image->setObjectName(ImageName);
    image->setPixmap(Icon.pixmap(32, 32));
    image->setCursor(Qt::PointingHandCursor);
    auto* label = new ClickLabel(Group);
    label->setObjectName(LabelName);
    setCaption(label, Text, 14, QFont::Normal, Qt::blue);
    label->setCursor(Qt::PointingHandCursor);
    // The image does what its label does.
    image->OnClick = [label](QObject*) {
        // Looked up at click time, so a handler set after linkRow returns still works; the label
        // is passed as sender whichever of the two is clicked.
        if (label->OnClick)
            label->OnClick(label);
    };
    grid->addWidget(image, row, 0);
    grid->addWidget(label, row, 1);
    // The caption column takes the spare width, so the images stay at the left edge.
    grid->setColumnStretch(1, 1);
    return label;
}

void StartPage::mouseReleaseEvent(QMouseEvent* event)
{
    // Runs only for releases that no ClickLabel accepted.
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && OnBackgroundClick)
        OnBackgroundClick();
}

void StartPage::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, so OnResize sees the new size, for instance to shorten the
    // recent texts again.
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}
