#pragma once

#include <QStringList>
#include <QWidget>

class QListWidget;

// A page that is one list of texts: the package's examples, library files, help files or
// definition files.
class ListPage : public QWidget
{
    Q_OBJECT

public:
    // The list gets ListName as its object name.
    ListPage(const QString& ListName, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    // Replaces the texts without signals and in one repaint.
    void fill(const QStringList& Texts);

private:
    QListWidget* m_list;
};
