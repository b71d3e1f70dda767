/*
 * Builds the widgets of the connection screen and ties the form to m_draft, the record it edits.
 * The list column and the form area are built separately; the form area puts header, body and
 * footer into one card and then calls connectFormEdits, which needs their fields to exist. From
 * then on a signal from a field writes into m_draft and calls updateForm, so state flows from
 * widget to record and back to the widgets. Signals that also fire when code sets a value check
 * m_updatingForm first, so such a change is not taken for an edit by the user.
 */
#include "views/connection/ConnectionView.h"

#include "views/common/BusyIndicator.h"
#include "views/common/PlainTexts.h"
#include "viewmodel/AppViewModel.h"
#include "views/connection/ConnectionColors.h"
#include "views/connection/ConnectionPickers.h"
#include "views/connection/ConnectionRules.h"
#include "views/connection/ConnectionStyle.h"
#include "views/connection/ConnectionSurfaces.h"
#include "views/connection/InlineHelpButton.h"
#include "views/connection/Popover.h"
#include "views/connection/SavedConnectionList.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ConnectionStyle;
using ConnectionSurfaces::Card;
using ConnectionSurfaces::ColorDotButton;
using ConnectionSurfaces::Divider;
using ConnectionSurfaces::FieldBox;
using ConnectionSurfaces::FormArea;

namespace {

// Makes a button with an 11-pixel caption that goes beside a field. The object name is read as
// Latin-1, so it must be a plain literal; it also tells apart buttons that share a caption.
QPushButton *smallButton(const QString &title, const char *objectName, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAccessibleName(title);
    // In a dialog an auto-default button takes Return for itself; here Return is left to the
    // shortcuts set up in buildFormArea.
    button->setAutoDefault(false);
    // Starts from the button's own font, so only the size changes and the family stays.
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    return button;
}

// Makes a line edit for use inside fieldRow. The parent may be null: the layout of the row's box
// then adopts the field, as it does for the SSH username and the remote path.
QLineEdit *plainField(const QString &placeholder, const QString &accessibleName, const char *objectName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    // The field sits in a FieldBox, so a frame of its own would be a second one inside it.
    field->setFrame(false);
    return field;
}

} // namespace

// ---- Building ----

QWidget *ConnectionView::buildColumn()
{
    // Starts as a child of the view, but adding it to sideLayout below moves it under the returned
    // widget. The member points to the column alone, without the divider next to it.
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("savedConnectionsColumn"));
    m_column->setAutoFillBackground(true);
    m_column->setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(m_column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(m_column);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 10, 12, 10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = PlainTexts::label(QStringLiteral("SQLite Connections"), header);
    title->setFont(headline(font()));
    m_savedCountLabel = PlainTexts::label(QString(), header);
    m_savedCountLabel->setObjectName(QStringLiteral("savedCountLabel"));
    m_savedCountLabel->setFont(footnote(font()));
    // The list holds plain pointers and several builders add to it, so a label put here has to
    // live as long as the view; deleting one by itself would leave a dangling entry.
    m_secondaryLabels.append(m_savedCountLabel);
    titles->addWidget(title);
    titles->addWidget(m_savedCountLabel);
    headerLayout->addLayout(titles);
    headerLayout->addStretch(1);

    // These buttons have no caption, so the help text serves as both tool tip and accessible name;
    // without it a screen reader would have nothing to read out.
    const auto headerButton = [header](const QString &help, const char *objectName) {
        auto *button = new QToolButton(header);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setAutoRaise(true);
        button->setFixedSize(28, 28);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(help);
        button->setAccessibleName(help);
        return button;
    };
    m_newGroupButton = headerButton(QStringLiteral("New group"), "newGroupButton");
    m_newFileButton = headerButton(QStringLiteral("New file shortcut"), "newFileShortcutButton");
    headerLayout->addWidget(m_newGroupButton);
    headerLayout->addWidget(m_newFileButton);
    // The lambda is needed to pass the target: a group made from this button does not touch the
    // form's record, while the button in the form passes draft.
    connect(m_newGroupButton, &QToolButton::clicked, this, [this] { beginNewGroup(NewGroupTarget::sidebar); });
    connect(m_newFileButton, &QToolButton::clicked, this, &ConnectionView::resetToNewConnection);

    layout->addWidget(header);
    layout->addWidget(new Divider(m_column));
    m_list = new SavedConnectionList(m_column);
    // The stretch gives the list all the height that the header and the divider leave over.
    layout->addWidget(m_list, 1);

    // The column and the divider that separates it from the form.
    auto *side = new QWidget(this);
    auto *sideLayout = new QHBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(0);
    sideLayout->addWidget(m_column);
    sideLayout->addWidget(new Divider(side, Qt::Vertical));
    return side;
}

