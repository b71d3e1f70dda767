#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A line of the status cards: a symbol beside a plain, wrapping text.
class StatusLine : public QWidget {
    Q_OBJECT

public:
    enum class Tone { secondary, error, success };
    explicit StatusLine(QWidget *parent = nullptr);
    void display(const QString &symbol, const QString &text, Tone tone);
    QString text() const;

private:
    QLabel *m_symbol = nullptr;
    QLabel *m_text = nullptr;
};
