#pragma once

class QAbstractButton;
class QAction;

// Lets Button run Action and follow its enabled state while keeping a caption of its own: a tool
// button whose default action is Action would take the action's text again whenever it changes.
void BindButtonToAction(QAbstractButton* Button, QAction* Action);