// Builds the area and the card in it, then wires the form. The members are set in a fixed order:
// m_card before the header, body and footer, which use it as parent, and all three before
// connectFormEdits.
QWidget *ConnectionView::buildFormArea()
{
    auto *area = new FormArea(this);
    m_formArea = area;
    m_formArea->setObjectName(QStringLiteral("connectionFormArea"));
    // No layout is set on the area here that would move the card, so the view watches the area's
    // events, such as a resize, through its own eventFilter.
    m_formArea->installEventFilter(this);

    auto *card = new Card(m_formArea);
    m_card = card;
    // Set through the local pointer, because m_formArea is a plain QWidget and has no such member.
    area->card = card;
    m_card->setObjectName(QStringLiteral("connectionCard"));
    auto *cardLayout = new QVBoxLayout(m_card);
    // Keeps one pixel free on each side, so the header, body and footer do not cover the card's
    // edge.
    cardLayout->setContentsMargins(1, 1, 1, 1);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(buildHeader());
    cardLayout->addWidget(new Divider(m_card));
    // Only the body stretches: when the card gets lower, the fields scroll while the header and
    // the buttons in the footer stay in view.
    cardLayout->addWidget(buildBody(), 1);
    cardLayout->addWidget(new Divider(m_card));
    cardLayout->addWidget(buildFooter());

    // The card is placed by hand (updateCardHeight): its height follows the area, and must
    // not in turn hold the window at the card's preferred height.
    m_formArea->setMinimumSize(0, 0);

    // Return opens the form's file, but only while Open could be pressed.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Qt reports the main Return key and the keypad's Enter as different keys, so each gets a
        // shortcut. The context limits them to a focus inside the card; Return pressed in the
        // saved list does not open the form's file.
        auto *shortcut = new QShortcut(QKeySequence(key), m_card, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Return in an open popover belongs to the popover.
            if (m_openButton->isEnabled() && !QApplication::activePopupWidget())
                openDraft();
        });
    }

    // Comes last because it connects to widgets the builders above create; with a null sender Qt
    // makes no connection and edits would never reach m_draft.
    connectFormEdits();
    return m_formArea;
}

// Builds the title line of the card. The icon, subtitle and badge start out empty, and only the
// space for them is settled here.
QWidget *ConnectionView::buildHeader()
{
    auto *header = new QWidget(m_card);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);
    m_headerIcon = new QLabel(header);
    m_headerIcon->setFixedSize(36, 36);
    layout->addWidget(m_headerIcon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *title = PlainTexts::label(QStringLiteral("SQLite Tindle"), header);
    title->setFont(headline(font()));
    m_headerSubtitle = PlainTexts::label(QString(), header);
    m_headerSubtitle->setObjectName(QStringLiteral("formSubtitle"));
    m_headerSubtitle->setFont(subheadline(font()));
    m_secondaryLabels.append(m_headerSubtitle);
    titles->addWidget(title);
    titles->addWidget(m_headerSubtitle);
    layout->addLayout(titles);
    layout->addStretch(1);
    m_fileBadge = PlainTexts::label(QString(), header);
    m_fileBadge->setObjectName(QStringLiteral("fileBadge"));
    m_fileBadge->setFont(caption(font(), QFont::Medium));
    // Caps the badge, so a long text in it cannot squeeze the titles or widen the card.
    m_fileBadge->setMaximumWidth(180);
    layout->addWidget(m_fileBadge);
    return header;
}

