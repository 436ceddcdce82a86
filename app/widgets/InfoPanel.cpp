/*
 * Maps each page to one of five title and text pairs and shows them in a fixed-height strip beside
 * a standard style picture. The constructor builds the three labels once, and showFor only swaps
 * their texts and picture or hides the strip. The title, text and picture tables are all indexed
 * by the same pair number, so their orders must match.
 */
#include "app/widgets/InfoPanel.h"

#include "app/pages/PageIndex.h"
#include "app/widgets/RichText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace {

// Sizes here are in points; toRichText turns them into styles before the labels get them.
const char* const kInfoTitles[] = {
    "<FONT face=\"Tahoma\" size = 12>Package information</FONT>",
    "<FONT face=\"Tahoma\" size = 12>Definition files</FONT>",
    "<FONT face=\"Tahoma\" size = 12>Libraries</FONT>",
    "<FONT face=\"Tahoma\" size = 12>Help files</FONT>",
    "<FONT face=\"Tahoma\" size = 12>Examples</FONT>",
};

const char* const kInfoTexts[] = {
    ("<FONT face=\"Tahoma\" size = 8>Basic package info: select compiler and enter name, author, email address, web "
     "page and description for package.</FONT>"),
    "<FONT face=\"Tahoma\" size = 8>Add or remove your custom definition files to package. </FONT>",
    "<FONT face=\"Tahoma\" size = 8>Add library files and supported devices. </FONT>",
    "<FONT face=\"Tahoma\" size = 8>Add help files to your package.</FONT>",
    "<FONT face=\"Tahoma\" size = 8>Add example files to your package.</FONT>",
};

// Devices and library files share pair 2. Any other page gives -1, which hides the panel.
int infoPairOfPage(int page)
{
    switch (page) {
    case pgGeneralInfo:
        return 0;
    case pgDefFiles:
        return 1;
    case pgDevices:
    case pgLibraryFiles:
        return 2;
    case pgHelpFiles:
        return 3;
    case pgExamples:
        return 4;
    default:
        return -1;
    }
}

} // namespace

InfoPanel::InfoPanel(QWidget* parent)
    : QWidget(parent)
    , m_image(new QLabel(this))
    , m_title(new QLabel(this))
    , m_text(new QLabel(this))
{
    // 41 pixels holds the 32-pixel picture plus the layout's 2-pixel top and bottom margins.
    setFixedHeight(41);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The strip takes the palette's alternate base colour so it stands apart from the pages above
    // it.
    pal.setColor(QPalette::Window, pal.color(QPalette::AlternateBase));
    setPalette(pal);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    m_image->setFixedSize(32, 32);
    m_title->setObjectName(QStringLiteral("infoTitle"));
    m_title->setTextFormat(Qt::RichText);
    m_text->setObjectName(QStringLiteral("infoText"));
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    layout->addWidget(m_image);
    layout->addWidget(m_title);
    layout->addSpacing(12);
    layout->addWidget(m_text, 1);
}

void InfoPanel::showFor(int page, bool packageCurrent)
{
    const int pair = infoPairOfPage(page);
    // The panel is hidden when no package is current, even for a page that has texts.
    const bool visible = pair >= 0 && packageCurrent;
    setVisible(visible);
    if (!visible)
        return;
    m_title->setText(toRichText(QString::fromUtf8(kInfoTitles[pair])));
    m_text->setText(toRichText(QString::fromUtf8(kInfoTexts[pair])));
    // Same order as the text tables: pair 3 (help files) gets the question picture.
    static const int kImages[] = { QStyle::SP_FileDialogInfoView, QStyle::SP_FileDialogDetailedView, QStyle::SP_DirIcon,
        QStyle::SP_MessageBoxQuestion, QStyle::SP_DirOpenIcon };
    m_image->setPixmap(style()->standardIcon(QStyle::StandardPixmap(kImages[pair])).pixmap(32, 32));
}
