#include "ConnectedTab.h"

#include "app/WorkspaceManager.h"
#include "support/TempFolder.h"
#include "views/ScriptedPrompter.h"
#include "views/workspace/ContentView.h"
#include "views/workspace/SettingsView.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

// What a screen reader would announce for every control a user can reach: never nothing.
QString unnamedControls(QWidget *root)
{
    QStringList unnamed;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget)
                          || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget);
        if (!control || !widget->isVisibleTo(root))
            continue;
        // Parts of a field (a spin box's or combo box's own line edit, a line edit's icon
        // buttons) are announced through the field itself.
        QWidget *owner = widget->parentWidget();
        if (qobject_cast<QLineEdit *>(owner) || qobject_cast<QAbstractSpinBox *>(owner) || qobject_cast<QComboBox *>(owner))
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                                     widget->objectName());
    }
    return unnamed.join(QStringLiteral(", "));
}

class AccessibilityTest : public TempFolderTest {
protected:
    void TearDown() override { QCoreApplication::processEvents(); }

    ScriptedPrompter prompter;
    WorkspaceManager workspaces;
    ContentView view{&workspaces};
};

TEST_F(AccessibilityTest, EveryControlOfTheConnectionScreenHasAName)
{
    view.resize(1200, 760);
    view.show();
    EXPECT_EQ(unnamedControls(&view).toStdString(), "");
}

TEST_F(AccessibilityTest, EveryControlOfAConnectedWorkspaceHasAName)
{
    view.resize(1200, 760);
    view.show();
    connectToNewFile(workspaces.tabs().first()->vm(), folder());
    QCoreApplication::processEvents();
    EXPECT_EQ(unnamedControls(&view).toStdString(), "");
}

TEST(SettingsAccessibilityTest, EveryControlOfBothSettingsTabsHasAName)
{
    SettingsView settings;
    settings.show();
    for (auto tab : {SettingsView::SettingsTab::general, SettingsView::SettingsTab::query}) {
        settings.setSelectedTab(tab);
        EXPECT_EQ(unnamedControls(&settings).toStdString(), "");
    }
}

} // namespace
