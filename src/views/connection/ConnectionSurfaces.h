#pragma once

#include <QToolButton>
#include <QWidget>

#include <functional>

// The painted surfaces of the connection form: the area behind the card, the card, the
// bordered box of a field, the hairline dividers and the colour dot of the form's colour button.
// Each draws itself from the palette, so light and dark themes both work.
namespace ConnectionSurfaces {

// The form area: the window background with the card's soft shadow under it.
class FormArea : public QWidget {
public:
    explicit FormArea(QWidget *parent = nullptr) : QWidget(parent) {}
    QWidget *card = nullptr;

protected:
    void paintEvent(QPaintEvent *) override;
};

// The card: a rounded panel on the window background with a faint outline.
class Card : public QWidget {
public:
    explicit Card(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override;
};

// The bordered container of one form row.
class FieldBox : public QWidget {
public:
    explicit FieldBox(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override;
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

protected:
    void paintEvent(QPaintEvent *) override;
};

// The colour dot that labels the form's colour button.
class ColorDotButton : public QToolButton {
public:
    ColorDotButton(std::function<QColor()> color, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::function<QColor()> m_color;
};

} // namespace ConnectionSurfaces