// Puts a caption above a boxed input. The content is what goes into the box, the buddy is the
// widget the caption names: for the name row the content holds the field and the colour button,
// and the buddy is the field alone. A row with a single field passes it for both. The returned row
// has no parent yet, so the caller must add it to a layout, which takes it over.
QWidget *ConnectionView::fieldRow(const QString &title, QWidget *content, QWidget *buddy)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *label = PlainTexts::label(title, row);
    label->setFont(caption(font(), QFont::Medium));
    label->setBuddy(buddy);
    m_secondaryLabels.append(label);
    layout->addWidget(label);
    auto *box = new FieldBox(row);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(9, 7, 9, 7);
    boxLayout->addWidget(content);
    layout->addWidget(box);
    return row;
}

// Builds the scrolling middle of the card, top to bottom in the order shown. Rows are made without
// a parent and adopted by the layout; the body itself belongs to the scroll area from setWidget
// on.
QWidget *ConnectionView::buildBody()
{
    m_bodyScroll = new QScrollArea(m_card);
    m_bodyScroll->setObjectName(QStringLiteral("connectionFormBody"));
    m_bodyScroll->setFrameShape(QFrame::NoFrame);
    // Tab moves between the fields inside; the area that scrolls them is no stop of its own,
    // which a screen reader would announce with no name.
    m_bodyScroll->setFocusPolicy(Qt::NoFocus);
    // Makes the body follow the width of the viewport. With the horizontal bar off, a body kept at
    // its own preferred width could be cut off at the side with no way to reach the rest.
    m_bodyScroll->setWidgetResizable(true);
    m_bodyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bodyScroll->setBackgroundRole(QPalette::Window);
    auto *body = new QWidget;
    body->setBackgroundRole(QPalette::Window);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    // Name and colour
    auto *nameContent = new QWidget;
    auto *nameLayout = new QHBoxLayout(nameContent);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(10);
    m_nameField = plainField(QStringLiteral("My SQLite File"), QStringLiteral("Name"), "nameField", nameContent);
    // Takes a function instead of a colour: each call reads m_draft.colorTag as it is then, so
    // there is no second copy to keep in step when the tag changes.
    m_colorButton = new ColorDotButton([this] { return colorFromHex(colorHex(m_draft.colorTag)); }, nameContent);
    m_colorButton->setObjectName(QStringLiteral("colorTagButton"));
    m_colorButton->setToolTip(QStringLiteral("File Color"));
    nameLayout->addWidget(m_nameField, 1);
    nameLayout->addWidget(m_colorButton);
    layout->addWidget(fieldRow(QStringLiteral("Name"), nameContent, m_nameField));

    // Group
    auto *groupContent = new QWidget;
    auto *groupLayout = new QHBoxLayout(groupContent);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(8);
    // The button has no text of its own; an icon, the group name and a chevron are laid out inside
    // it as labels.
    m_groupButton = new QPushButton(groupContent);
    m_groupButton->setObjectName(QStringLiteral("groupPickerButton"));
    m_groupButton->setFlat(true);
    m_groupButton->setAutoDefault(false);
    // QPushButton works out its preferred size from its own text and icon, not from a layout
    // inside it, so the height for the labels is set by hand.
    m_groupButton->setMinimumHeight(22);
    m_groupButton->setCursor(Qt::PointingHandCursor);
    m_groupButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *groupButtonLayout = new QHBoxLayout(m_groupButton);
    groupButtonLayout->setContentsMargins(2, 0, 2, 0);
    groupButtonLayout->setSpacing(8);
    m_groupIcon = new QLabel(m_groupButton);
    m_groupText = PlainTexts::label(QString(), m_groupButton);
    m_groupText->setObjectName(QStringLiteral("groupPickerText"));
    // Needs the namespace in front: inside a member function the plain name font finds
    // QWidget::font() and not the helper.
    m_groupText->setFont(ConnectionStyle::font(font(), 12, QFont::Medium));
    m_groupChevron = new QLabel(m_groupButton);
    // Mouse events pass through the labels to the button, so a click or hover on the icon, the
    // name or the chevron counts as one on the button.
    for (QLabel *label : {m_groupIcon, m_groupText, m_groupChevron})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    groupButtonLayout->addWidget(m_groupIcon);
    groupButtonLayout->addWidget(m_groupText, 1);
    groupButtonLayout->addSpacing(8);
    groupButtonLayout->addWidget(m_groupChevron);
    m_newGroupFormButton = new QToolButton(groupContent);
    m_newGroupFormButton->setObjectName(QStringLiteral("newGroupFormButton"));
    m_newGroupFormButton->setAutoRaise(true);
    m_newGroupFormButton->setFixedSize(28, 28);
    m_newGroupFormButton->setToolTip(QStringLiteral("New group"));
    m_newGroupFormButton->setAccessibleName(QStringLiteral("New group"));
    groupLayout->addWidget(m_groupButton, 1);
    groupLayout->addWidget(m_newGroupFormButton);
    layout->addWidget(fieldRow(QStringLiteral("Group"), groupContent, m_groupButton));

    // Location
    auto *locationContent = new QWidget;
    locationContent->setAccessibleName(QStringLiteral("Location"));
    auto *locationLayout = new QHBoxLayout(locationContent);
    locationLayout->setContentsMargins(0, 0, 0, 0);
    locationLayout->setSpacing(0);
    m_localButton = new QPushButton(QStringLiteral("Local File"), locationContent);
    m_localButton->setObjectName(QStringLiteral("localLocationButton"));
    m_remoteButton = new QPushButton(QStringLiteral("Remote SSH"), locationContent);
    m_remoteButton->setObjectName(QStringLiteral("remoteLocationButton"));
    // A button group is exclusive by default: checking one button unchecks the other, and a click
    // on the checked one leaves it checked. Neither is checked at this point.
    auto *locationGroup = new QButtonGroup(locationContent);
    for (QPushButton *button : {m_localButton, m_remoteButton}) {
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setAccessibleName(button->text());
        locationGroup->addButton(button);
        locationLayout->addWidget(button, 1);
    }
    layout->addWidget(fieldRow(QStringLiteral("Location"), locationContent, m_localButton));
    layout->addWidget(new Divider(body));

    // A local file
    m_localRows = new QWidget(body);
    auto *localLayout = new QVBoxLayout(m_localRows);
    localLayout->setContentsMargins(0, 0, 0, 0);
    auto *pathContent = new QWidget;
    auto *pathLayout = new QHBoxLayout(pathContent);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    pathLayout->setSpacing(8);
    m_pathField = plainField(QStringLiteral("~/Data/app.sqlite"), QStringLiteral("SQLite File"), "pathField", pathContent);
    m_chooseFileButton = smallButton(QStringLiteral("Choose\u2026"), "chooseFileButton", pathContent);
    m_createButton = smallButton(QStringLiteral("Create\u2026"), "createDatabaseButton", pathContent);
    pathLayout->addWidget(m_pathField, 1);
    pathLayout->addWidget(m_chooseFileButton);
    pathLayout->addWidget(m_createButton);
    localLayout->addWidget(fieldRow(QStringLiteral("SQLite File"), pathContent, m_pathField));
    layout->addWidget(m_localRows);

    // A remote file
    m_remoteRows = new QWidget(body);
    auto *remoteLayout = new QVBoxLayout(m_remoteRows);
    remoteLayout->setContentsMargins(0, 0, 0, 0);
    remoteLayout->setSpacing(10);
    auto *hostContent = new QWidget;
    auto *hostLayout = new QHBoxLayout(hostContent);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    hostLayout->setSpacing(8);
    m_hostField = plainField(QStringLiteral("db.example.com"), QStringLiteral("SSH Host"), "hostField", hostContent);
    m_portField = plainField(QStringLiteral("Port"), QStringLiteral("Port"), "portField", hostContent);
    // The fixed width leaves the rest of the row to the host name, which is the longer of the two.
    m_portField->setFixedWidth(72);
    hostLayout->addWidget(m_hostField, 1);
    hostLayout->addWidget(m_portField);
    remoteLayout->addWidget(fieldRow(QStringLiteral("SSH Host"), hostContent, m_hostField));
    // Here the field itself is the row's content, so it needs no wrapper widget and is created
    // without a parent.
    m_userField = plainField(QStringLiteral("ubuntu"), QStringLiteral("SSH Username"), "userField", nullptr);
    remoteLayout->addWidget(fieldRow(QStringLiteral("SSH Username"), m_userField, m_userField));
    auto *identityContent = new QWidget;
    auto *identityLayout = new QHBoxLayout(identityContent);
    identityLayout->setContentsMargins(0, 0, 0, 0);
    identityLayout->setSpacing(8);
    m_identityField = plainField(QStringLiteral("~/.ssh/id_ed25519 (optional)"), QStringLiteral("Identity File"),
                                 "identityField", identityContent);
    m_clearIdentityButton = new QToolButton(identityContent);
    m_clearIdentityButton->setObjectName(QStringLiteral("clearIdentityButton"));
    m_clearIdentityButton->setAutoRaise(true);
    m_clearIdentityButton->setFixedSize(20, 20);
    m_clearIdentityButton->setToolTip(QStringLiteral("Use SSH agent or default keys"));
    m_clearIdentityButton->setAccessibleName(QStringLiteral("Use SSH agent or default keys"));
    // Has the same caption as the button for the database file; the object name is what sets the
    // two apart in a lookup.
    m_chooseIdentityButton = smallButton(QStringLiteral("Choose\u2026"), "chooseIdentityButton", identityContent);
    identityLayout->addWidget(m_identityField, 1);
    identityLayout->addWidget(m_clearIdentityButton);
    identityLayout->addWidget(m_chooseIdentityButton);
    remoteLayout->addWidget(fieldRow(QStringLiteral("Identity File"), identityContent, m_identityField));
    m_remotePathField = plainField(QStringLiteral("/var/lib/my-app/app.sqlite"), QStringLiteral("Remote SQLite File"),
                                   "remotePathField", nullptr);
    remoteLayout->addWidget(fieldRow(QStringLiteral("Remote SQLite File"), m_remotePathField, m_remotePathField));
    m_remoteNote = PlainTexts::label(QStringLiteral("Uses a persistent SSH session and Python 3 on the remote host. "
                                             "Authentication uses the selected identity, your SSH agent, or default "
                                             "SSH keys."),
                              m_remoteRows);
    m_remoteNote->setWordWrap(true);
    m_remoteNote->setFont(caption(font()));
    m_secondaryLabels.append(m_remoteNote);
    remoteLayout->addWidget(m_remoteNote);
    layout->addWidget(m_remoteRows);

    layout->addWidget(buildSafetySection());

    // The outcome line of the last test or creation
    m_outcomeRow = new QWidget(body);
    m_outcomeRow->setObjectName(QStringLiteral("outcomeRow"));
    auto *outcomeLayout = new QHBoxLayout(m_outcomeRow);
    outcomeLayout->setContentsMargins(0, 2, 0, 0);
    outcomeLayout->setSpacing(6);
    m_outcomeIcon = new QLabel(m_outcomeRow);
    m_outcomeIcon->setFixedSize(14, 14);
    m_outcomeText = PlainTexts::label(QString(), m_outcomeRow);
    m_outcomeText->setObjectName(QStringLiteral("outcomeText"));
    // A long message wraps and makes the row taller instead of forcing the form wider, which
    // matters as the body cannot scroll sideways.
    m_outcomeText->setWordWrap(true);
    m_outcomeText->setFont(callout(font()));
    // Lets the user select the message and copy it.
    m_outcomeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Aligned to the top, so the icon stays beside the first line when the text wraps.
    outcomeLayout->addWidget(m_outcomeIcon, 0, Qt::AlignTop);
    outcomeLayout->addWidget(m_outcomeText, 1);
    layout->addWidget(m_outcomeRow);
    // Takes up the spare height, so the rows stay together at the top when the viewport is taller
    // than they are.
    layout->addStretch(1);

    // Called once the layout is in place: QScrollArea expects the widget's layout to be set before
    // the widget is handed over.
    m_bodyScroll->setWidget(body);
    return m_bodyScroll;
}

