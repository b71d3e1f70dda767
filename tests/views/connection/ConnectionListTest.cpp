/*
 * Works the list of saved connections by store calls, mouse gestures, row menus and drops, then
 * checks the rows shown, the stored records and the form beside it. The list follows the store, so
 * tests look rows up by record id or group name again after a change instead of keeping pointers.
 * Deletions ask first: the answer is queued on the prompter, and the question is handled once
 * events have run. Drops are mostly handed to the list directly, with the dragged row as their
 * source.
 */
#include "ConnectionViewFixture.h"
#include "support/WorkspaceTestAccess.h"

#include "support/SqliteFile.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using Kind = SavedConnectionRow::Kind;

// Gives the tests a readable picture of the list, a way to use a row's context menu, and a drop
// that needs no real drag.
class ConnectionListTest : public ConnectionViewTest {
protected:
    // The list as "kind:title (subtitle)" lines, top to bottom.
    QStringList shownRows()
    {
        QStringList lines;
        for (SavedConnectionRow *row : list().rows()) {
            // The kind comes first in each line because titles alone are ambiguous: a group may be
            // called "Ungrouped", like the section header.
            const char *kind = row->kind() == Kind::groupHeader       ? "group"
                               : row->kind() == Kind::ungroupedHeader ? "ungrouped"
                               : row->kind() == Kind::placeholder     ? "placeholder"
                                                                      : "row";
            // A row reads "row:A (/a.db)". The brackets are left out when there is no subtitle, as
            // in "placeholder:No connections yet".
            lines.append(QString::fromLatin1(kind) + QLatin1Char(':') + row->title()
                         + (row->subtitle().isEmpty() ? QString() : QStringLiteral(" (") + row->subtitle() + ')'));
        }
        return lines;
    }

    // Opens the row's menu, lists its entries and picks the one titled `choice` (none: closes it).
    QStringList useRowMenu(SavedConnectionRow *row, const QString &choice = QString())
    {
        QStringList titles;
        // Scheduled before the menu opens, since an open menu may run an event loop of its own and
        // hold up the code below. The callback then runs in that loop, or in processEvents() if
        // the menu returned at once. It fills titles by reference, so it has to run before this
        // method returns.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // With no menu open the list of titles stays empty, which a caller comparing entries
            // sees as a mismatch.
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                titles.append(action->text());
                // Makes the entry the current one, so that the Return key sent below triggers it
                // as it would for a keyboard user.
                if (action->text() == choice)
                    menu->setActiveAction(action);
            }
            if (choice.isEmpty())
                menu->close();
            else
                QTest::keyClick(menu, Qt::Key_Return);
        });
        // The event carries the row's centre twice, in the row's own coordinates and in screen
        // coordinates, because a menu is placed on the screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, row->rect().center(), row->mapToGlobal(row->rect().center()));
        QApplication::sendEvent(row, &event);
        QApplication::processEvents();
        return titles;
    }

    // A drag from `source` dropped on `target`, as the list receives it from one of its rows.
    bool dragOnto(SavedConnectionRow *source, SavedConnectionRow *target)
    {
        // A row that cannot be dragged gives no payload, and the result is then false without the
        // list being asked. The payload is owned here and outlives the drop call.
        const std::unique_ptr<QMimeData> payload = source->dragPayload();
        return payload && list().drop(payload.get(), source, target);
    }
};

