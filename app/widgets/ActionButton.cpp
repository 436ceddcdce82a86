/*
 * Binds a button to an action through signals alone, so the button keeps its own caption.
 */
#include "app/widgets/ActionButton.h"

#include <QAbstractButton>
#include <QAction>

void BindButtonToAction(QAbstractButton* Button, QAction* Action)
{
    if (!Button || !Action)
        return;
    QObject::connect(Button, &QAbstractButton::clicked, Action, [Action] { Action->trigger(); });
    auto follow = [Button, Action] { Button->setEnabled(Action->isEnabled()); };
    QObject::connect(Action, &QAction::changed, Button, follow);
    // Copies the action's current enabled state at once.
    follow();
}