// Builds the two options and the row limit. The returned section has no parent until buildBody
// adds it to its layout.
QWidget *ConnectionView::buildSafetySection()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_safetyHeading = PlainTexts::label(QStringLiteral("Safety"), section);
    m_safetyHeading->setFont(caption(font(), QFont::Medium));
    m_secondaryLabels.append(m_safetyHeading);
    layout->addWidget(m_safetyHeading);

    const QFont optionFont = ConnectionStyle::font(font(), 12, QFont::Medium);
    auto *readOnlyRow = new QHBoxLayout;
    readOnlyRow->setSpacing(6);
    m_readOnlyBox = new QCheckBox(QStringLiteral("Open Read-Only"), section);
    m_readOnlyBox->setObjectName(QStringLiteral("readOnlyCheckBox"));
    m_readOnlyBox->setFont(optionFont);
    m_readOnlyBox->setToolTip(QStringLiteral("Open the SQLite file without write access."));
    m_readOnlyBox->setAccessibleName(QStringLiteral("Open Read-Only"));
    m_readOnlyHelp = new InlineHelpButton(QStringLiteral("Open the SQLite file without write access. Useful when another "
                                                         "process owns the file or you only need to inspect it."),
                                          section);
    m_readOnlyHelp->setObjectName(QStringLiteral("readOnlyHelpButton"));
    m_readOnlyHelp->setAccessibleName(QStringLiteral("About Open Read-Only"));
    readOnlyRow->addWidget(m_readOnlyBox);
    readOnlyRow->addWidget(m_readOnlyHelp);
    readOnlyRow->addStretch(1);
    layout->addLayout(readOnlyRow);

    // One string for the tool tip and the help button, so the two texts cannot drift apart.
    const QString safeguardsText =
        QStringLiteral("Preflight UPDATE, DELETE, and DROP statements before running them on this SQLite file.");
    auto *safeguardsRow = new QHBoxLayout;
    safeguardsRow->setSpacing(12);
    auto *safeguardsLabel = new QHBoxLayout;
    safeguardsLabel->setSpacing(6);
    m_safeguardsBox = new QCheckBox(QStringLiteral("Production Safeguards"), section);
    m_safeguardsBox->setObjectName(QStringLiteral("safeguardsCheckBox"));
    m_safeguardsBox->setFont(optionFont);
    m_safeguardsBox->setToolTip(safeguardsText);
    m_safeguardsBox->setAccessibleName(QStringLiteral("Production Safeguards"));
    m_safeguardsHelp = new InlineHelpButton(safeguardsText, section);
    m_safeguardsHelp->setObjectName(QStringLiteral("safeguardsHelpButton"));
    m_safeguardsHelp->setAccessibleName(QStringLiteral("About Production Safeguards"));
    safeguardsLabel->addWidget(m_safeguardsBox);
    safeguardsLabel->addWidget(m_safeguardsHelp);
    safeguardsRow->addLayout(safeguardsLabel);
    safeguardsRow->addStretch(1);
    m_rowLimitBox = new QSpinBox(section);
    m_rowLimitBox->setObjectName(QStringLiteral("rowLimitStepper"));
    m_rowLimitBox->setAccessibleName(QStringLiteral("Row limit"));
    // The spin box clamps what it is given: 0 becomes 1 and 250000 becomes 100000. Setting the
    // range also lifts the initial value from 0 to 1, which does not reach m_draft because
    // valueChanged is connected only later.
    m_rowLimitBox->setRange(1, 100000);
    m_rowLimitBox->setSingleStep(1);
    // The prefix is display only: a value of 500 shows as "Row limit: 500", while value() and
    // valueChanged still give 500.
    m_rowLimitBox->setPrefix(QStringLiteral("Row limit: "));
    m_rowLimitBox->setGroupSeparatorShown(false);
    m_rowLimitBox->setFont(optionFont);
    m_rowLimitBox->setMaximumWidth(220);
    // The box owns the effect, which can be reached again through graphicsEffect(). A new opacity
    // effect starts at 0.7, so the box looks dimmed until an opacity is set.
    m_rowLimitBox->setGraphicsEffect(new QGraphicsOpacityEffect(m_rowLimitBox));
    safeguardsRow->addWidget(m_rowLimitBox, 0, Qt::AlignRight);
    layout->addLayout(safeguardsRow);
    return section;
}