TEST_F(ConnectionListTest, SectionsFollowGroupsAndUngroupedRecords)
{
    const SavedConnection a = saved("A", "/a.db");
    SavedConnection remote;
    remote.filePath = "/srv/app.db";
    // This record has no name and no host, so its row is titled with the file name and its
    // subtitle puts just the user before the path: "admin:/srv/app.db".
    remote.location = SavedConnection::Location::remoteSSH;
    remote.sshUser = "admin";
    vm->connections().saveConnection(remote);
    // With no groups the records stand alone; there is no Ungrouped header to set them apart from
    // anything.
    EXPECT_EQ(shownRows(), (QStringList{"row:A (/a.db)", "row:app.db (admin:/srv/app.db)"}));
    EXPECT_EQ(find<QLabel>("savedCountLabel")->text(), "2 saved");

    vm->connections().addConnectionGroup("Reports");
    vm->connections().setGroup(QStringLiteral("Reports"), a.id);
    // One group is enough to bring in the Ungrouped header for the remaining record. The count
    // uses the singular for 1.
    EXPECT_EQ(shownRows(), (QStringList{"group:Reports (1 connection)", "row:A (/a.db)", "ungrouped:Ungrouped (1 connection)",
                                        "row:app.db (admin:/srv/app.db)"}));
    vm->connections().setGroup(QStringLiteral("Reports"), remote.id);
    vm->connections().addConnectionGroup("Empty");
    // No record is left outside a group, so the Ungrouped section disappears. An empty group still
    // shows its header, with a placeholder beneath it.
    EXPECT_EQ(shownRows(), (QStringList{"group:Reports (2 connections)", "row:A (/a.db)",
                                        "row:app.db (admin:/srv/app.db)", "group:Empty (0 connections)",
                                        "placeholder:No connections yet"}));

    // Deleting the last group lists its records as plain rows again.
    vm->connections().deleteConnectionGroup("Reports");
    vm->connections().deleteConnectionGroup("Empty");
    // Deleting the groups keeps both records, in their original order.
    EXPECT_EQ(shownRows(), (QStringList{"row:A (/a.db)", "row:app.db (admin:/srv/app.db)"}));
}

TEST_F(ConnectionListTest, ClickingSelectsAndOnlyTheSelectedRowOffersDelete)
{
    const SavedConnection a = saved("A", "/a.db");
    const SavedConnection b = saved("B", "/b.db");
    SavedConnectionRow *rowA = list().connectionRow(a.id);
    SavedConnectionRow *rowB = list().connectionRow(b.id);
    EXPECT_FALSE(rowA->deleteButton()->isVisible());

    QTest::mouseClick(rowB, Qt::LeftButton);
    // Selecting has to load the record into the form as well, so the selection and the draft both
    // equal the stored record.
    EXPECT_EQ(screen().selectedSaved(), b);
    EXPECT_EQ(screen().draft(), b);
    EXPECT_TRUE(rowB->isSelected());
    EXPECT_TRUE(rowB->deleteButton()->isVisible());
    EXPECT_FALSE(rowA->deleteButton()->isVisible());
    EXPECT_EQ(rowB->deleteButton()->accessibleName(), "Delete saved file");

    // Asked first; cancelling keeps the record.
    prompter.questionAnswers.push_back(QStringLiteral("Cancel"));
    rowB->deleteButton()->click();
    // The question is put from the event loop and not inside the click, so events must run before
    // it is counted.
    QApplication::processEvents();
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.questions.last().title, "Delete this saved file?");
    EXPECT_EQ(prompter.questions.last().message, "Remove B from saved files?");
    ASSERT_EQ(prompter.questions.last().buttons.size(), 2);
    // The first button is marked as destructive, which sets the deletion apart from Cancel for
    // whoever presents the question.
    EXPECT_EQ(prompter.questions.last().buttons.at(0).role, Prompter::Button::Role::destructive);
    EXPECT_EQ(vm->connections().savedConnections().size(), 2);
}

