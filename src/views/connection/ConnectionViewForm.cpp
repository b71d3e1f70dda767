#include "views/connection/ConnectionView.h"

#include "views/common/BusyIndicator.h"
#include "views/common/PlainTexts.h"
#include "models/SettingsService.h"
#include "viewmodel/AppViewModel.h"
#include "views/connection/ConnectionColors.h"
#include "views/connection/ConnectionGlyphs.h"
#include "views/connection/ConnectionRules.h"
#include "views/connection/ConnectionStyle.h"
#include "views/connection/InlineHelpButton.h"
#include "views/connection/Popover.h"
#include "views/connection/SavedConnectionList.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ConnectionStyle;

namespace {

QString rgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

void setTextIfDifferent(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

// The form area: the window background with the card's soft shadow under it.
class FormArea : public QWidget {
public:
    explicit FormArea(QWidget *parent = nullptr) : QWidget(parent) {}
    QWidget *card = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        if (!card || !card->isVisible())
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF base = QRectF(card->geometry()).translated(0, 8);
        // A blurred shadow of black at 5 %, built from widening translucent outlines.
        constexpr int steps = 9;
        for (int i = steps; i >= 1; --i) {
            const qreal spread = 18.0 * i / steps;
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.05 / steps * 1.6)));
            painter.drawRoundedRect(base.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2), 16 + spread / 2,
                                    16 + spread / 2);
        }
    }
};

// The card: a rounded panel on the window background with a faint outline.
class Card : public QWidget {
public:
    explicit Card(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(separator(palette()), 1));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// The bordered container of one form row.
class FieldBox : public QWidget {
public:
    explicit FieldBox(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(separator(palette()), 1));
        painter.setBrush(controlBackground(palette()));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Horizontal) : QWidget(parent)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), separator(palette()));
    }
};

// The colour dot that labels the form's colour button.
class ColorDotButton : public QToolButton {
public:
    ColorDotButton(std::function<QColor()> color, QWidget *parent) : QToolButton(parent), m_color(std::move(color))
    {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF dot(2, 2, 18, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.08)));
        painter.drawEllipse(dot.translated(0, 1));
        painter.setBrush(m_color());
        painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, int(255 * 0.7)), 2));
        painter.drawEllipse(dot.adjusted(2, 2, -2, -2));
        painter.setPen(QPen(secondaryText(palette(), 0.35), 1));
        painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
        if (hasFocus()) {
            painter.setPen(QPen(accent(palette()), 1.5));
            painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }

private:
    std::function<QColor()> m_color;
};

// One colour of the colour picker.
class ColorSwatch : public QToolButton {
public:
    ColorSwatch(const QColor &color, bool selected, QWidget *parent)
        : QToolButton(parent), m_color(color), m_selected(selected)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setCheckable(true);
        setChecked(selected);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        if (m_selected)
            painter.scale(1.06, 1.06);
        const QRectF circle(-10, -10, 20, 20);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(circle);
        if (m_selected)
            painter.drawPixmap(QPointF(-5, -5), glyphPixmap(ConnectionGlyph::checkmark, Qt::white, 10, devicePixelRatioF()));
        const qreal width = m_selected ? 2 : 1;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_selected ? primaryText(palette(), 0.28) : secondaryText(palette(), 0.18), width));
        painter.drawEllipse(circle.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        if (hasFocus()) {
            painter.setPen(QPen(accent(palette()), 1.5));
            painter.drawEllipse(QRectF(-12.5, -12.5, 25, 25));
        }
    }

private:
    QColor m_color;
    bool m_selected;
};

QPushButton *smallButton(const QString &title, const char *objectName, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAccessibleName(title);
    button->setAutoDefault(false);
    QFont font = button->font();
    font.setPixelSize(11);
    button->setFont(font);
    return button;
}

QLineEdit *plainField(const QString &placeholder, const QString &accessibleName, const char *objectName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(objectName));
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setFrame(false);
    return field;
}

} // namespace

// ---- Building ----