QWidget *ConnectionView::buildFooter()
{
    auto *footer = new QWidget(m_card);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(14, 10, 14, 10);
    // Created without a caption, unlike Save and Open, whose texts are fixed here.
    m_testButton = new QPushButton(footer);
    m_testButton->setObjectName(QStringLiteral("testButton"));
    m_spinner = new BusyIndicator(16, footer);
    m_spinner->setObjectName(QStringLiteral("busyIndicator"));
    m_spinner->setAccessibleName(QStringLiteral("Working"));
    m_saveButton = new QPushButton(QStringLiteral("Save"), footer);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_openButton = new QPushButton(QStringLiteral("Open"), footer);
    m_openButton->setObjectName(QStringLiteral("openButton"));
    // The shared minimum width gives short captions buttons of equal size; a longer caption still
    // widens its own button.
    for (QPushButton *button : {m_testButton, m_saveButton, m_openButton}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(64);
    }
    m_saveButton->setAccessibleName(QStringLiteral("Save"));
    m_openButton->setAccessibleName(QStringLiteral("Open"));
    layout->addWidget(m_testButton);
    layout->addWidget(m_spinner);
    layout->addStretch(1);
    layout->addWidget(m_saveButton);
    layout->addWidget(m_openButton);
    // Nothing here awaits the returned Task; the user sees the result in the form's outcome line.
    connect(m_testButton, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveDraft(); });
    connect(m_openButton, &QPushButton::clicked, this, &ConnectionView::openDraft);
    return footer;
}

