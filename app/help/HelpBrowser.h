#pragma once

#include <QTextBrowser>
#include <memory>
#include <optional>

class HelpFile;

// Shows the pages of a help file. Every page, picture and style sheet comes out of the file itself,
// never from the disk or the network; links inside the file are followed here, web links go to the
// desktop's browser, and links of every other kind (local files, scripts) do nothing.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    // The scheme of addresses inside the help file: "chm://file2/html/page.htm#part", where the host
    // counts the files shown, so that an address of an earlier file never names a page of this one.
    static constexpr char Scheme[] = "chm";

    explicit HelpBrowser(QWidget* parent = nullptr);
    ~HelpBrowser() override;

    // Shows nothing until a page of the new file is asked for; forgets the pages seen before.
    void setHelpFile(const std::shared_ptr<HelpFile>& file);
    QUrl urlForPath(const QString& path) const;
    // The path inside the help file that an address names, without its fragment; empty for
    // addresses outside the file.
    QString pathOf(const QUrl& url) const;

    void showPath(const QString& path);
    // What a click on a link does.
    void followLink(const QUrl& url);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::optional<QByteArray> readResource(const QString& path);

    std::shared_ptr<HelpFile> m_file;
    int m_generation = 0;
    // What one page may pull in: style sheets can import each other under ever new names.
    int m_styleSheets = 0;
    qint64 m_bytesLeft = 0;
};
