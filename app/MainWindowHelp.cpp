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
    m_help->setApplicationHelpFile(ApplicationFolder + QLatin1String("PackageManager.chm"));
    connect(action(ActionId::Help), &QAction::triggered, this, [this] { actHelpExecute(); });
    m_helpKeys = new HelpKeyFilter(*m_help, this);
}

void MainWindow::actHelpExecute()
{
    m_help->ShowTableOfContents();
}

void MainWindow::closeHelp()
{
    delete m_helpKeys;
    m_helpKeys = nullptr;
    m_help->CloseAll();
}
