#include "views/transfer/TransferSheetParts.h"

#include "views/common/Colors.h"
#include "views/common/Icons.h"
#include "views/common/SheetParts.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

TransferSheet::TransferSheet(QWidget *parent) : QDialog(parent) {}

void TransferSheet::reject()
{
    if (m_heldByRun)
        return;
    QDialog::reject();
}

void TransferSheet::closeEvent(QCloseEvent *event)
{
    if (m_heldByRun) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QVBoxLayout *TransferSheet::buildFrame(const QString &title, const QString &subtitle, int width, int height)
{
    setFixedSize(width, height);
    setWindowTitle(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(28, 22, 28, 22);
    headerRow->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *titleLabel = TransferSheetParts::label(title, m_header, 17, true);
    QFont titleFont = titleLabel->font();
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    texts->addWidget(titleLabel);
    texts->addWidget(TransferSheetParts::label(subtitle, m_header, 13));
    headerRow->addLayout(texts, 1);
    headerRow->addSpacing(20);
    column->addWidget(m_header);
    column->addWidget(SheetParts::divider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    auto *cards = new QVBoxLayout(content);
    cards->setContentsMargins(24, 24, 24, 24);
    cards->setSpacing(20);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);
    column->addWidget(SheetParts::divider(this));

    auto *footerBar = new QWidget(this);
    m_footer = new QHBoxLayout(footerBar);
    m_footer->setContentsMargins(28, 16, 28, 16);
    m_footer->setSpacing(10);
    m_note = TransferSheetParts::label(QString(), footerBar, 11);
    m_footer->addWidget(m_note);
    m_footer->addStretch(1);
    column->addWidget(footerBar);
    return cards;
}

void TransferSheet::setFooterNote(const QString &text)
{
    m_note->setText(text);
}

TransferCard::TransferCard(const QString &title, const QString &subtitle, QWidget *parent) : QFrame(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *heading = new QVBoxLayout;
    heading->setSpacing(3);
    QLabel *titleLabel = TransferSheetParts::label(title, this, 12, true);
    QFont font = titleLabel->font();
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    heading->addWidget(titleLabel);
    heading->addWidget(TransferSheetParts::label(subtitle, this, 11));
    column->addLayout(heading);
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    column->addLayout(m_body);
    setAccessibleName(title);
}

void TransferCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, 14, 14);
    painter.fillPath(path, palette().color(QPalette::Base));
    painter.setPen(QPen(withAlpha(palette().color(QPalette::Mid), 0.45), 1));
    painter.drawPath(path);
}

namespace {

// The status symbols drawn on the 16-point glyph grid in the text's colour: circles with an
// "i" or a tick, a warning triangle, and two merging arrows. Other names come from the shared
// icons.
QPixmap statusSymbol(const QString &name, const QColor &color, qreal ratio)
{
    if (name.isEmpty())
        return QPixmap();
    const auto pen = [&color](QPainter &p, qreal width) {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    };
    if (name == QLatin1String("info.circle")) {
        return glyphGridPixmap(14, ratio, [&](QPainter &p) {
            pen(p, 1.3);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
            p.setBrush(color);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(8, 5), 1, 1);
        });
    }
    if (name.startsWith(QLatin1String("checkmark.circle"))) {
        const bool filled = name.endsWith(QLatin1String(".fill"));
        return glyphGridPixmap(14, ratio, [&](QPainter &p) {
            pen(p, 1.3);
            if (filled)
                p.setBrush(color);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            pen(p, 1.6);
            if (filled)
                p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF{QPointF(5, 8.2), QPointF(7.2, 10.4), QPointF(11, 5.8)});
        });
    }
    if (name == QLatin1String("exclamationmark.triangle.fill")) {
        return glyphGridPixmap(14, ratio, [&](QPainter &p) {
            p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(color);
            p.drawPolygon(QPolygonF{QPointF(8, 1.5), QPointF(15, 14.5), QPointF(1, 14.5)});
            p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 6), QPointF(8, 10));
            p.drawPoint(QPointF(8, 12.4));
        });
    }
    if (name == QLatin1String("arrow.triangle.merge")) {
        return glyphGridPixmap(14, ratio, [&](QPainter &p) {
            pen(p, 1.3);
            p.drawLine(QPointF(3, 14), QPointF(3, 9));
            p.drawLine(QPointF(13, 14), QPointF(13, 9));
            p.drawPolyline(QPolygonF{QPointF(3, 9), QPointF(8, 5), QPointF(13, 9)});
            p.drawPolyline(QPolygonF{QPointF(5.5, 4), QPointF(8, 1.5), QPointF(10.5, 4)});
            p.drawLine(QPointF(8, 1.5), QPointF(8, 5));
        });
    }
    return symbolPixmap(name, QSize(14, 14), color, ratio);
}

} // namespace

StatusLine::StatusLine(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(6);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(14, 14);
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    m_text = TransferSheetParts::label(QString(), this, 12);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
}

void StatusLine::display(const QString &symbol, const QString &text, Tone tone)
{
    QColor color = palette().color(QPalette::PlaceholderText);
    if (tone == Tone::error)
        color = QColor(215, 0, 21);
    else if (tone == Tone::success)
        color = QColor(36, 138, 61);
    QPalette colours = m_text->palette();
    colours.setColor(QPalette::WindowText, color);
    m_text->setPalette(colours);
    m_text->setForegroundRole(QPalette::WindowText);
    m_text->setText(text);
    m_text->setAccessibleName(text);
    m_symbol->setPixmap(statusSymbol(symbol, color, devicePixelRatioF()));
    setVisible(true);
}

QString StatusLine::text() const
{
    return m_text->text();
}

namespace TransferSheetParts {

QLabel *label(const QString &text, QWidget *parent, int pixelSize, bool primary)
{
    auto *made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    QFont font = made->font();
    font.setPixelSize(pixelSize);
    made->setFont(font);
    if (!primary)
        made->setForegroundRole(QPalette::PlaceholderText);
    return made;
}

QString mnemonicSafe(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QProgressBar *progressBar(QWidget *parent, const QString &accessibleName)
{
    auto *bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setAccessibleName(accessibleName);
    return bar;
}

void showProgress(QProgressBar *bar, qint64 done, qint64 total)
{
    if (total < 1) {
        bar->setRange(0, 0);
        return;
    }
    constexpr int steps = 1000;
    bar->setRange(0, steps);
    bar->setValue(int(std::clamp<double>(double(done) / double(total), 0.0, 1.0) * steps));
}

FileRow fileRow(TransferCard *card, int pathPixelSize)
{
    FileRow parts;
    parts.row = new QHBoxLayout;
    parts.row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    parts.name = label(QString(), card, 12, true);
    parts.path = label(QString(), card, pathPixelSize);
    parts.path->setWordWrap(true);
    texts->addWidget(parts.name);
    texts->addWidget(parts.path);
    parts.row->addLayout(texts, 1);
    parts.button = SheetParts::button(QStringLiteral("Choose File\u2026"), card);
    parts.row->addWidget(parts.button);
    card->body()->addLayout(parts.row);
    return parts;
}

void showFile(const FileRow &row, const std::optional<QString> &file, const QString &hint)
{
    row.name->setText(file ? QFileInfo(*file).fileName() : QStringLiteral("No file selected"));
    row.path->setText(file ? *file : hint);
    row.button->setText(file ? QStringLiteral("Change File\u2026") : QStringLiteral("Choose File\u2026"));
}

} // namespace TransferSheetParts