QWidget *ConnectionView::buildColumn()
{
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
    m_secondaryLabels.append(m_savedCountLabel);
    titles->addWidget(title);
    titles->addWidget(m_savedCountLabel);
    headerLayout->addLayout(titles);
    headerLayout->addStretch(1);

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
    connect(m_newGroupButton, &QToolButton::clicked, this, [this] { beginNewGroup(NewGroupTarget::sidebar); });
    connect(m_newFileButton, &QToolButton::clicked, this, &ConnectionView::resetToNewConnection);

    layout->addWidget(header);
    layout->addWidget(new Divider(m_column));
    m_list = new SavedConnectionList(m_column);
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

QWidget *ConnectionView::buildFormArea()
{
    auto *area = new FormArea(this);
    m_formArea = area;
    m_formArea->setObjectName(QStringLiteral("connectionFormArea"));
    m_formArea->installEventFilter(this);

    auto *card = new Card(m_formArea);
    m_card = card;
    area->card = card;
    m_card->setObjectName(QStringLiteral("connectionCard"));
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(1, 1, 1, 1);
    cardLayout->setSpacing(0);
    cardLayout->addWidget(buildHeader());
    cardLayout->addWidget(new Divider(m_card));
    cardLayout->addWidget(buildBody(), 1);
    cardLayout->addWidget(new Divider(m_card));
    cardLayout->addWidget(buildFooter());

    // The card is placed by hand (updateCardHeight): its height follows the area, and must
    // not in turn hold the window at the card's preferred height.
    m_formArea->setMinimumSize(0, 0);

    // Return opens the form's file, but only while Open could be pressed.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), m_card, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Return in an open popover belongs to the popover.
            if (m_openButton->isEnabled() && !QApplication::activePopupWidget())
                openDraft();
        });
    }

    connectFormEdits();
    return m_formArea;
}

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
    m_fileBadge->setMaximumWidth(180);
    layout->addWidget(m_fileBadge);
    return header;
}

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

QWidget *ConnectionView::buildBody()
{
    m_bodyScroll = new QScrollArea(m_card);
    m_bodyScroll->setObjectName(QStringLiteral("connectionFormBody"));
    m_bodyScroll->setFrameShape(QFrame::NoFrame);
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
    m_groupButton = new QPushButton(groupContent);
    m_groupButton->setObjectName(QStringLiteral("groupPickerButton"));
    m_groupButton->setFlat(true);
    m_groupButton->setAutoDefault(false);
    m_groupButton->setMinimumHeight(22);
    m_groupButton->setCursor(Qt::PointingHandCursor);
    m_groupButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *groupButtonLayout = new QHBoxLayout(m_groupButton);
    groupButtonLayout->setContentsMargins(2, 0, 2, 0);
    groupButtonLayout->setSpacing(8);
    m_groupIcon = new QLabel(m_groupButton);
    m_groupText = PlainTexts::label(QString(), m_groupButton);
    m_groupText->setObjectName(QStringLiteral("groupPickerText"));
    m_groupText->setFont(ConnectionStyle::font(font(), 12, QFont::Medium));
    m_groupChevron = new QLabel(m_groupButton);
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
    m_portField->setFixedWidth(72);
    hostLayout->addWidget(m_hostField, 1);
    hostLayout->addWidget(m_portField);
    remoteLayout->addWidget(fieldRow(QStringLiteral("SSH Host"), hostContent, m_hostField));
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
    m_outcomeText->setWordWrap(true);
    m_outcomeText->setFont(callout(font()));
    m_outcomeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outcomeLayout->addWidget(m_outcomeIcon, 0, Qt::AlignTop);
    outcomeLayout->addWidget(m_outcomeText, 1);
    layout->addWidget(m_outcomeRow);
    layout->addStretch(1);

    m_bodyScroll->setWidget(body);
    return m_bodyScroll;
}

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
    m_rowLimitBox->setRange(1, 100000);
    m_rowLimitBox->setSingleStep(1);
    m_rowLimitBox->setPrefix(QStringLiteral("Row limit: "));
    m_rowLimitBox->setGroupSeparatorShown(false);
    m_rowLimitBox->setFont(optionFont);
    m_rowLimitBox->setMaximumWidth(220);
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
    m_testButton = new QPushButton(footer);
    m_testButton->setObjectName(QStringLiteral("testButton"));
    m_spinner = new BusyIndicator(16, footer);
    m_spinner->setObjectName(QStringLiteral("busyIndicator"));
    m_spinner->setAccessibleName(QStringLiteral("Working"));
    m_saveButton = new QPushButton(QStringLiteral("Save"), footer);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_openButton = new QPushButton(QStringLiteral("Open"), footer);
    m_openButton->setObjectName(QStringLiteral("openButton"));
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
    connect(m_testButton, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveDraft(); });
    connect(m_openButton, &QPushButton::clicked, this, &ConnectionView::openDraft);
    return footer;
}

