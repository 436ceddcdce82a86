#pragma once

#include <QWidget>

class QLabel;

// The strip below the pages that says what the page in front is for: a picture, a title and a
// line of text, shown for the package's pages only.
class InfoPanel : public QWidget
{
    Q_OBJECT

public:
    explicit InfoPanel(QWidget* parent = nullptr);

    // Shows the texts of a page (PageIndex), or hides the panel for a page without any or when
    // no package is current.
    void showFor(int page, bool packageCurrent);

private:
    QLabel* m_image;
    QLabel* m_title;
    QLabel* m_text;
};
