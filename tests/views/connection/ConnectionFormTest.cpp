/*
 * Drives the connection form through its widgets, looked up by object name, and compares three
 * places with one another: what the widgets show, the draft record behind the form, and the saved
 * connections and groups in the store. Edits must reach the draft at once, so many checks follow
 * an input directly; work that ends later is awaited. Answers to file panels are queued on the
 * prompter before the click that opens the panel. Popovers are real popup windows, found through
 * QApplication and gone before a test opens the next. Several loops reuse one screen, so cases
 * either reset the form first or build on the state the previous case left.
 */
#include "ConnectionViewFixture.h"
#include "support/WorkspaceTestAccess.h"

#include "models/SettingsService.h"
#include "support/SqliteFile.h"
#include "views/connection/InlineHelpButton.h"
#include "views/connection/NewGroupSheet.h"
#include "views/TabStops.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

using Location = SavedConnection::Location;

// Adds two helpers to the shared fixture: one switches the location as a user would, the other
// reads the three main actions as a single state.
class ConnectionFormTest : public ConnectionViewTest {
protected:
    // Clicks the location button instead of writing to the draft, so that the view's own switching
    // runs: rows are swapped, the outcome is cleared and the card is resized.
    void setLocation(Location location)
    {
        button(location == Location::local ? "localLocationButton" : "remoteLocationButton")->click();
    }
    // Returns the state of Test after checking that Save and Open agree with it. The checks do not
    // stop the test, so a disagreement is reported and the caller still gets Test's state.
    bool actionsEnabled()
    {
        const bool test = button("testButton")->isEnabled();
        EXPECT_EQ(button("saveButton")->isEnabled(), test);
        EXPECT_EQ(button("openButton")->isEnabled(), test);
        return test;
    }
};

TEST_F(ConnectionFormTest, AFreshScreenStartsEmpty)
{
    ConnectionView &view = screen();
    const SavedConnection &draft = view.draft();
    EXPECT_FALSE(view.selectedSaved());
    EXPECT_FALSE(view.testResult());
    EXPECT_EQ(draft.database, "main");
    EXPECT_EQ(draft.location, Location::local);
    EXPECT_EQ(draft.sshPort, 22);
    EXPECT_EQ(draft.colorTag, SavedConnection::ConnectionColor::blue);
    EXPECT_EQ(draft.productionSafetyRowLimit, 100);
    EXPECT_FALSE(draft.isReadOnly);
    EXPECT_FALSE(draft.productionSafeguardsEnabled);
    EXPECT_TRUE(draft.name.isEmpty() && draft.filePath.isEmpty() && draft.sshHost.isEmpty()
                && draft.sshUser.isEmpty() && draft.sshIdentityFile.isEmpty() && draft.group.isEmpty());
    EXPECT_EQ(find<QLabel>("savedCountLabel")->text(), "0 saved");
    EXPECT_TRUE(list().rows().isEmpty());
    EXPECT_FALSE(actionsEnabled());
    EXPECT_FALSE(find<QLabel>("fileBadge")->isVisible());
    EXPECT_FALSE(find("outcomeRow")->isVisible());
    // Lets queued events run first, so that a question or sheet posted while the screen was being
    // built would show up in the two checks below.
    QApplication::processEvents();
    EXPECT_TRUE(prompter.questions.isEmpty());
    EXPECT_TRUE(prompter.sheets.isEmpty());
}