void ConnectionView::connectFormEdits()
{
    const auto edit = [this](QLineEdit *field, QString SavedConnection::*member) {
        connect(field, &QLineEdit::textChanged, this, [this, member](const QString &text) {
            if (m_updatingForm)
                return;
            m_draft.*member = text;
            updateForm();
        });
    };
    edit(m_nameField, &SavedConnection::name);
    edit(m_pathField, &SavedConnection::filePath);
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
        const int port = QLocale().toInt(text.trimmed(), &ok);
        if (!ok)
            return;
        m_draft.sshPort = port;
        updateForm();
    });
    connect(m_portField, &QLineEdit::editingFinished, this, [this] {
        const QString shown = QLocale().toString(m_draft.sshPort);
        if (m_portField->text() != shown) {
            m_updatingForm = true;
            m_portField->setText(shown);
            m_updatingForm = false;
        }
    });

    connect(m_localButton, &QPushButton::clicked, this, [this] {
        if (m_draft.location == SavedConnection::Location::local)
            return;
        m_draft.location = SavedConnection::Location::local;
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
    connect(m_rowLimitBox, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_updatingForm)
            return;
        m_draft.productionSafetyRowLimit = value;
        updateForm();
    });
    connect(m_clearIdentityButton, &QToolButton::clicked, this, [this] {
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

void ConnectionView::showColorPicker()
{
    if (m_colorPopover) {
        m_colorPopover->close();
        return;
    }
    QFrame *frame = Popover::make(m_colorButton, "colorPickerPopover");
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    auto *title = PlainTexts::label(QStringLiteral("File Color"), frame);
    title->setFont(caption(font(), QFont::DemiBold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, secondaryText(palette()));
    title->setPalette(titlePalette);
    layout->addWidget(title);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const QList<SavedConnection::ConnectionColor> colors = allCases<SavedConnection::ConnectionColor>();
    for (int i = 0; i < colors.size(); ++i) {
        const SavedConnection::ConnectionColor color = colors.at(i);
        auto *swatch = new ColorSwatch(colorFromHex(colorHex(color)), color == m_draft.colorTag, frame);
        swatch->setObjectName(QStringLiteral("colorSwatch_") + rawValue(color));
        swatch->setToolTip(colorHelpText(color));
        swatch->setAccessibleName(colorHelpText(color));
        connect(swatch, &QToolButton::clicked, this, [this, color] {
            m_draft.colorTag = color;
            if (m_colorPopover)
                m_colorPopover->close();
            updateForm();
        });
        grid->addWidget(swatch, i / 3, i % 3, Qt::AlignCenter);
    }
    layout->addLayout(grid);
    m_colorPopover = frame;
    Popover::show(frame, m_colorButton);
}

void ConnectionView::showGroupPicker()
{
    if (m_groupPopover) {
        m_groupPopover->close();
        return;
    }
    QFrame *frame = Popover::make(m_groupButton, "groupPickerPopover");
    frame->setFixedWidth(240);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    const QPalette pal = palette();
    const auto addRow = [&](const QString &title, const QString &group) {
        const bool selected = m_draft.group == group;
        auto *row = new QPushButton(PlainTexts::buttonText(title), frame);
        row->setObjectName(QStringLiteral("groupPickerRow"));
        row->setAccessibleName(title);
        row->setAutoDefault(false);
        row->setCheckable(true);
        row->setChecked(selected);
        row->setCursor(Qt::PointingHandCursor);
        row->setIcon(selected ? glyphIcon(ConnectionGlyph::checkmarkCircle, accent(pal), 14)
                              : glyphIcon(ConnectionGlyph::circle, secondaryText(pal, 0.45), 14));
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; border: none; "
                                          "border-radius: 8px; background: %1; color: %3; }"
                                          "QPushButton:hover { background: %2; }")
                               .arg(rgba(selected ? accent(pal, 0.1) : QColor(Qt::transparent)),
                                    rgba(selected ? accent(pal, 0.1) : primaryText(pal, 0.06)),
                                    rgba(primaryText(pal))));
        connect(row, &QPushButton::clicked, this, [this, group] {
            m_draft.group = group;
            if (m_groupPopover)
                m_groupPopover->close();
            updateForm();
        });
        layout->addWidget(row);
    };
    addRow(QStringLiteral("None"), QString());
    for (const QString &group : ConnectionRules::sortedGroupNames(m_vm->connectionGroups()))
        addRow(group, group);
    m_groupPopover = frame;
    Popover::show(frame, m_groupButton);
}

// ---- Following the state ----

void ConnectionView::refreshColors()
{
    const QPalette pal = palette();
    for (QLabel *label : std::as_const(m_secondaryLabels)) {
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, secondaryText(pal));
        label->setPalette(labelPalette);
    }
    m_newGroupButton->setIcon(glyphIcon(ConnectionGlyph::folderPlus, secondaryText(pal), 16));
    m_newFileButton->setIcon(glyphIcon(ConnectionGlyph::plus, secondaryText(pal), 16));
    m_newGroupFormButton->setIcon(glyphIcon(ConnectionGlyph::plusCircle, secondaryText(pal), 16));
    m_clearIdentityButton->setIcon(glyphIcon(ConnectionGlyph::xmarkCircle, secondaryText(pal), 14));
    m_groupChevron->setPixmap(glyphPixmap(ConnectionGlyph::chevronUpDown, secondaryText(pal), 10, devicePixelRatioF()));
    m_fileBadge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 10px; "
                                              "padding: 5px 8px; }")
                                   .arg(rgba(secondaryText(pal, 0.12)), rgba(secondaryText(pal))));
    // The location picker reads as one segmented control: the chosen half in the accent.
    const QString segment = QStringLiteral(
        "QPushButton { border: 1px solid %1; padding: 3px 10px; background: transparent; color: %2; %3 }"
        "QPushButton:checked { background: %4; border-color: %5; color: %6; }");
    m_localButton->setStyleSheet(segment.arg(rgba(separator(pal, 2)), rgba(primaryText(pal)),
                                             QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;"),
                                             rgba(accent(pal, 0.18)), rgba(accent(pal, 0.6)), rgba(primaryText(pal))));
    m_remoteButton->setStyleSheet(segment.arg(rgba(separator(pal, 2)), rgba(primaryText(pal)),
                                              QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;"),
                                              rgba(accent(pal, 0.18)), rgba(accent(pal, 0.6)), rgba(primaryText(pal))));
    QPalette prominent = m_openButton->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        prominent.setColor(group, QPalette::Button, accent(pal));
        prominent.setColor(group, QPalette::ButtonText, pal.color(QPalette::Active, QPalette::HighlightedText));
    }
    m_openButton->setPalette(prominent);
    updateForm();
}

