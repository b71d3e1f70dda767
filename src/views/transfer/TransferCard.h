#pragma once

#include <QFrame>
#include <QString>

class QVBoxLayout;

// A card: the heading (title over subtitle) and a body column, on a rounded ground with a
// faint outline.
class TransferCard : public QFrame {
    Q_OBJECT

public:
    TransferCard(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_body = nullptr;
};
