/*
 * Hangs a filter object on the label that rewrites the label's text on each resize. The filter is
 * the label's child and is deleted with it. It keeps the whole text apart from the shortened one
 * it last set, so a label that grows again gets its full words back.
 */
#include "views/common/ElidedWords.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

namespace {

class LongWordElider : public QObject {
public:
    explicit LongWordElider(QLabel *label) : QObject(label), m_label(label), m_whole(label->text()), m_shown(m_whole)
    {
        label->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Resize)
            apply();
        return false;
    }

private:
    void apply()
    {
        // A text other than the one shown here came from outside, and is the whole text now.
        if (m_label->text() != m_shown)
            m_whole = m_label->text();
        m_label->setToolTip(m_whole);
        m_label->setAccessibleName(m_whole);
        m_shown = shortened(m_whole, m_label->contentsRect().width() - 2 * m_label->margin());
        // Setting only a text that differs spares the label a needless layout pass.
        if (m_label->text() != m_shown)
            m_label->setText(m_shown);
    }

    QString shortened(const QString &whole, int room) const
    {
        // A label with no width yet keeps its text whole.
        if (room <= 0)
            return whole;
        static const QRegularExpression word(QStringLiteral("\\S+"));
        const QFontMetrics metrics = m_label->fontMetrics();
        QString shown;
        qsizetype from = 0;
        // White space between words is copied as it stands. In "see customer_orders_archive" with
        // room for ten letters, only the second word is shortened.
        for (auto words = word.globalMatch(whole); words.hasNext();) {
            const QRegularExpressionMatch match = words.next();
            shown += whole.mid(from, match.capturedStart() - from);
            const QString text = match.captured();
            shown += metrics.horizontalAdvance(text) > room ? metrics.elidedText(text, Qt::ElideMiddle, room) : text;
            from = match.capturedEnd();
        }
        shown += whole.mid(from);
        return shown;
    }

    QLabel *m_label;
    QString m_whole;
    QString m_shown;
};

} // namespace

void elideLongWords(QLabel *label)
{
    new LongWordElider(label);
}