void ConnectionView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_openButton)
        refreshColors();
}

bool ConnectionView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_formArea && event->type() == QEvent::Resize)
        updateCardHeight();
    return QWidget::eventFilter(watched, event);
}

void ConnectionView::updateColumnWidth()
{
    m_column->setFixedWidth(ConnectionRules::columnWidth(SettingsService::shared().sidebarWidth()));
}

void ConnectionView::updateList()
{
    if (!m_vm)
        return;
    const QList<SavedConnection> connections = m_vm->savedConnections();
    m_savedCountLabel->setText(QString::number(connections.size()) + QStringLiteral(" saved"));
    m_list->setContent(connections, m_vm->connectionGroups());
    m_list->setSelectedConnection(m_selectedSaved ? std::optional<QUuid>(m_selectedSaved->id) : std::nullopt);
}

void ConnectionView::updateForm()
{
    const QPalette pal = palette();
    const bool remote = m_draft.location == SavedConnection::Location::remoteSSH;
    m_updatingForm = true;

    setTextIfDifferent(m_nameField, m_draft.name);
    m_colorButton->setAccessibleName(QStringLiteral("File color: ") + colorHelpText(m_draft.colorTag));
    m_colorButton->update();

    const bool grouped = !m_draft.group.isEmpty();
    m_groupIcon->setPixmap(glyphPixmap(grouped ? ConnectionGlyph::folder : ConnectionGlyph::tray,
                                       grouped ? accent(pal) : secondaryText(pal), 13, devicePixelRatioF()));
    m_groupText->setText(grouped ? m_draft.group : QStringLiteral("None"));
    QPalette groupPalette = m_groupText->palette();
    groupPalette.setColor(QPalette::WindowText, grouped ? primaryText(pal) : secondaryText(pal));
    m_groupText->setPalette(groupPalette);
    m_groupButton->setAccessibleName(QStringLiteral("Group: ") + m_groupText->text());

    m_localButton->setChecked(!remote);
    m_remoteButton->setChecked(remote);
    m_localRows->setVisible(!remote);
    m_remoteRows->setVisible(remote);
    setTextIfDifferent(m_pathField, m_draft.filePath);
    setTextIfDifferent(m_remotePathField, m_draft.filePath);
    setTextIfDifferent(m_hostField, m_draft.sshHost);
    setTextIfDifferent(m_userField, m_draft.sshUser);
    setTextIfDifferent(m_identityField, m_draft.sshIdentityFile);
    if (!m_portField->hasFocus()) {
        bool ok = false;
        const int shown = QLocale().toInt(m_portField->text().trimmed(), &ok);
        if (!ok || shown != m_draft.sshPort)
            m_portField->setText(QLocale().toString(m_draft.sshPort));
    }
    m_clearIdentityButton->setVisible(!m_draft.sshIdentityFile.isEmpty());

    m_readOnlyBox->setChecked(m_draft.isReadOnly);
    m_safeguardsBox->setChecked(m_draft.productionSafeguardsEnabled);
    m_rowLimitBox->setValue(m_draft.productionSafetyRowLimit);

    // The header names the kind of place the file is in, and the file itself.
    QPixmap tile(QSize(36, 36) * devicePixelRatioF());
    tile.setDevicePixelRatio(devicePixelRatioF());
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent(pal, 0.12));
        painter.drawRoundedRect(QRectF(0, 0, 36, 36), 12, 12);
        painter.drawPixmap(QPointF(9, 9), glyphPixmap(remote ? ConnectionGlyph::network : ConnectionGlyph::drive,
                                                      accent(pal), 18, devicePixelRatioF()));
    }
    m_headerIcon->setPixmap(tile);
    m_headerSubtitle->setText(remote ? QStringLiteral("Open a SQLite file directly on a remote host.")
                                     : QStringLiteral("Create, save, and reopen local SQLite files."));
    const QString fileName = ConnectionRules::lastPathComponent(m_draft.filePath);
    m_fileBadge->setVisible(!m_draft.filePath.isEmpty());
    m_fileBadge->setText(fontMetrics().elidedText(fileName, Qt::ElideMiddle, 160));
    m_fileBadge->setToolTip(fileName);
    m_fileBadge->setAccessibleName(fileName);

    const QString testTitle = remote ? QStringLiteral("Test SSH & File") : QStringLiteral("Test File");
    m_testButton->setText(PlainTexts::buttonText(testTitle));
    m_testButton->setAccessibleName(testTitle);

    m_outcomeRow->setVisible(m_testResult.has_value());
    if (m_testResult) {
        const bool succeeded = m_testResult->startsWith(QStringLiteral("\u2713"));
        const QColor color = succeeded ? success(pal) : failure(pal);
        m_outcomeIcon->setPixmap(glyphPixmap(succeeded ? ConnectionGlyph::checkmarkCircle : ConnectionGlyph::xmarkCircle,
                                             color, 14, devicePixelRatioF()));
        m_outcomeText->setText(*m_testResult);
        QPalette outcomePalette = m_outcomeText->palette();
        outcomePalette.setColor(QPalette::WindowText, color);
        m_outcomeText->setPalette(outcomePalette);
        m_outcomeText->setAccessibleName(*m_testResult);
    }

    m_list->setSelectedConnection(m_selectedSaved ? std::optional<QUuid>(m_selectedSaved->id) : std::nullopt);
    m_updatingForm = false;
    updateEnabledStates();
    updateCardHeight();
}