TEST_F(ConnectionListTest, ARowIsSelectedOnReleaseUnlessThePressBecameADrag)
{
    const SavedConnection a = saved("A", "/a.db");
    // Read from the application and not written as a number, since the distance is a setting that
    // may vary.
    const int dragDistance = QApplication::startDragDistance();
    struct Case {
        int movedBy;
        bool selects;
    };
    // The limit itself already counts as a drag. If the distance were 10, a movement of 9 would
    // still select the row and one of 10 would not.
    for (const Case &c : {Case{0, true}, Case{dragDistance - 1, true}, Case{dragDistance, false}}) {
        SCOPED_TRACE(c.movedBy);
        // Clears the selection of the case before; otherwise the checks made after the press would
        // see the old one.
        screen().resetToNewConnection();
        SavedConnectionRow *row = list().connectionRow(a.id);
        const QPoint start = row->rect().center();
        QTest::mousePress(row, Qt::LeftButton, {}, start);
        // Nothing may happen on the press alone. Selecting there would replace the contents of the
        // form before it is known whether the user is dragging.
        EXPECT_FALSE(row->isSelected());
        EXPECT_FALSE(screen().selectedSaved());
        if (c.movedBy > 0)
            QTest::mouseMove(row, start + QPoint(c.movedBy, 0));
        QTest::mouseRelease(row, Qt::LeftButton, {}, start + QPoint(c.movedBy, 0));
        EXPECT_EQ(row->isSelected(), c.selects);
        // Compares with the whole record when a selection is expected, and with nothing at all
        // when the press became a drag.
        EXPECT_EQ(screen().selectedSaved(), c.selects ? std::optional<SavedConnection>(a) : std::nullopt);
        EXPECT_EQ(screen().draft() == a, c.selects);
    }
}

