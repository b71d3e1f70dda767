#pragma once

#include <QPlainTextEdit>

// The read-only, selectable code view of CREATE statements and trigger definitions: fixed
// pitch, long lines unwrapped and scrolled sideways. The document is rebuilt only when the
// text really changes, since laying out a large statement is the expensive part.
class ReadOnlyCodeView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ReadOnlyCodeView(QWidget *parent = nullptr);

    void setCode(const QString &text);
    // The text colour; an invalid colour returns to the palette's text colour.
    void setCodeColor(const QColor &color);

private:
    QString m_code;
};