TEST_F(ConnectionFormTest, ColumnWidthFollowsTheSidebarSettingWithinLimits)
{
    // An empty optional stands for a setting that was never stored, which is a different case from
    // a stored number out of range.
    struct Case {
        std::optional<double> stored;
        int width;
    };
    // With no setting the width is 240. Stored values are held between 220 and 340: 100 is raised
    // to 220, 500 is lowered to 340, and 300 passes unchanged.
    const Case cases[] = {{std::nullopt, 240}, {100, 220}, {500, 340}, {300, 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // The key is removed for each case, so the case without a stored value meets a missing
        // setting.
        QSettings().remove(SettingsKeys::sidebarWidth);
        if (c.stored)
            QSettings().setValue(SettingsKeys::sidebarWidth, *c.stored);
        // A new view is built after the setting is in place, so this covers the width read during
        // construction. The change to a view that already exists is covered after the loop.
        ConnectionView fresh(vm.get());
        EXPECT_EQ(fresh.findChild<QWidget *>("savedConnectionsColumn")->width(), c.width);
    }
    ConnectionView &view = screen();
    // Written through the settings service this time, because the existing view has to hear of the
    // change. 1000 is cut to 340 without building the view again.
    SettingsService::shared().setValue(SettingsKeys::sidebarWidth, 1000);
    EXPECT_EQ(view.findChild<QWidget *>("savedConnectionsColumn")->width(), 340);
}

TEST_F(ConnectionFormTest, TestSaveAndOpenNeedACompleteRecord)
{
    struct Case {
        const char *label;
        Location location;
        const char *path;
        const char *host;
        const char *user;
        const char *port;
        bool enabled;
    };
    // Just the fields of the chosen location count: a local record passes with empty host and
    // user. Text made of spaces counts as empty, and the port cases sit on both sides of the
    // limits, so 1 and 65535 pass while 0 and 65536 fail.
    const Case cases[] = {
        {"local without a path", Location::local, "", "", "", "22", false},
        {"local path of spaces", Location::local, "   ", "", "", "22", false},
        {"local path", Location::local, "/tmp/a.db", "", "", "22", true},
        {"remote complete", Location::remoteSSH, "/srv/a.db", "db", "me", "22", true},
        {"remote port 0", Location::remoteSSH, "/srv/a.db", "db", "me", "0", false},
        {"remote port 65536", Location::remoteSSH, "/srv/a.db", "db", "me", "65536", false},
        {"remote port 1", Location::remoteSSH, "/srv/a.db", "db", "me", "1", true},
        {"remote port 65535", Location::remoteSSH, "/srv/a.db", "db", "me", "65535", true},
        {"remote blank host", Location::remoteSSH, "/srv/a.db", " ", "me", "22", false},
        {"remote blank user", Location::remoteSSH, "/srv/a.db", "db", "", "22", false},
        {"remote blank path", Location::remoteSSH, " ", "db", "me", "22", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Starts each case from a new record, so that nothing typed for the case before can
        // complete this one.
        screen().resetToNewConnection();
        setLocation(c.location);
        // Each location has a path field of its own, so the text must go into the one that the
        // chosen location shows.
        field(c.location == Location::local ? "pathField" : "remotePathField")->setText(c.path);
        // The remote fields are filled for local cases too. setText works on a hidden widget, and
        // the values must then make no difference to the result.
        field("hostField")->setText(c.host);
        field("userField")->setText(c.user);
        field("portField")->setText(c.port);
        EXPECT_EQ(actionsEnabled(), c.enabled);
        // A port out of range still reaches the draft: 65536 is stored as 65536, and what stops it
        // is that the actions are disabled.
        EXPECT_EQ(screen().draft().sshPort, QString(c.port).toInt()); // the field applies no range
    }
}

TEST_F(ConnectionFormTest, ALoadingTabDisablesTheActionsButNotTheIdentityPanel)
{
    field("pathField")->setText(path("a.db"));
    ASSERT_TRUE(actionsEnabled());
    // Sets the loading flag directly, so the disabled state can be checked for as long as needed
    // with no real work running.
    WorkspaceTestAccess::setIsLoading(*vm, true);
    EXPECT_FALSE(actionsEnabled());
    EXPECT_FALSE(button("chooseFileButton")->isEnabled());
    EXPECT_FALSE(button("createDatabaseButton")->isEnabled());
    // Choosing a key file and editing the name only change the draft, so they stay available while
    // the tab is busy.
    EXPECT_TRUE(button("chooseIdentityButton")->isEnabled());
    EXPECT_TRUE(field("nameField")->isEnabled());

    // Test refuses silently while the tab loads.
    auto running = screen().testConnection();
    // The refusal comes back as a future that has already finished, so a caller waiting on it does
    // not hang. No test is marked as running and no outcome is left behind.
    EXPECT_TRUE(running.isFinished());
    EXPECT_FALSE(screen().isTestingConnection());
    EXPECT_FALSE(screen().testResult());
    WorkspaceTestAccess::setIsLoading(*vm, false);
    // The path typed at the start is still in the draft, so clearing the flag is enough to enable
    // the actions again.
    EXPECT_TRUE(actionsEnabled());
}

TEST_F(ConnectionFormTest, PortReadsAndShowsTheLocaleNumberFormat)
{
    // A default-constructed QLocale is a copy of the current default. It has to be taken before
    // the change, because the default is shared by the whole process and would otherwise leak into
    // later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setLocation(Location::remoteSSH);
    QLineEdit *port = field("portField");
    port->setFocus();
    // US English uses the comma to group thousands, so this text reads as 2222.
    port->setText("2,222");
    EXPECT_EQ(screen().draft().sshPort, 2222);
    port->setText("22x"); // no number: the port stays
    EXPECT_EQ(screen().draft().sshPort, 2222);
    // setText does not emit editingFinished, so the signal is sent by hand. The field then
    // replaces the unreadable "22x" with the draft's port in the locale's format, 2222 becoming
    // "2,222".
    emit port->editingFinished();
    EXPECT_EQ(port->text(), "2,222");
    QLocale::setDefault(previous);
}

TEST_F(ConnectionFormTest, IdentityClearButtonShowsOnlyWithAnIdentity)
{
    // isVisible() is true only when a widget's parents are shown as well, so the remote rows must
    // be on screen before the clear button's visibility says anything about the identity.
    setLocation(Location::remoteSSH);
    auto *clear = find<QToolButton>("clearIdentityButton");
    EXPECT_FALSE(clear->isVisible());
    // One typed character is enough: the button follows the text and does not wait for a valid key
    // path.
    QTest::keyClicks(field("identityField"), "k");
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(screen().draft().sshIdentityFile, "k");
    clear->click();
    EXPECT_EQ(screen().draft().sshIdentityFile, "");
    EXPECT_EQ(field("identityField")->text(), "");
    EXPECT_FALSE(clear->isVisible());

    // The answer must be queued before the click, since the draft is read straight after it.
    prompter.openAnswers.push_back(QStringLiteral("/keys/id_test"));
    button("chooseIdentityButton")->click();
    EXPECT_EQ(screen().draft().sshIdentityFile, "/keys/id_test");
    EXPECT_EQ(prompter.openPanels.last().title, "Choose SSH Identity File");
}

// Each of the form's three file panels says what to choose; the identity panel shows dot files,
// where keys live.
TEST_F(ConnectionFormTest, FilePanelsSayWhatToChoose)
{
    struct Case {
        Location location;
        const char *button;
        bool savePanel;
        const char *title;
        const char *message;
        bool showsHiddenFiles;
    };
    // The savePanel flag names the list in which the prompter records the request: creating a
    // database asks where to save, while the other two open an existing file.
    const Case cases[] = {
        {Location::local, "chooseFileButton", false, "Choose SQLite File", "Choose an existing SQLite file.", false},
        {Location::local, "createDatabaseButton", true, "Create SQLite Database",
         "Choose where SQLite Tindle should create the new database file.", false},
        {Location::remoteSSH, "chooseIdentityButton", false, "Choose SSH Identity File",
         "Choose a private key used to authenticate with the remote host.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        setLocation(c.location);
        // No answer is queued, so the panel counts as cancelled. The test reads just the request
        // that was recorded, and the draft stays as it was.
        button(c.button)->click();
        const QList<Prompter::FilePanel> &panels = c.savePanel ? prompter.savePanels : prompter.openPanels;
        // Stops here if the click opened no panel, because last() on an empty list is invalid.
        ASSERT_FALSE(panels.isEmpty());
        EXPECT_EQ(panels.last().title, c.title);
        EXPECT_EQ(panels.last().message, c.message);
        EXPECT_EQ(panels.last().showsHiddenFiles, c.showsHiddenFiles);
    }
}

TEST_F(ConnectionFormTest, ChoosingAFileNamesOnlyAnUnnamedRecord)
{
    struct Case {
        const char *name;
        const char *expected;
    };
    // A name of spaces counts as no name. The record then takes the last part of the path, so
    // "/data/chosen.sqlite" gives "chosen.sqlite", while "Mine" is left alone.
    const Case cases[] = {{"   ", "chosen.sqlite"}, {"", "chosen.sqlite"}, {"Mine", "Mine"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screen().resetToNewConnection();
        field("nameField")->setText(c.name);
        prompter.openAnswers.push_back(QStringLiteral("/data/chosen.sqlite"));
        button("chooseFileButton")->click();
        EXPECT_EQ(screen().draft().filePath, "/data/chosen.sqlite");
        EXPECT_EQ(screen().draft().name, c.expected);
        EXPECT_EQ(prompter.openPanels.last().title, "Choose SQLite File");
    }
    // A cancelled panel changes nothing.
    button("chooseFileButton")->click();
    // The queued answers are used up by now, so this click gets none and the path from the last
    // case has to survive.
    EXPECT_EQ(screen().draft().filePath, "/data/chosen.sqlite");
    EXPECT_TRUE(find<QLabel>("fileBadge")->isVisible());
    EXPECT_EQ(find<QLabel>("fileBadge")->accessibleName(), "chosen.sqlite");
}

TEST_F(ConnectionFormTest, SwitchingLocationSwapsRowsClearsTheOutcomeAndResizesTheCard)
{
    // The card's height depends on the room the screen gives it, so the size is fixed and the
    // layout is allowed to settle before heights are compared.
    screen().resize(1000, 1000);
    QApplication::processEvents();
    const QString file = path("t.db");
    field("pathField")->setText(file);
    // Waits for the test to end, because the switch below needs an outcome to clear. Whether that
    // outcome is a success or a failure does not matter here.
    await(screen().testConnection().future());
    ASSERT_TRUE(screen().testResult());
    QWidget *card = find("connectionCard");
    // The local card measures 519 while the outcome is on show.
    EXPECT_EQ(card->height(), 475 + 44);
    EXPECT_EQ(button("testButton")->text(), "Test File");
    EXPECT_EQ(find<QLabel>("formSubtitle")->text(), "Create, save, and reopen local SQLite files.");

    setLocation(Location::remoteSSH);
    // An outcome describes the file at its former location, so it must not stay on screen once the
    // location has changed.
    EXPECT_FALSE(screen().testResult());
    EXPECT_FALSE(find("outcomeRow")->isVisible());
    EXPECT_EQ(card->height(), 700);
    EXPECT_TRUE(field("hostField")->isVisible());
    EXPECT_FALSE(field("pathField")->isVisible());
    EXPECT_EQ(field("remotePathField")->text(), file); // one path for both locations
    // Button text uses a single ampersand to mark a shortcut key, so a literal one is written
    // twice. The accessible name has no such rule and carries it once.
    EXPECT_EQ(button("testButton")->text(), "Test SSH && File");
    EXPECT_EQ(button("testButton")->accessibleName(), "Test SSH & File");
    EXPECT_EQ(find<QLabel>("formSubtitle")->text(), "Open a SQLite file directly on a remote host.");

    screen().resize(1000, 340); // the area left of 300 points: the card keeps 360
    QApplication::processEvents();
    // 360 is a lower limit: the card stays taller than the 340 of the screen itself and does not
    // shrink to fit.
    EXPECT_EQ(card->height(), 360);
}

TEST_F(ConnectionFormTest, ReturnOpensOnlyWhileOpenIsEnabled)
{
    QLineEdit *name = field("nameField");
    name->setFocus();
    // The draft has no path yet, so Open is disabled, and Return must not save a half-filled
    // record.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(vm->connections().savedConnections().isEmpty());

    const QString file = path("enter.db");
    // Creates a real database, since the test ends only when the connection has been made.
    SqliteFile::run(file, "CREATE TABLE t(x);");
    field("pathField")->setText(file);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    // Opening also saves: the record is in the store right after the key press, before the
    // connection is up. It was left unnamed and so takes the file's name.
    ASSERT_EQ(vm->connections().savedConnections().size(), 1);
    EXPECT_EQ(vm->connections().savedConnections().first().name, "enter.db");
    // Waits for the connection that Return started, so that the test does not end while the file
    // is still being opened.
    waitUntil([&] { return vm->isConnected(); });
}

TEST_F(ConnectionFormTest, RowLimitIsUsableOnlyWithSafeguards)
{
    auto *limit = find<QSpinBox>("rowLimitStepper");
    auto *safeguards = find<QCheckBox>("safeguardsCheckBox");
    // The cast result is used without a check, so the stepper needs its opacity effect in both
    // states. When enabled it is set to 1.0 and not removed.
    const auto opacity = [&] { return qobject_cast<QGraphicsOpacityEffect *>(limit->graphicsEffect())->opacity(); };
    EXPECT_FALSE(limit->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(), 0.55);
    EXPECT_EQ(limit->text(), "Row limit: 100");

    safeguards->click();
    EXPECT_TRUE(screen().draft().productionSafeguardsEnabled);
    EXPECT_TRUE(limit->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(), 1.0);
    // The stepper accepts 1 to 100000 and moves other values to the nearer end, so 0 becomes 1 and
    // 250000 becomes 100000. The draft receives the corrected value.
    limit->setValue(0);
    EXPECT_EQ(screen().draft().productionSafetyRowLimit, 1);
    limit->setValue(250000);
    EXPECT_EQ(screen().draft().productionSafetyRowLimit, 100000);
    EXPECT_EQ(limit->text(), "Row limit: 100000"); // no grouping separators

    safeguards->click(); // off again: the limit is kept
    EXPECT_FALSE(limit->isEnabled());
    EXPECT_EQ(screen().draft().productionSafetyRowLimit, 100000);

    find<QCheckBox>("readOnlyCheckBox")->click();
    EXPECT_TRUE(screen().draft().isReadOnly);
}

TEST_F(ConnectionFormTest, HelpButtonsToggleTheirOwnPopovers)
{
    auto *readOnlyBox = find<QCheckBox>("readOnlyCheckBox");
    auto *readOnly = find<InlineHelpButton>("readOnlyHelpButton");
    auto *safeguards = find<InlineHelpButton>("safeguardsHelpButton");
    EXPECT_EQ(readOnlyBox->toolTip(), "Open the SQLite file without write access.");
    // Hovering and clicking give the same explanation, so the two texts must not drift apart. The
    // check box itself has a shorter tooltip.
    EXPECT_EQ(readOnly->toolTip(), readOnly->message());
    EXPECT_EQ(readOnly->message(), "Open the SQLite file without write access. Useful when another process owns the "
                                   "file or you only need to inspect it.");
    EXPECT_EQ(safeguards->message(), find<QCheckBox>("safeguardsCheckBox")->toolTip());

    QTest::mouseClick(readOnly, Qt::LeftButton);
    ASSERT_TRUE(readOnly->popover());
    EXPECT_TRUE(readOnly->popover()->isVisible());
    EXPECT_EQ(readOnly->popover()->findChild<QLabel *>()->text(), readOnly->message());
    // Each help button holds its own popover, so opening one must not create the other.
    EXPECT_FALSE(safeguards->popover());
    QTest::mouseClick(readOnly, Qt::LeftButton);
    // The pointer becomes null some time after the second click, not during it, so the check has
    // to wait.
    waitUntil([&] { return !readOnly->popover(); });
}

TEST_F(ConnectionFormTest, PopoversAreNamedForTheirTitleOrPurpose)
{
    struct Case {
        const char *opener;
        QString name;
    };
    // The first two popovers are named by a title, and the help popovers by what they explain.
    // Without a name a screen reader would have nothing to announce when one opens.
    const Case cases[] = {
        {"colorTagButton", QStringLiteral("File Color")},
        {"groupPickerButton", QStringLiteral("Group")},
        {"readOnlyHelpButton", QStringLiteral("About Open Read-Only")},
        {"safeguardsHelpButton", QStringLiteral("About Production Safeguards")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.opener);
        find<QAbstractButton>(c.opener)->click();
        // This returns whichever popup is active in the whole application, so it identifies the
        // right popover only if the previous one has gone.
        QWidget *popover = QApplication::activePopupWidget();
        ASSERT_TRUE(popover);
        // Reads the name through the accessibility interface, which is what a screen reader asks,
        // instead of the widget's own property.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(popover);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
        popover->close();
        // Without this wait the next case could find the popover that is still closing and compare
        // it with the wrong name.
        waitUntil([] { return !QApplication::activePopupWidget(); });
    }
}

TEST_F(ConnectionFormTest, GroupPickerListsGroupsSortedAndSetsTheRecordsGroup)
{
    // Added out of order and in mixed case, so that neither insertion order nor a comparison by
    // character code would give the expected list.
    for (const char *group : {"Zeta", "alpha", "R&D"})
        vm->connections().addConnectionGroup(group);
    QPushButton *picker = button("groupPickerButton");
    EXPECT_EQ(find<QLabel>("groupPickerText")->text(), "None");
    EXPECT_EQ(picker->accessibleName(), "Group: None");

    picker->click();
    auto *popover = qobject_cast<QFrame *>(QApplication::activePopupWidget());
    ASSERT_TRUE(popover);
    QStringList titles;
    QStringList names;
    QList<QPushButton *> rows = popover->findChildren<QPushButton *>("groupPickerRow");
    for (QPushButton *row : rows) {
        titles.append(row->text());
        names.append(row->accessibleName());
    }
    // None comes first, then the groups sorted without regard to case: by character code "Zeta"
    // would come before "alpha". The visible text doubles the ampersand of "R&D", while the
    // accessible name keeps it as typed.
    EXPECT_EQ(titles, (QStringList{"None", "alpha", "R&&D", "Zeta"}));
    EXPECT_EQ(names, (QStringList{"None", "alpha", "R&D", "Zeta"}));
    EXPECT_TRUE(rows.at(0)->isChecked());

    // Row 2 is "R&D", because None takes place 0.
    rows.at(2)->click();
    waitUntil([&] { return !QApplication::activePopupWidget(); });
    EXPECT_EQ(screen().draft().group, "R&D");
    EXPECT_EQ(find<QLabel>("groupPickerText")->text(), "R&D");
    // Group names are typed by the user, so the label must show markup characters as they are.
    EXPECT_EQ(find<QLabel>("groupPickerText")->textFormat(), Qt::PlainText);

    picker->click();
    popover = qobject_cast<QFrame *>(QApplication::activePopupWidget());
    ASSERT_TRUE(popover);
    // The second opening is looked up afresh, as the row pointers from the first popover may no
    // longer be valid.
    rows = popover->findChildren<QPushButton *>("groupPickerRow");
    EXPECT_FALSE(rows.at(0)->isChecked());
    EXPECT_TRUE(rows.at(2)->isChecked());
    rows.at(0)->click();
    // Choosing None is stored as an empty group, not as the word shown in the list.
    EXPECT_EQ(screen().draft().group, "");
}

TEST_F(ConnectionFormTest, ColourPickerSetsTheRecordsColour)
{
    auto *dot = find<QToolButton>("colorTagButton");
    EXPECT_EQ(dot->accessibleName(), "File color: Blue");
    dot->click();
    auto *popover = qobject_cast<QFrame *>(QApplication::activePopupWidget());
    ASSERT_TRUE(popover);
    QStringList order;
    // The swatches are identified by tooltip, and findChildren returns them in child order, so
    // this fixes both the set of colours and their sequence.
    for (QToolButton *swatch : popover->findChildren<QToolButton *>())
        order.append(swatch->toolTip());
    EXPECT_EQ(order, (QStringList{"Blue", "Green", "Orange", "Red", "Purple", "Gray"}));
    EXPECT_TRUE(popover->findChild<QToolButton *>("colorSwatch_blue")->isChecked());

    popover->findChild<QToolButton *>("colorSwatch_purple")->click();
    waitUntil([&] { return !QApplication::activePopupWidget(); });
    EXPECT_EQ(screen().draft().colorTag, SavedConnection::ConnectionColor::purple);
    EXPECT_EQ(dot->accessibleName(), "File color: Purple");

    // Save is disabled without a path, and click() does nothing on a disabled button, so the
    // colour would not reach the store.
    field("pathField")->setText(path("c.db"));
    button("saveButton")->click();
    EXPECT_EQ(vm->connections().savedConnections().first().colorTag, SavedConnection::ConnectionColor::purple);
}

TEST_F(ConnectionFormTest, NewGroupPromptAddsTrimmedNamesToTheListAndTheRecord)
{
    struct Case {
        const char *button;
        const char *typed;
        QStringList groups;
        const char *draftGroup;
    };
    // The cases run in order on one form, and each expects what the last one left. The list's
    // button adds "Reports" but leaves the draft's group empty; the form's button also assigns the
    // group. Blank input changes nothing, and "Sales" from the list's button leaves the draft in
    // "Reports".
    const Case cases[] = {
        {"newGroupButton", "  Reports \n", {"Reports"}, ""},
        {"newGroupFormButton", "Reports", {"Reports"}, "Reports"}, // an existing name still goes to the record
        {"newGroupFormButton", "   ", {"Reports"}, "Reports"},
        {"newGroupButton", "Sales", {"Reports", "Sales"}, "Reports"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        find<QToolButton>(c.button)->click();
        auto *sheet = prompter.lastSheet<NewGroupSheet>();
        ASSERT_TRUE(sheet);
        // Window modality blocks just the window the sheet belongs to, so other windows stay
        // usable.
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->windowTitle(), "New Group");
        sheet->nameField()->setText(c.typed);
        // Return in the field submits nothing.
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        EXPECT_TRUE(sheet->isVisible());
        sheet->addButton()->click();
        // The sheet can still be read right after the click, because it goes away later.
        EXPECT_EQ(sheet->nameField()->text(), "");
        EXPECT_EQ(vm->connections().connectionGroups(), c.groups);
        EXPECT_EQ(screen().draft().group, c.draftGroup);
        // The next case asks for the last sheet again, so this one must have gone, or its field
        // would be filled a second time.
        waitUntil([&] { return !prompter.lastSheet<NewGroupSheet>(); });
    }

    find<QToolButton>("newGroupButton")->click();
    auto *sheet = prompter.lastSheet<NewGroupSheet>();
    ASSERT_TRUE(sheet);
    sheet->nameField()->setText("Never");
    // Escape has to discard the typed name, so the group list checked below stays as the loop left
    // it.
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    waitUntil([&] { return !prompter.lastSheet<NewGroupSheet>(); });
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"Reports", "Sales"}));
}

TEST_F(ConnectionFormTest, EveryControlHasAnAccessibleNameAndLabelsArePlainText)
{
    // The name holds both tags and an ampersand, so a widget that treats it as rich text or as a
    // shortcut would show something else.
    vm->connections().addConnectionGroup("<b>Bold</b> & co");
    const SavedConnection record = saved("<i>x</i>", "/data/a.db", "<b>Bold</b> & co");
    screen().selectConnection(record);
    // Hidden controls are skipped below, so it takes one pass per location to reach the rows of
    // both.
    for (Location location : {Location::local, Location::remoteSSH}) {
        setLocation(location);
        find<QToolButton>("clearIdentityButton"); // exists in both, shown with an identity
        for (QWidget *widget : screen().findChildren<QWidget *>()) {
            // Buttons, spin boxes, list rows and line edits count as controls. The line edit
            // inside a spin box is left out, since the spin box around it is the one checked for a
            // name.
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
                                 || qobject_cast<SavedConnectionRow *>(widget)
                                 || (qobject_cast<QLineEdit *>(widget)
                                     && !qobject_cast<QAbstractSpinBox *>(widget->parentWidget()));
            if (!widget->isVisible() || !control)
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            ASSERT_TRUE(accessible);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
                << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
        for (QLabel *label : screen().findChildren<QLabel *>()) {
            // Labels are checked even when hidden. A QLabel detects rich text by default, so one
            // without an explicit plain format would render a name such as "<b>Bold</b>" as bold
            // text.
            if (!label->text().isEmpty()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            }
        }
    }
    SavedConnectionRow *row = list().connectionRow(record.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->accessibleName(), "<i>x</i>");
    EXPECT_EQ(list().groupHeader("<b>Bold</b> & co")->accessibleName(), "<b>Bold</b> & co group");
}

// Tab walks the form of either location, and the saved list beside it, stopping only where a
// screen reader has a name to announce: never at the area that scrolls the form.
TEST_F(ConnectionFormTest, TabStopsOnlyAtNamedControls)
{
    // The saved record gives the list a row, so the walk covers the list beside the form as well.
    const SavedConnection record = saved(QStringLiteral("Ledger"), QStringLiteral("/data/a.db"));
    screen().selectConnection(record);
    for (Location location : {Location::local, Location::remoteSSH}) {
        SCOPED_TRACE(rawValue(location).toStdString());
        setLocation(location);
        // Showing and hiding rows has to settle first, as it decides which widgets Tab can reach.
        QApplication::processEvents();
        // Compared as text and not as a flag, so that a failure prints what the helper returned.
        EXPECT_EQ(unnamedTabStops(&screen()).toStdString(), "");
    }
}

} // namespace
