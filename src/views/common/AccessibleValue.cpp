#include "views/common/AccessibleValue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QVariant>

namespace {

const char *const titleProperty = "tindleAccessibleValueTitle";
const char *const shownProperty = "tindleAccessibleValueShown";

QString shownText(const QLabel *label)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText
                   || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

class ValueLabelAccessible : public QAccessibleWidget {
public:
    explicit ValueLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto *label = static_cast<const QLabel *>(widget());
        switch (kind) {
        case QAccessible::Name:
            return label->property(titleProperty).toString();
        case QAccessible::Description:
            if (!label->accessibleDescription().isEmpty())
                return label->accessibleDescription();
            return shownText(label);
        case QAccessible::Value:
            return shownText(label);
        default:
            return QAccessibleWidget::text(kind);
        }
    }
};

QAccessibleInterface *valueFactory(const QString &className, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    if (className != QLatin1String("QLabel") || !label || !label->property(titleProperty).isValid())
        return nullptr;
    return new ValueLabelAccessible(label);
}

// A QLabel says nothing when its text changes under a name of its own; a changed text is
// always painted, so the paint tells.
class ChangeAnnouncer : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *label = static_cast<QLabel *>(watched);
            const QString shown = shownText(label);
            if (label->property(shownProperty).toString() != shown) {
                label->setProperty(shownProperty, shown);
                if (QAccessible::isActive()) {
                    QAccessibleEvent described(label, QAccessible::DescriptionChanged);
                    QAccessible::updateAccessibility(&described);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void AccessibleValue::titleLabel(QLabel *label, const QString &title)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(valueFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    static ChangeAnnouncer announcer;
    label->setProperty(titleProperty, title);
    label->setAccessibleName(title);
    label->installEventFilter(&announcer);
}