TEST_F(ConnectionListTest, DraggingARowIntoAGroupKeepsTheSelectionAndTheForm)
{
    vm->connections().addConnectionGroup("G");
    const SavedConnection dragged = saved("dragged", "/d.db");
    const SavedConnection other = saved("other", "/o.db");
    struct Case {
        const char *name;
        std::function<void()> before;
    };
    // The two starting points differ in what could be lost: in the first, text typed into an
    // unsaved form; in the second, the selection of a different record.
    const Case cases[] = {
        {"nothing selected, the new form edited", [&] { field("nameField")->setText("typed"); }},
        {"another record selected", [&] { screen().selectConnection(other); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the record in "G", so it is taken out again; otherwise the drop
        // would have nothing to change.
        vm->connections().setGroup(std::nullopt, dragged.id);
        screen().resetToNewConnection();
        c.before();
        const std::optional<SavedConnection> selectedBefore = screen().selectedSaved();
        const SavedConnection draftBefore = screen().draft();

        SavedConnectionRow *row = list().connectionRow(dragged.id);
        const QPoint start = row->rect().center();
        // Two pixels beyond the limit, so the movement clearly counts as a drag and the release
        // must not select the row.
        const QPoint end = start + QPoint(QApplication::startDragDistance() + 2, 0);
        QTest::mousePress(row, Qt::LeftButton, {}, start);
        QTest::mouseMove(row, end);
        QTest::mouseRelease(row, Qt::LeftButton, {}, end);
        // The mouse events above show that the gesture selects nothing. The drop is then delivered
        // by hand, so no real drag has to run.
        EXPECT_TRUE(dragOnto(row, list().groupHeader("G")));

        EXPECT_EQ(vm->connections().savedConnections().first().group, "G");
        // Looked up again, because the row now sits under another header and the earlier pointer
        // may be out of date.
        ASSERT_TRUE(list().connectionRow(dragged.id));
        EXPECT_FALSE(list().connectionRow(dragged.id)->isSelected());
        EXPECT_EQ(screen().selectedSaved(), selectedBefore);
        // The moved record is not the one in the form, so there is no reason to reload it, and
        // "typed" must survive.
        EXPECT_EQ(screen().draft(), draftBefore);
    }
}

TEST_F(ConnectionListTest, DeletingTheSelectedRecordStartsAFreshForm)
{
    // The name is made of spaces, so the question has to fall back on the file name, "x.db".
    const SavedConnection a = saved("   ", "/data/x.db");
    screen().selectConnection(a);
    // Makes the form differ from the stored record, so the empty host checked at the end shows
    // that the edit was dropped too.
    field("hostField")->setText("edited");
    // Kept to tell a new record from a cleared one. If the id stayed the same, a later save could
    // be taken for the deleted record.
    const QUuid before = screen().draft().id;

    prompter.questionAnswers.push_back(QStringLiteral("Delete"));
    screen().requestConnectionDelete(a);
    QApplication::processEvents();
    EXPECT_EQ(prompter.questions.last().message, "Remove x.db from saved files?");
    EXPECT_TRUE(vm->connections().savedConnections().isEmpty());
    EXPECT_FALSE(screen().selectedSaved());
    EXPECT_NE(screen().draft().id, before);
    EXPECT_EQ(screen().draft().sshHost, "");
    EXPECT_FALSE(screen().testResult());
}

TEST_F(ConnectionListTest, DeletingAnotherRecordReloadsTheSelectedOne)
{
    const SavedConnection a = saved("A", "/a.db");
    const SavedConnection b = saved("B", "/b.db");
    screen().selectConnection(a);
    field("nameField")->setText("unsaved edit");
    prompter.questionAnswers.push_back(QStringLiteral("Delete"));
    screen().requestConnectionDelete(b);
    QApplication::processEvents();
    EXPECT_EQ(vm->connections().savedConnections(), QList<SavedConnection>{a});
    // The selected record is loaded from the store again, so "unsaved edit" is lost although a
    // different record was deleted.
    EXPECT_EQ(screen().draft(), a);

    // With nothing selected the form keeps its edits.
    screen().resetToNewConnection();
    field("nameField")->setText("typed");
    prompter.questionAnswers.push_back(QStringLiteral("Delete"));
    screen().requestConnectionDelete(a);
    QApplication::processEvents();
    // With no selection there is no stored record to reload, so deleting leaves the typed name in
    // place.
    EXPECT_EQ(screen().draft().name, "typed");
}

TEST_F(ConnectionListTest, DeletingAGroupAsksAndUngroupsItsRecords)
{
    vm->connections().addConnectionGroup("Reports");
    vm->connections().addConnectionGroup("Other");
    // The stored record and the unsaved form below both name the group, so its removal has to be
    // carried through to both.
    saved("A", "/a.db", "Reports");
    // An unsaved form that names the group.
    button("groupPickerButton")->click();
    QWidget *popover = QApplication::activePopupWidget();
    ASSERT_TRUE(popover);
    for (QPushButton *row : popover->findChildren<QPushButton *>("groupPickerRow")) {
        if (row->accessibleName() == "Reports")
            row->click();
    }
    // Stops here if no row matched, since the later check for an empty group would otherwise pass
    // without proving anything.
    ASSERT_EQ(screen().draft().group, "Reports");
    SavedConnectionRow *header = list().groupHeader("Reports");
    ASSERT_TRUE(header);
    // A group header shows its delete button at once, unlike a record's row, which has to be
    // selected first.
    EXPECT_TRUE(header->deleteButton()->isVisible());
    // The one record is in "Reports", so there is nothing to list as ungrouped until the group is
    // deleted.
    EXPECT_FALSE(list().ungroupedHeader());

    prompter.questionAnswers.push_back(QStringLiteral("Cancel"));
    header->deleteButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(prompter.questions.last().title, "Delete this group?");
    EXPECT_EQ(prompter.questions.last().message, "Delete Reports? Saved files in that group will be moved to Ungrouped.");
    // Cancelling must leave the groups alone, which is also why the same header can be clicked
    // again below.
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"Reports", "Other"}));

    prompter.questionAnswers.push_back(QStringLiteral("Delete Group"));
    header->deleteButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(vm->connections().connectionGroups(), QStringList{"Other"});
    // The record outlives its group and is just moved out of it, which brings the Ungrouped header
    // back.
    EXPECT_EQ(vm->connections().savedConnections().first().group, "");
    // The form was never saved, yet it must not keep a group that no longer exists.
    EXPECT_EQ(screen().draft().group, "");
    EXPECT_TRUE(list().ungroupedHeader());
}

