#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Every failure the application reports to a user carries the exact text to show.
// Catch `DescribedError` to show any of them.
class DescribedError : public std::exception {
public:
    virtual QString description() const = 0;

    const char *what() const noexcept override
    {
        m_what = description().toUtf8();
        return m_what.constData();
    }

private:
    mutable QByteArray m_what;
};
