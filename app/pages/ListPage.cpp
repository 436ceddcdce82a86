/*
 * Shows one list with extended selection, whose texts are replaced all at once by fill.
 */
#include "app/pages/ListPage.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

ListPage::ListPage(const QString& ListName, QWidget* parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_list->setObjectName(ListName);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list);
}

void ListPage::fill(const QStringList& Texts)
{
    // Because signals are blocked, clearing the list sends no selection or current-item changes to
    // listeners.
    const QSignalBlocker blocker(m_list);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_list->addItems(Texts);
    m_list->setUpdatesEnabled(true);
}
