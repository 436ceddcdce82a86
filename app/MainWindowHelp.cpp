#include "app/MainWindow.h"
#include "app/help/HelpKeyFilter.h"
#include "app/help/HelpService.h"
#include "app/help/HelpTopics.h"
#include "app/help/HelpWindow.h"

#include <QAction>

void MainWindow::setupHelp()
{
    // The help viewer is part of the program, so there is no engine that could be missing.
    m_help = std::make_unique<HelpService>([] {
        auto window = std::make_unique<HelpWindow>();
        HelpTopics::setTopic(window.get(), HelpTopics::HelpWindow);
        return window;
    });
    m_help->setApplicationHelpFile(m_applicationFolder + QLatin1String("PackageManager.chm"));
    connect(action(ActionId::Help), &QAction::triggered, this, [this] { m_help->ShowTableOfContents(); });
    m_helpKeys = new HelpKeyFilter(*m_help, this);
    m_helpKeys->setObjectName(QStringLiteral("helpKeys"));
}

void MainWindow::closeHelp()
{
    delete m_helpKeys;
    m_helpKeys = nullptr;
    m_help->CloseAll();
}
