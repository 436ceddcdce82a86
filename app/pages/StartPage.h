#pragma once

#include <QLabel>
#include <QWidget>
#include <array>
#include <functional>

// A label that runs a handler when clicked; without one a click does nothing.
class ClickLabel : public QLabel
{
public:
    explicit ClickLabel(QWidget* parent = nullptr);

    std::function<void(QObject* Sender)> OnClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The Start Page: links to create or open a package and to the help, three slots of recent
// packages and a strip of links to the web sites along the bottom. The main window fills the
// slots and gives the handlers.
class StartPage : public QWidget
{
    Q_OBJECT

public:
    // The six controls of one recent-package slot.
    struct Slot
    {
        ClickLabel* name = nullptr;
        QLabel* image = nullptr;
        QLabel* locationCaption = nullptr;
        QLabel* location = nullptr;
        QLabel* dateCaption = nullptr;
        QLabel* date = nullptr;

        QList<QWidget*> controls() const { return { name, image, locationCaption, location, dateCaption, date }; }
    };

    explicit StartPage(QWidget* parent = nullptr);

    Slot& slot(int Index) { return m_slots[size_t(Index)]; }
    const Slot& slot(int Index) const { return m_slots[size_t(Index)]; }
    static constexpr int SlotCount = 3;

    ClickLabel* newPackageLabel() const { return m_newPackageLabel; }
    ClickLabel* openPackageLabel() const { return m_openPackageLabel; }
    ClickLabel* helpLabel() const { return m_helpLabel; }
    ClickLabel* homePageImage() const { return m_homePageImage; }
    ClickLabel* libraryExchangeImage() const { return m_libraryExchangeImage; }
    ClickLabel* productPageLabel() const { return m_productPageLabel; }
    QWidget* bottomStrip() const { return m_bottomStrip; }

    // Runs when the background is clicked.
    std::function<void()> OnBackgroundClick;
    // Runs when the page is resized.
    std::function<void()> OnResize;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ClickLabel* linkRow(
        QWidget* Group, const QString& ImageName, const QString& LabelName, const QString& Text, const QIcon& Icon);

    ClickLabel* m_newPackageLabel = nullptr;
    ClickLabel* m_openPackageLabel = nullptr;
    ClickLabel* m_helpLabel = nullptr;
    QWidget* m_bottomStrip = nullptr;
    ClickLabel* m_homePageImage = nullptr;
    ClickLabel* m_libraryExchangeImage = nullptr;
    ClickLabel* m_productPageLabel = nullptr;
    std::array<Slot, SlotCount> m_slots;
};
