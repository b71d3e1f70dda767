#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

// Every file panel, alert and confirmation a screen shows goes through here, so tests can
// answer them without a modal event loop and without the desktop's native dialogs.
class Prompter
{
public:
    struct FilePanel
    {
        QString title;
        QString directory;
        QString suggestedName;
        QStringList nameFilters;   // "SQLite Database (*.sqlite *.db)", …
        QString defaultSuffix;     // without the dot; added when the user types none
        QString message;           // a line above the files saying what to choose; plain text
        bool showsHiddenFiles = false;
    };

    struct Button
    {
        enum class Role { normal, destructive, cancel };
        QString title;
        Role role = Role::normal;
    };

    struct Question
    {
        QString title;
        QString message;           // shown as plain text
        QList<Button> buttons;     // in the order the design gives them
    };

    virtual ~Prompter() = default;

    virtual std::optional<QString> chooseFileToOpen(QWidget *parent, const FilePanel &panel) = 0;
    virtual std::optional<QString> chooseFileToSave(QWidget *parent, const FilePanel &panel) = 0;
    // The title of the chosen button, or nothing when the question was dismissed.
    virtual std::optional<QString> ask(QWidget *parent, const Question &question) = 0;
    // Shows a sheet window-modally over its parent and returns at once; the sheet reports its
    // own outcome through its signals.
    virtual void presentSheet(QDialog *sheet) = 0;

    // The process's prompter: the desktop one unless a test installed its own.
    static Prompter &current();
    static void setCurrent(Prompter *prompter);
};
