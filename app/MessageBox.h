#pragma once

#include <QString>

class QWidget;

// Every message box of the program goes through this class, so that tests can answer them. A
// handler installed with setHandler() receives every box instead of the user; without one the box
// is shown. Under the offscreen platform nobody could answer a real box, so one that opens there
// without a handler stops the program: a test that does not expect a box fails when one opens.
class MessageBox
{
public:
    enum class Kind { Error, Warning, Information, Confirmation };
    enum class Buttons { Ok, YesNo, YesNoCancel, YesCancel };
    enum class Answer { Ok, Yes, No, Cancel };

    struct Request
    {
        Kind kind;
        QString text; // line breaks as the program writes them (CR LF)
        Buttons buttons;
    };

    class Handler
    {
    public:
        virtual ~Handler() = default;
        virtual Answer answer(const Request& request) = 0;
    };

    static Answer show(Kind kind, const QString& text, Buttons buttons, QWidget* parent = nullptr);

    static Answer error(const QString& text, QWidget* parent = nullptr)
    {
        return show(Kind::Error, text, Buttons::Ok, parent);
    }
    static Answer warning(const QString& text, Buttons buttons = Buttons::Ok, QWidget* parent = nullptr)
    {
        return show(Kind::Warning, text, buttons, parent);
    }
    static Answer information(const QString& text, QWidget* parent = nullptr)
    {
        return show(Kind::Information, text, Buttons::Ok, parent);
    }
    static Answer confirmation(const QString& text, Buttons buttons, QWidget* parent = nullptr)
    {
        return show(Kind::Confirmation, text, buttons, parent);
    }

    // The handler is not owned; pass nullptr to show real boxes again. Returns the previous one.
    static Handler* setHandler(Handler* handler);
    static Handler* handler();
};