void ConnectionView::updateEnabledStates()
{
    const bool loading = m_vm && m_vm->isLoading();
    const bool busy = m_isTestingConnection || m_isCreatingDatabase || loading;
    const bool complete = ConnectionRules::isComplete(m_draft);
    for (QPushButton *button : {m_testButton, m_saveButton, m_openButton})
        button->setEnabled(!busy && complete);
    m_chooseFileButton->setEnabled(!m_isCreatingDatabase && !loading);
    m_createButton->setEnabled(!m_isCreatingDatabase && !loading);
    m_spinner->setVisible(m_isTestingConnection || m_isCreatingDatabase);
    m_rowLimitBox->setEnabled(m_draft.productionSafeguardsEnabled);
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_rowLimitBox->graphicsEffect()))
        effect->setOpacity(m_draft.productionSafeguardsEnabled ? 1.0 : 0.55);
}

void ConnectionView::updateCardHeight()
{
    const int height = ConnectionRules::cardHeight(m_draft.location, m_testResult.has_value(), m_formArea->height());
    const QRect area = m_formArea->rect();
    const QRect geometry((area.width() - 460) / 2, (area.height() - height) / 2, 460, height);
    if (m_card->geometry() != geometry) {
        m_card->setGeometry(geometry);
        m_formArea->update();
    }
}