TEST_F(ConnectionListTest, RowMenuDuplicatesRemovesFromGroupAndDeletes)
{
    vm->connections().addConnectionGroup("G");
    const SavedConnection sales = saved("Sales", "/s.db", "G");
    // Takes the name a first copy of "Sales" would get, so the duplicate has to be numbered:
    // "Sales Copy 2".
    saved("Sales Copy", "/s2.db");
    const SavedConnection loose = saved("Loose", "/l.db");

    // A record outside a group gets no "Remove from Group" entry, as it would have nothing to do.
    EXPECT_EQ(useRowMenu(list().connectionRow(loose.id)),
              (QStringList{"Duplicate File Shortcut", "Delete File Shortcut"}));
    EXPECT_EQ(useRowMenu(list().connectionRow(sales.id), "Duplicate File Shortcut"),
              (QStringList{"Duplicate File Shortcut", "Remove from Group", "Delete File Shortcut"}));
    ASSERT_EQ(vm->connections().savedConnections().size(), 4);
    // The copy goes to the end of the store. It keeps the group and path of its source but has an
    // id of its own, so the two can be edited and deleted separately.
    const SavedConnection copy = vm->connections().savedConnections().last();
    EXPECT_EQ(copy.name, "Sales Copy 2");
    EXPECT_NE(copy.id, sales.id);
    EXPECT_EQ(copy.group, "G");
    EXPECT_EQ(copy.filePath, "/s.db");
    // The copy becomes the selection and fills the form, so that it can be changed straight away.
    EXPECT_EQ(screen().selectedSaved(), copy);
    EXPECT_EQ(screen().draft(), copy);

    useRowMenu(list().connectionRow(copy.id), "Remove from Group");
    EXPECT_EQ(vm->connections().savedConnections().last().group, "");
    EXPECT_EQ(screen().draft().group, ""); // the form follows the stored record

    prompter.questionAnswers.push_back(QStringLiteral("Delete"));
    useRowMenu(list().connectionRow(loose.id), "Delete File Shortcut");
    // Deleting from the menu asks the same question as the row's button, so an answer is queued
    // and events have to run.
    QApplication::processEvents();
    EXPECT_EQ(prompter.questions.last().message, "Remove Loose from saved files?");
    // Three records and one copy made four, and the deletion leaves three.
    EXPECT_EQ(vm->connections().savedConnections().size(), 3);
}

TEST_F(ConnectionListTest, DoubleClickOpensUnlessTheTabIsLoading)
{
    const QString file = path("open.db");
    // The file must be a real database, because the second half of the test opens it.
    SqliteFile::run(file, "CREATE TABLE t(x);");
    const SavedConnection record = saved("Open me", file);
    SavedConnectionRow *row = list().connectionRow(record.id);

    WorkspaceTestAccess::setIsLoading(*vm, true);
    QTest::mouseDClick(row, Qt::LeftButton);
    // Gives an opening that was started by mistake the chance to run before the connection is
    // checked.
    QApplication::processEvents();
    EXPECT_FALSE(vm->isConnected());
    WorkspaceTestAccess::setIsLoading(*vm, false);

    // The row is fetched again, since the earlier pointer may not have outlived the change of
    // loading state.
    QTest::mouseDClick(list().connectionRow(record.id), Qt::LeftButton);
    EXPECT_EQ(screen().selectedSaved(), record);
    // Waits for the loading to end as well as for the connection, so nothing is still under way
    // when the test finishes.
    waitUntil([&] { return vm->isConnected() && !vm->isLoading(); });
    EXPECT_EQ(vm->currentConnectionConfig(), record);
}

