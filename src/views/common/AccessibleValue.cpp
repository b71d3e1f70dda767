#include "views/common/AccessibleValue.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QVariant>

namespace {

const char *const titleProperty = "tindleAccessibleValueTitle";

QString shownText(const QLabel *label)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText
                   || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// The label keeps no accessible name of its own, so QLabel itself tells a screen reader of
// every change of its text.
class ValueLabelAccessible : public QAccessibleWidget {
public:
    explicit ValueLabelAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override
    {
        const auto *label = static_cast<const QLabel *>(widget());
        switch (kind) {
        case QAccessible::Name:
        case QAccessible::Value:
            return shownText(label);
        case QAccessible::Description:
            if (!label->accessibleDescription().isEmpty())
                return label->accessibleDescription();
            return label->property(titleProperty).toString();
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

} // namespace

void AccessibleValue::titleLabel(QLabel *label, const QString &title)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(valueFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    label->setProperty(titleProperty, title);
}

void AccessibleValue::titleLabel(QLabel *label, QLabel *title)
{
    titleLabel(label, title->text());
    title->setBuddy(label);
}