// Connects every input to m_draft. The signals textChanged, toggled and valueChanged also fire
// when code sets a value, so their handlers return early while m_updatingForm is set; without
// that, filling the form would count as editing and call updateForm again from within. A button's
// clicked signal does not fire on setChecked, so those handlers need no such check.
void ConnectionView::connectFormEdits()
{
    // Serves all plain text fields: the pointer to member says which string of the record a field
    // edits. Typing "app" in the name field runs the handler three times and leaves m_draft.name
    // at "app".
    const auto edit = [this](QLineEdit *field, QString SavedConnection::*member) {
        connect(field, &QLineEdit::textChanged, this, [this, member](const QString &text) {
            if (m_updatingForm)
                return;
            // Stored exactly as typed, with no trimming.
            m_draft.*member = text;
            updateForm();
        });
    };
    edit(m_nameField, &SavedConnection::name);
    edit(m_pathField, &SavedConnection::filePath);
    // Shares filePath with the local field. The location handlers below do not clear it, so a path
    // typed for a local file is still in the record after a switch to remote.
    edit(m_remotePathField, &SavedConnection::filePath);
    edit(m_hostField, &SavedConnection::sshHost);
    edit(m_userField, &SavedConnection::sshUser);
    edit(m_identityField, &SavedConnection::sshIdentityFile);

    // The port reads and shows the user's number format; text that is no number leaves the
    // port as it was, and the field shows it again once editing ends.
    connect(m_portField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_updatingForm)
            return;
        bool ok = false;
        // In an English locale both "2222" and "2,222" give 2222. Each keystroke that leaves a
        // number is stored at once, so typing 2222 passes through 2, 22 and 222. Empty text fails
        // to parse: selecting 22 and deleting it keeps 22 in the record.
        const int port = QLocale().toInt(text.trimmed(), &ok);
        if (!ok)
            return;
        m_draft.sshPort = port;
        updateForm();
    });
    connect(m_portField, &QLineEdit::editingFinished, this, [this] {
        const QString shown = QLocale().toString(m_draft.sshPort);
        // Writes only when the text differs, because setText moves the cursor to the end and drops
        // the undo history. In an English locale "2222" is replaced by "2,222" here.
        if (m_portField->text() != shown) {
            // The flag keeps textChanged from parsing the same number back and running updateForm
            // when the record has not changed.
            m_updatingForm = true;
            m_portField->setText(shown);
            m_updatingForm = false;
        }
    });

    connect(m_localButton, &QPushButton::clicked, this, [this] {
        // A click on the location already in use changes nothing, so the outcome line stays.
        if (m_draft.location == SavedConnection::Location::local)
            return;
        m_draft.location = SavedConnection::Location::local;
        // The result was for a file in the other location. It has to go before updateForm runs, so
        // that the form is brought up to date without it.
        m_testResult.reset();
        updateForm();
    });
    connect(m_remoteButton, &QPushButton::clicked, this, [this] {
        if (m_draft.location == SavedConnection::Location::remoteSSH)
            return;
        m_draft.location = SavedConnection::Location::remoteSSH;
        m_testResult.reset();
        updateForm();
    });
    connect(m_readOnlyBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updatingForm)
            return;
        m_draft.isReadOnly = on;
        updateForm();
    });
    connect(m_safeguardsBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updatingForm)
            return;
        m_draft.productionSafeguardsEnabled = on;
        updateForm();
    });
    // The signal also fires while the user types: entering 500 stores 5, then 50, then 500, each
    // followed by updateForm.
    connect(m_rowLimitBox, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_updatingForm)
            return;
        m_draft.productionSafetyRowLimit = value;
        updateForm();
    });
    connect(m_clearIdentityButton, &QToolButton::clicked, this, [this] {
        // Clears the record and not the field; updateForm then carries the empty path over to the
        // widgets.
        m_draft.sshIdentityFile.clear();
        updateForm();
    });
    connect(m_chooseFileButton, &QPushButton::clicked, this, &ConnectionView::chooseDatabaseFile);
    connect(m_createButton, &QPushButton::clicked, this, &ConnectionView::chooseCreateLocation);
    connect(m_chooseIdentityButton, &QPushButton::clicked, this, &ConnectionView::chooseIdentityFile);
    connect(m_colorButton, &QToolButton::clicked, this, &ConnectionView::showColorPicker);
    connect(m_groupButton, &QPushButton::clicked, this, &ConnectionView::showGroupPicker);
    connect(m_newGroupFormButton, &QToolButton::clicked, this, [this] { beginNewGroup(NewGroupTarget::draft); });
}