TEST_F(ConnectionListTest, DropsMoveRecordsAndReorderGroups)
{
    for (const char *group : {"A", "B", "C"})
        vm->connections().addConnectionGroup(group);
    const SavedConnection inA = saved("in A", "/a.db", "A");
    const SavedConnection loose = saved("loose", "/l.db");
    const auto groups = [&] { return vm->connections().connectionGroups(); };

    struct GroupCase {
        const char *dragged;
        // A function and not a pointer, because a move can replace the rows. The target is looked
        // up when its case runs.
        std::function<SavedConnectionRow *()> target;
        QStringList expected;
    };
    // The cases build on one another, starting from A, B, C. A dragged group takes the place just
    // before the target's group: A onto C gives B, A, C. Then C onto B gives C, B, A, and C onto A
    // gives B, C, A. A record's row stands for its group, so B onto the row in A gives C, B, A.
    const GroupCase groupCases[] = {
        {"A", [&] { return list().groupHeader("C"); }, {"B", "A", "C"}},
        {"C", [&] { return list().groupHeader("B"); }, {"C", "B", "A"}},
        {"C", [&] { return list().groupHeader("A"); }, {"B", "C", "A"}},
        {"B", [&] { return list().groupHeader("B"); }, {"B", "C", "A"}},           // onto itself
        {"B", [&] { return list().connectionRow(inA.id); }, {"C", "B", "A"}},      // onto a row of A
        {"B", [&] { return list().ungroupedHeader(); }, {"C", "B", "A"}},          // not onto Ungrouped
        {"B", [&] { return list().connectionRow(loose.id); }, {"C", "B", "A"}},    // nor an ungrouped row
    };
    for (const GroupCase &c : groupCases) {
        SCOPED_TRACE(c.dragged);
        SavedConnectionRow *target = c.target();
        ASSERT_TRUE(target);
        // The drop is accepted even when the order stays the same, as with a group dropped on
        // itself or on the Ungrouped section.
        EXPECT_TRUE(dragOnto(list().groupHeader(c.dragged), target));
        EXPECT_EQ(groups(), c.expected);
        // A finished drop must leave no row marked as the target, whether or not something moved.
        EXPECT_EQ(screen().hoveredDropTarget(), std::nullopt);
    }

    // Rows join the group of whatever they are dropped on.
    const SavedConnection extra = saved("extra", "/e.db");
    // Finds the record by id, so a change of order does not matter. The odd text for a missing
    // record keeps it apart from an empty group.
    const auto groupOf = [&](const QUuid &id) {
        for (const SavedConnection &connection : vm->connections().savedConnections()) {
            if (connection.id == id)
                return connection.group;
        }
        return QStringLiteral("<gone>");
    };
    screen().selectConnection(inA);
    field("nameField")->setText("unsaved");
    // "B" holds no records yet, so its placeholder is there to be dropped on, and it counts as the
    // group itself.
    EXPECT_TRUE(dragOnto(list().connectionRow(inA.id), list().placeholder("B")));
    EXPECT_EQ(groupOf(inA.id), "B");
    // Here the moved record is the selected one, so the form takes it from the store again and
    // "unsaved" is lost. When another record is dragged, the form is left alone.
    EXPECT_EQ(screen().draft().name, "in A"); // the form was reloaded from the store
    // The row of the first record is now in "B", and the dropped record takes that group from it.
    EXPECT_TRUE(dragOnto(list().connectionRow(loose.id), list().connectionRow(inA.id)));
    EXPECT_EQ(groupOf(loose.id), "B");
    EXPECT_TRUE(dragOnto(list().connectionRow(loose.id), list().groupHeader("C")));
    EXPECT_EQ(groupOf(loose.id), "C");
    // The Ungrouped header exists at this point just because "extra" is in no group; the two other
    // records both have one.
    EXPECT_TRUE(dragOnto(list().connectionRow(inA.id), list().ungroupedHeader()));
    EXPECT_EQ(groupOf(inA.id), "");
    EXPECT_TRUE(dragOnto(list().connectionRow(loose.id), list().connectionRow(extra.id)));
    EXPECT_EQ(groupOf(loose.id), "");
    // Moving records between groups must not disturb the order the group drags ended with.
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"C", "B", "A"}));
}

