/*
 * Creates four labels in the status bar and keeps their widths in step. update sets the texts of
 * panels 0, 2 and 3 and fits each label to its text, then gives the package panel the rest. A
 * resize hook on the bar redoes only the package panel, whose text is shortened to the width that
 * is left.
 */
#include "app/widgets/StatusPanels.h"

#include "app/pages/StartPageTexts.h"
#include "app/widgets/EventHook.h"

#include <QLabel>
#include <QStatusBar>

StatusPanels::StatusPanels(QStatusBar* bar)
    : QObject(bar)
    , m_bar(bar)
{
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(false);
    // These are starting widths only: update replaces those of panels 0, 2 and 3 with their fitted
    // widths, and fitPackagePanel replaces that of panel 1.
    const int widths[4] = { 300, 500, 100, 150 };
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        label->setFixedWidth(widths[i]);
        // Only the package panel gets a stretch factor.
        bar->addWidget(label, i == 1 ? 1 : 0);
        m_panels[size_t(i)] = label;
    }
    new EventHook(bar, QEvent::Resize, [this] { fitPackagePanel(); });
}

void StatusPanels::update(
    bool hasPackage, bool compilerChosen, const QString& compilerText, bool modified, int errorCount)
{
    const QFontMetrics metrics = m_panels[0]->fontMetrics();
    auto fit = [&metrics](QLabel* panel, const QString& text) {
        panel->setText(text);
        panel->setFixedWidth(StartPageTexts::fittedWidth(text, metrics));
    };
    fit(m_panels[0], StartPageTexts::compilerPanelText(hasPackage, compilerChosen, compilerText));
    fit(m_panels[2], StartPageTexts::modifiedPanelText(hasPackage, modified));
    fit(m_panels[3], StartPageTexts::errorPanelText(errorCount));
    fitPackagePanel();
}

void StatusPanels::fitPackagePanel()
{
    QLabel* panel = m_panels[1];
    // For example, a 1000-pixel bar with panels of 200, 80 and 120 leaves 600. A bar narrower than
    // the other three panels gives 0, not a negative width.
    const int width = qMax(0, m_bar->width() - m_panels[0]->width() - m_panels[2]->width() - m_panels[3]->width());
    panel->setFixedWidth(width);
    // With no callback, or when it gives nothing, the panel is emptied.
    const std::optional<QString> shown = packageShown ? packageShown() : std::nullopt;
    if (!shown) {
        panel->clear();
        return;
    }
    const QFontMetrics metrics = panel->fontMetrics();
    const QString caption = StartPageTexts::packageNameCaption();
    // The caption is kept whole, and only the package text is shortened to the room after it.
    panel->setText(caption + StartPageTexts::shortened(*shown, metrics, width - metrics.horizontalAdvance(caption)));
}
