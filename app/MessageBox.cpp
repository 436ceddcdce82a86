/*
 * Implements MessageBox. A request goes to the installed handler if one is set; otherwise it
 * becomes a modal QMessageBox whose pressed button is mapped back to an Answer. The helpers turn a
 * Kind into an icon and title and a Buttons value into Qt's button set.
 */
#include "app/MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// The single handler shared by all boxes; it is not owned.
MessageBox::Handler* g_handler = nullptr;

QMessageBox::StandardButtons toStandardButtons(MessageBox::Buttons buttons)
{
    switch (buttons) {
    case MessageBox::Buttons::Ok:
        return QMessageBox::Ok;
    case MessageBox::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageBox::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageBox::Buttons::YesCancel:
        return QMessageBox::Yes | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toIcon(MessageBox::Kind kind)
{
    switch (kind) {
    case MessageBox::Kind::Error:
        return QMessageBox::Critical;
    case MessageBox::Kind::Warning:
        return QMessageBox::Warning;
    case MessageBox::Kind::Information:
        return QMessageBox::Information;
    case MessageBox::Kind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString toTitle(MessageBox::Kind kind)
{
    switch (kind) {
    case MessageBox::Kind::Error:
        return QStringLiteral("Error");
    case MessageBox::Kind::Warning:
        return QStringLiteral("Warning");
    case MessageBox::Kind::Information:
        return QStringLiteral("Information");
    case MessageBox::Kind::Confirmation:
        return QStringLiteral("Confirm");
    }
    return {};
}

// Closing a box with its title-bar button gives the answer its button set treats as "no".
MessageBox::Answer escapeAnswer(MessageBox::Buttons buttons)
{
    switch (buttons) {
    case MessageBox::Buttons::Ok:
        return MessageBox::Answer::Ok;
    case MessageBox::Buttons::YesNo:
        return MessageBox::Answer::No;
    case MessageBox::Buttons::YesNoCancel:
    case MessageBox::Buttons::YesCancel:
        return MessageBox::Answer::Cancel;
    }
    // Only reached for a Buttons value outside the enumerators.
    return MessageBox::Answer::Cancel;
}

} // namespace

MessageBox::Handler* MessageBox::setHandler(Handler* handler)
{
    Handler* previous = g_handler;
    g_handler = handler;
    return previous;
}

MessageBox::Handler* MessageBox::handler()
{
    return g_handler;
}

MessageBox::Answer MessageBox::show(Kind kind, const QString& text, Buttons buttons, QWidget* parent)
{
    if (g_handler)
        return g_handler->answer(Request { kind, text, buttons });

    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        qFatal("A message box opened with nobody to answer it: %s", qPrintable(text));

    // CR LF line breaks are turned into LF for display. Without a parent, the box is parented to
    // the active window.
    QMessageBox box(toIcon(kind), toTitle(kind), QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")),
        toStandardButtons(buttons), parent ? parent : QApplication::activeWindow());
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        // Any other result, such as closing the box with Escape, maps to the answer the button set
        // treats as "no".
        return escapeAnswer(buttons);
    }
}