TEST_F(ConnectionListTest, OnlyTheListsOwnDragsAreTaken)
{
    vm->connections().addConnectionGroup("Ungrouped"); // a group may carry the section's name
    vm->connections().addConnectionGroup("Other");
    const SavedConnection record = saved("r", "/r.db");
    SavedConnectionRow *row = list().connectionRow(record.id);
    SavedConnectionRow *section = list().ungroupedHeader();
    SavedConnectionRow *namedUngrouped = list().groupHeader("Ungrouped");
    ASSERT_TRUE(section && namedUngrouped);

    // The Ungrouped header and placeholders carry nothing; the group called Ungrouped does.
    EXPECT_FALSE(section->dragPayload());
    EXPECT_FALSE(list().placeholder("Other")->dragPayload());
    // The two headers show the same title, so a drop must be told apart by id. Matching on the
    // title would confuse the section with the group.
    EXPECT_NE(section->dropID(), namedUngrouped->dropID());
    EXPECT_TRUE(dragOnto(row, namedUngrouped));
    EXPECT_EQ(vm->connections().savedConnections().first().group, "Ungrouped");
    EXPECT_TRUE(dragOnto(list().connectionRow(record.id), list().groupHeader("Other")));
    // Dropping "Other" on the first group puts it in front, so Ungrouped, Other becomes Other,
    // Ungrouped.
    EXPECT_TRUE(dragOnto(list().groupHeader("Other"), list().groupHeader("Ungrouped")));
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"Other", "Ungrouped"}));

    // From outside the list: no source, another widget's source, or plain text.
    const std::unique_ptr<QMimeData> payload = list().connectionRow(record.id)->dragPayload();
    QWidget stranger;
    // The payload is a genuine one in this call and the next, so the source alone decides: no
    // source, or a widget outside the list, is refused.
    EXPECT_FALSE(list().drop(payload.get(), nullptr, list().groupHeader("Ungrouped")));
    EXPECT_FALSE(list().drop(payload.get(), &stranger, list().groupHeader("Ungrouped")));
    QMimeData text;
    // The reverse case: the source is a row of the list, but the id comes as plain text instead of
    // the list's own data format.
    text.setText(record.id.toString(QUuid::WithoutBraces));
    EXPECT_FALSE(list().drop(&text, list().connectionRow(record.id), list().groupHeader("Ungrouped")));
    EXPECT_EQ(vm->connections().savedConnections().first().group, "Other");

    // A real drop event from another program has no source in this application.
    SavedConnectionRow *target = list().groupHeader("Ungrouped");
    QWidget *content = list().widget();
    // The events below go to the widget inside the scroll area, so the header's centre is
    // converted to that widget's coordinates.
    const QPointF at = target->mapTo(content, target->rect().center());
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(content, &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Sent although the drag was already refused on entry, so the drop handler has to make the
    // check itself.
    QDropEvent dropped(at, Qt::MoveAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(content, &dropped);
    EXPECT_FALSE(dropped.isAccepted());
    EXPECT_EQ(vm->connections().savedConnections().first().group, "Other");
    EXPECT_EQ(vm->connections().connectionGroups(), (QStringList{"Other", "Ungrouped"}));
}

TEST_F(ConnectionListTest, ErrorAlertShowsTheTextAndItsDismissalClearsIt)
{
    // The screen has to exist before the error is set, so that it is there to react to the change.
    screen();
    prompter.questionAnswers.push_back(std::nullopt); // dismissed without a button
    vm->setErrorMessage(QStringLiteral("Connection failed: <b>no</b> & more"));
    QApplication::processEvents();
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.questions.last().title, "Error");
    // The text reaches the prompter exactly as it was set, with its tags neither removed nor
    // escaped.
    EXPECT_EQ(prompter.questions.last().message, "Connection failed: <b>no</b> & more");
    ASSERT_EQ(prompter.questions.last().buttons.size(), 1);
    EXPECT_EQ(prompter.questions.last().buttons.first().title, "OK");
    // Dismissing the alert clears the stored message, so it is not shown a second time when the
    // screen comes back.
    EXPECT_EQ(vm->errorMessage(), std::nullopt);

    // A later failure shows again; a screen in the background waits until it is shown.
    screen().hide();
    vm->setErrorMessage(QStringLiteral("second"));
    QApplication::processEvents();
    // Still one question: the hidden screen holds the message back instead of raising an alert
    // over something else.
    EXPECT_EQ(prompter.questions.size(), 1);
    screen().show();
    QApplication::processEvents();
    // Showing the screen brings up the waiting message. No answer is queued this time, and the
    // error is still cleared.
    ASSERT_EQ(prompter.questions.size(), 2);
    EXPECT_EQ(prompter.questions.last().message, "second");
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
}

} // namespace