// Opens the colour popover, or closes it when one exists. The member is a QPointer and turns null
// when the frame is destroyed, so a later click makes a new one with the tag the draft has by
// then.
void ConnectionView::showColorPicker()
{
    if (m_colorPopover) {
        m_colorPopover->close();
        return;
    }
    QFrame *frame = ConnectionPickers::colorPicker(m_colorButton, font(), palette(), m_draft.colorTag, this,
                                                   [this](SavedConnection::ConnectionColor color) {
                                                       m_draft.colorTag = color;
                                                       // Looks up the popover at the time of the pick, as
                                                       // the member is assigned only after colorPicker has
                                                       // returned, and checks it because the frame may be
                                                       // gone by then.
                                                       if (m_colorPopover)
                                                           m_colorPopover->close();
                                                       updateForm();
                                                   });
    // Assigned before the popover is shown, so that a pick or a second click on the button finds
    // it.
    m_colorPopover = frame;
    Popover::show(frame, m_colorButton);
}

// Works like showColorPicker, with a popover of its own. It needs a living view model: the group
// names are read from it and sorted on each opening, so a group added in the meantime is offered.
void ConnectionView::showGroupPicker()
{
    if (m_groupPopover) {
        m_groupPopover->close();
        return;
    }
    QFrame *frame = ConnectionPickers::groupPicker(m_groupButton, palette(), m_draft.group,
                                                   ConnectionRules::sortedGroupNames(m_vm->connections().connectionGroups()), this,
                                                   [this](const QString &group) {
                                                       // Changes only the form's record; the stored
                                                       // connection keeps its group until the draft is
                                                       // saved.
                                                       m_draft.group = group;
                                                       if (m_groupPopover)
                                                           m_groupPopover->close();
                                                       updateForm();
                                                   });
    m_groupPopover = frame;
    Popover::show(frame, m_groupButton);
}
